file(REMOVE_RECURSE
  "libqovin_gtk_backend.a"
)
