# Empty compiler generated dependencies file for qovin_gtk_link_opener.
# This may be replaced when dependencies are built.
