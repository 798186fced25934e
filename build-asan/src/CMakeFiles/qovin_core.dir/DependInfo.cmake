
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-gtk/src/app/app_context.cpp" "src/CMakeFiles/qovin_core.dir/app/app_context.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/app/app_context.cpp.o.d"
  "/work/wt-gtk/src/app/application.cpp" "src/CMakeFiles/qovin_core.dir/app/application.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/app/application.cpp.o.d"
  "/work/wt-gtk/src/app/own_commands.cpp" "src/CMakeFiles/qovin_core.dir/app/own_commands.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/app/own_commands.cpp.o.d"
  "/work/wt-gtk/src/base/json_decode.cpp" "src/CMakeFiles/qovin_core.dir/base/json_decode.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/json_decode.cpp.o.d"
  "/work/wt-gtk/src/base/json_reader.cpp" "src/CMakeFiles/qovin_core.dir/base/json_reader.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/json_reader.cpp.o.d"
  "/work/wt-gtk/src/base/json_writer.cpp" "src/CMakeFiles/qovin_core.dir/base/json_writer.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/json_writer.cpp.o.d"
  "/work/wt-gtk/src/base/percent_encoding.cpp" "src/CMakeFiles/qovin_core.dir/base/percent_encoding.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/percent_encoding.cpp.o.d"
  "/work/wt-gtk/src/base/random_id.cpp" "src/CMakeFiles/qovin_core.dir/base/random_id.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/random_id.cpp.o.d"
  "/work/wt-gtk/src/base/regex.cpp" "src/CMakeFiles/qovin_core.dir/base/regex.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/regex.cpp.o.d"
  "/work/wt-gtk/src/base/semver.cpp" "src/CMakeFiles/qovin_core.dir/base/semver.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/semver.cpp.o.d"
  "/work/wt-gtk/src/base/unicode.cpp" "src/CMakeFiles/qovin_core.dir/base/unicode.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/unicode.cpp.o.d"
  "/work/wt-gtk/src/base/url.cpp" "src/CMakeFiles/qovin_core.dir/base/url.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/url.cpp.o.d"
  "/work/wt-gtk/src/base/url_host.cpp" "src/CMakeFiles/qovin_core.dir/base/url_host.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/url_host.cpp.o.d"
  "/work/wt-gtk/src/base/url_parser.cpp" "src/CMakeFiles/qovin_core.dir/base/url_parser.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/url_parser.cpp.o.d"
  "/work/wt-gtk/src/base/url_parser_path.cpp" "src/CMakeFiles/qovin_core.dir/base/url_parser_path.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/url_parser_path.cpp.o.d"
  "/work/wt-gtk/src/base/utf8.cpp" "src/CMakeFiles/qovin_core.dir/base/utf8.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/base/utf8.cpp.o.d"
  "/work/wt-gtk/src/bridge/builtin_app.cpp" "src/CMakeFiles/qovin_core.dir/bridge/builtin_app.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/builtin_app.cpp.o.d"
  "/work/wt-gtk/src/bridge/builtin_dispatcher.cpp" "src/CMakeFiles/qovin_core.dir/bridge/builtin_dispatcher.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/builtin_dispatcher.cpp.o.d"
  "/work/wt-gtk/src/bridge/builtin_event.cpp" "src/CMakeFiles/qovin_core.dir/bridge/builtin_event.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/builtin_event.cpp.o.d"
  "/work/wt-gtk/src/bridge/builtin_notification.cpp" "src/CMakeFiles/qovin_core.dir/bridge/builtin_notification.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/builtin_notification.cpp.o.d"
  "/work/wt-gtk/src/bridge/builtin_operation.cpp" "src/CMakeFiles/qovin_core.dir/bridge/builtin_operation.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/builtin_operation.cpp.o.d"
  "/work/wt-gtk/src/bridge/builtin_shell.cpp" "src/CMakeFiles/qovin_core.dir/bridge/builtin_shell.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/builtin_shell.cpp.o.d"
  "/work/wt-gtk/src/bridge/builtin_window.cpp" "src/CMakeFiles/qovin_core.dir/bridge/builtin_window.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/builtin_window.cpp.o.d"
  "/work/wt-gtk/src/bridge/event_channel.cpp" "src/CMakeFiles/qovin_core.dir/bridge/event_channel.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/event_channel.cpp.o.d"
  "/work/wt-gtk/src/bridge/event_scripts.cpp" "src/CMakeFiles/qovin_core.dir/bridge/event_scripts.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/event_scripts.cpp.o.d"
  "/work/wt-gtk/src/bridge/fs_scope.cpp" "src/CMakeFiles/qovin_core.dir/bridge/fs_scope.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/fs_scope.cpp.o.d"
  "/work/wt-gtk/src/bridge/invoke_payload.cpp" "src/CMakeFiles/qovin_core.dir/bridge/invoke_payload.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/invoke_payload.cpp.o.d"
  "/work/wt-gtk/src/bridge/link_opener.cpp" "src/CMakeFiles/qovin_core.dir/bridge/link_opener.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/link_opener.cpp.o.d"
  "/work/wt-gtk/src/bridge/origin_check.cpp" "src/CMakeFiles/qovin_core.dir/bridge/origin_check.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/origin_check.cpp.o.d"
  "/work/wt-gtk/src/bridge/page_scripts.cpp" "src/CMakeFiles/qovin_core.dir/bridge/page_scripts.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/page_scripts.cpp.o.d"
  "/work/wt-gtk/src/bridge/receiver.cpp" "src/CMakeFiles/qovin_core.dir/bridge/receiver.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/receiver.cpp.o.d"
  "/work/wt-gtk/src/bridge/refusal_texts.cpp" "src/CMakeFiles/qovin_core.dir/bridge/refusal_texts.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/refusal_texts.cpp.o.d"
  "/work/wt-gtk/src/bridge/reply_script.cpp" "src/CMakeFiles/qovin_core.dir/bridge/reply_script.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/reply_script.cpp.o.d"
  "/work/wt-gtk/src/bridge/reply_target.cpp" "src/CMakeFiles/qovin_core.dir/bridge/reply_target.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/bridge/reply_target.cpp.o.d"
  "/work/wt-gtk/build-asan/src/generated/default_icon_pixels.cpp" "src/CMakeFiles/qovin_core.dir/generated/default_icon_pixels.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/generated/default_icon_pixels.cpp.o.d"
  "/work/wt-gtk/build-asan/src/generated/script_sources.cpp" "src/CMakeFiles/qovin_core.dir/generated/script_sources.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/generated/script_sources.cpp.o.d"
  "/work/wt-gtk/src/window/content_address.cpp" "src/CMakeFiles/qovin_core.dir/window/content_address.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/window/content_address.cpp.o.d"
  "/work/wt-gtk/src/window/window_table.cpp" "src/CMakeFiles/qovin_core.dir/window/window_table.cpp.o" "gcc" "src/CMakeFiles/qovin_core.dir/window/window_table.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_icu_linked.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
