file(REMOVE_RECURSE
  "libqovin_content_url.a"
)
