# Empty dependencies file for link_opener_gio_test.
# This may be replaced when dependencies are built.
