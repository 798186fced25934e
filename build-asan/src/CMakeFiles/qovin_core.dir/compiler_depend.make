# Empty compiler generated dependencies file for qovin_core.
# This may be replaced when dependencies are built.
