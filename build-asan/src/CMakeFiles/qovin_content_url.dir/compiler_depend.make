# Empty compiler generated dependencies file for qovin_content_url.
# This may be replaced when dependencies are built.
