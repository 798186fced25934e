# Empty compiler generated dependencies file for qovin_fake_backend.
# This may be replaced when dependencies are built.
