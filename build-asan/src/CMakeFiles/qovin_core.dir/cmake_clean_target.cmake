file(REMOVE_RECURSE
  "libqovin_core.a"
)
