# Empty dependencies file for qovin_gtk_backend.
# This may be replaced when dependencies are built.
