file(REMOVE_RECURSE
  "libqovin_icu_linked.a"
)
