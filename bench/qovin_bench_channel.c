/* qovin-bench: qovin-local with one more message handler in the page's
 * world, so that the bench page can run the reference channel F (the
 * engine's reply channel with the bridge's two answer slots per call) in
 * the same page as greet, taking turns with it (bench/run.py).
 *
 * The program's own code is untouched: this file defines
 * webkit_user_content_manager_new, which the linker binds the program's
 * call to in this executable only; it makes the engine's content manager as
 * the library does and registers the "reply" handler on it, answering each
 * text with itself, exactly as bench/baseline.c's reply handler does.
 * Nothing of the bridge sees the handler: it lives in the page's world and
 * has a name of its own. */
#define _GNU_SOURCE
#include <dlfcn.h>

#include <webkit2/webkit2.h>

static gboolean onReply(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer unused) {
  (void)content;
  (void)unused;
  /* A page string, as bench/baseline.c's reply takes it: through UTF-8 and back. */
  gchar* text = jsc_value_to_string(value);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(text);
  return TRUE;
}

WebKitUserContentManager* webkit_user_content_manager_new(void) {
  typedef WebKitUserContentManager* (*Constructor)(void);
  static Constructor library = NULL;
  if (library == NULL) library = (Constructor)dlsym(RTLD_NEXT, "webkit_user_content_manager_new");
  WebKitUserContentManager* content = library();
  g_signal_connect(content, "script-message-with-reply-received::reply", G_CALLBACK(onReply), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "reply", NULL);
  return content;
}
