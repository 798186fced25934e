/* A WebKitGTK web-process extension for the bench: the cheapest way a host on
 * this engine could reach the page. It gives the top document's page world
 * one native function,
 *     __benchNative(text, callback)
 * which sends the text to the UI process as a user message and calls
 * `callback` with the text of the reply: no script message handler, no DOM
 * event, no isolated world. bench-baseline loads it when given the folder it
 * is in, and answers each message with its own text.
 *
 * Frames other than the top document get nothing, which is what a host would
 * need; the bench uses it to measure what the page's answer slots on `window`
 * cost on this path (bench/slots.py). */
#include <webkit2/webkit-web-extension.h>

static void onReply(GObject* page, GAsyncResult* result, gpointer callbackPointer) {
  JSCValue* callback = callbackPointer;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, NULL);
  if (reply != NULL) {
    const char* text = g_variant_get_string(webkit_user_message_get_parameters(reply), NULL);
    JSCValue* returned = jsc_value_function_call(callback, G_TYPE_STRING, text, G_TYPE_NONE);
    if (returned != NULL) g_object_unref(returned);
    g_object_unref(reply);
  }
  g_object_unref(callback);
}

static void post(const char* text, JSCValue* callback, gpointer page) {
  if (text == NULL || !jsc_value_is_function(callback)) return;
  WebKitUserMessage* message = webkit_user_message_new("text", g_variant_new_string(text));
  webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page), message, NULL, onReply, g_object_ref(callback));
}

static void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer unused) {
  (void)unused;
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* function = jsc_value_new_function(context, "__benchNative", G_CALLBACK(post), page, NULL, G_TYPE_NONE, 2,
                                              G_TYPE_STRING, JSC_TYPE_VALUE);
  jsc_context_set_value(context, "__benchNative", function);
  g_object_unref(function);
  g_object_unref(context);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  (void)extension;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(onWindowObjectCleared),
                   NULL);
}
