file(REMOVE_RECURSE
  "libqovin_fake_backend.a"
)
