# Empty compiler generated dependencies file for url_conformance_test.
# This may be replaced when dependencies are built.
