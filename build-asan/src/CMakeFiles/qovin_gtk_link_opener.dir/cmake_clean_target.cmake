file(REMOVE_RECURSE
  "libqovin_gtk_link_opener.a"
)
