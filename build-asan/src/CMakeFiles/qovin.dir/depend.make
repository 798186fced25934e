# Empty dependencies file for qovin.
# This may be replaced when dependencies are built.
