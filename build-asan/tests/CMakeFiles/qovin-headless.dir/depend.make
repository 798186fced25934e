# Empty dependencies file for qovin-headless.
# This may be replaced when dependencies are built.
