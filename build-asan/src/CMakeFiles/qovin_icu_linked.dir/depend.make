# Empty dependencies file for qovin_icu_linked.
# This may be replaced when dependencies are built.
