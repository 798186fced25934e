# Empty dependencies file for gtk_backend_test.
# This may be replaced when dependencies are built.
