/* The bare engine, for comparison with qovin: one GTK window with one
 * WebKitGTK view on the given page, and two message handlers that send each
 * page text straight back:
 *   echo   with webkit_web_view_evaluate_javascript, which calls
 *          window.__benchEcho(text) in the page (the "bare echo");
 *   reply  through the engine's own reply channel: the page's postMessage
 *          promise settles with the text (the engine's floor for a round
 *          trip that compiles no script).
 *   relay  the reply channel reached the way qovin reaches it: the page
 *          dispatches the text in a DOM event to a script of an isolated
 *          world in the top document, which posts [address, text] to a
 *          handler of that world and hands the reply back in another event
 *          (the engine's floor for a host that keeps frames away from its
 *          handlers).
 *   pool   the reply channel with a hop to a worker thread and back, as qovin
 *          runs its built-in operations: the text goes to a GLib thread
 *          pool (shared threads, as qovin's), the worker hands it to the
 *          main loop, and the main thread replies (the engine's and GLib's
 *          floor for an answer made off the main thread).
 * No bridge, no origin check, no JSON: whatever qovin costs on top of this
 * is what bench/run.py measures.
 *
 * Given the folder of bench/web_process_extension.c's module as well, it
 * loads that into the web process and answers each of its user messages
 * with the message's own text (bench/slots.py).
 *
 *   bench-baseline URL [EXTENSION_FOLDER]
 *
 * Exits 0 when the window is closed. */
#include <string.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

/* The page's text as a JavaScript string literal (quotes included). */
static GString* quoteForScript(const char* text) {
  GString* out = g_string_sized_new(strlen(text) + 2);
  g_string_append_c(out, '"');
  for (const unsigned char* p = (const unsigned char*)text; *p != '\0'; ++p) {
    if (*p == '"' || *p == '\\') {
      g_string_append_c(out, '\\');
      g_string_append_c(out, (char)*p);
    } else if (*p < 0x20) {
      g_string_append_printf(out, "\\u%04x", *p);
    } else {
      g_string_append_c(out, (char)*p);
    }
  }
  g_string_append_c(out, '"');
  return out;
}

static void onEcho(WebKitUserContentManager* content, WebKitJavascriptResult* message, gpointer viewPointer) {
  (void)content;
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  GString* quoted = quoteForScript(text);
  gchar* script = g_strdup_printf("window.__benchEcho(%s)", quoted->str);
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(viewPointer), script, -1, NULL, NULL, NULL, NULL, NULL);
  g_free(script);
  g_string_free(quoted, TRUE);
  g_free(text);
}

static gboolean onReply(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer unused) {
  (void)content;
  (void)unused;
  /* A page string, as the echo takes it: through UTF-8 and back. */
  gchar* text = jsc_value_to_string(value);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(text);
  return TRUE;
}

/* Posts [address, text]; the reply is the text, as onReply answers. */
static gboolean onRelay(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer unused) {
  (void)content;
  (void)unused;
  JSCValue* textValue = jsc_value_object_get_property_at_index(value, 1);
  gchar* text = jsc_value_to_string(textValue);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_object_unref(textValue);
  g_free(text);
  return TRUE;
}

typedef struct {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  gchar* text;
} PoolTask;

/* Main thread: the engine's objects are used on it only. */
static gboolean answerPoolTask(gpointer data) {
  PoolTask* task = data;
  JSCValue* answer = jsc_value_new_string(task->context, task->text);
  webkit_script_message_reply_return_value(task->reply, answer);
  g_object_unref(answer);
  webkit_script_message_reply_unref(task->reply);
  g_object_unref(task->context);
  g_free(task->text);
  g_free(task);
  return G_SOURCE_REMOVE;
}

/* A worker: the "operation" is a copy of the text. */
static void runPoolTask(gpointer data, gpointer unused) {
  (void)unused;
  PoolTask* task = data;
  gchar* copy = g_strdup(task->text);
  g_free(task->text);
  task->text = copy;
  g_idle_add(answerPoolTask, task);
}

static GThreadPool* pool;

static gboolean onPool(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply,
                       gpointer unused) {
  (void)content;
  (void)unused;
  PoolTask* task = g_new0(PoolTask, 1);
  task->reply = webkit_script_message_reply_ref(reply);
  task->context = g_object_ref(jsc_value_get_context(value));
  task->text = jsc_value_to_string(value);
  g_thread_pool_push(pool, task, NULL);
  return TRUE;
}

static const char kRelayWorld[] = "bench-relay";
static const char kRelayScript[] =
    "document.addEventListener('__bench_text__', function (event) {"
    "  event.preventDefault();"
    "  window.webkit.messageHandlers.relay.postMessage([String(location.href), event.detail]).then(function (v) {"
    "    document.dispatchEvent(new CustomEvent('__bench_answer__', { detail: v }));"
    "  });"
    "});";

/* A user message from the web-process extension: the reply is its text. */
static gboolean onUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer unused) {
  (void)view;
  (void)unused;
  GVariant* text = webkit_user_message_get_parameters(message);
  if (text == NULL || !g_variant_is_of_type(text, G_VARIANT_TYPE_STRING)) return FALSE;
  GVariant* answer = g_variant_new_string(g_variant_get_string(text, NULL));
  webkit_user_message_send_reply(message, webkit_user_message_new("text", answer));
  return TRUE;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    g_printerr("usage: bench-baseline URL [EXTENSION_FOLDER]\n");
    return 2;
  }
  /* Like qovin, do not let GTK see the arguments. */
  if (!gtk_init_check(NULL, NULL)) {
    g_printerr("bench-baseline: no display\n");
    return 101;
  }
  if (argc == 3) webkit_web_context_set_web_extensions_directory(webkit_web_context_get_default(), argv[2]);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  if (argc == 3) g_signal_connect(view, "user-message-received", G_CALLBACK(onUserMessage), NULL);
  g_signal_connect(content, "script-message-received::echo", G_CALLBACK(onEcho), view);
  webkit_user_content_manager_register_script_message_handler(content, "echo");
  g_signal_connect(content, "script-message-with-reply-received::reply", G_CALLBACK(onReply), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "reply", NULL);
  /* As many shared workers as qovin's pool has. */
  pool = g_thread_pool_new(runPoolTask, NULL, (gint)MAX(4u, 2u * g_get_num_processors()), FALSE, NULL);
  g_signal_connect(content, "script-message-with-reply-received::pool", G_CALLBACK(onPool), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "pool", NULL);
  g_signal_connect(content, "script-message-with-reply-received::relay", G_CALLBACK(onRelay), NULL);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "relay", kRelayWorld);
  WebKitUserScript* relay = webkit_user_script_new_for_world(kRelayScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kRelayWorld,
                                                             NULL, NULL);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_script_unref(relay);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bench-baseline");
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 900);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(content);
  return 0;
}
