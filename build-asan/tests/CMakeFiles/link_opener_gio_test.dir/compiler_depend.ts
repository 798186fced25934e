# CMAKE generated file: DO NOT EDIT!
# Timestamp file for compiler generated dependencies management for link_opener_gio_test.
