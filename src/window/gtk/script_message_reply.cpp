#include "window/gtk/script_message_reply.h"

#include <cassert>

#include "window/gtk/gobject_holder.h"

namespace qovin::gtk {
namespace {

struct Held {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

void release(Held held) {
  // The last reference sends the engine's own empty reply when none was sent.
  webkit_script_message_reply_unref(held.reply);
  g_object_unref(held.context);
}

}  // namespace

ScriptMessageReply::ScriptMessageReply(WebKitScriptMessageReply* reply, JSCContext* context,
                                       std::shared_ptr<const ViewDocuments> documents)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))),
      documents_(std::move(documents)), mainThread_(std::this_thread::get_id()) {}

ScriptMessageReply::~ScriptMessageReply() {
  const Held held{reply_, context_};
  if (std::this_thread::get_id() == mainThread_) {
    release(held);
    return;
  }
  // Dropped on a worker (a call whose answer never came): the engine's
  // objects are the main thread's. If the loop has already stopped, they
  // stay with the ending process.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        release(*static_cast<Held*>(data));
        return G_SOURCE_REMOVE;
      },
      new Held(held), [](gpointer data) { delete static_cast<Held*>(data); });
}

MessageReply::Delivery ScriptMessageReply::send(const std::string& answer) {
  assert(std::this_thread::get_id() == mainThread_);
  if (sent_) return Delivery::Sent;
  sent_ = true;
  if (documents_->view == nullptr || documents_->navigating) {
    return Delivery::DocumentGone;
  }
  // With its length: the engine copies the bytes, so no terminated copy is needed.
  GBytes* bytes = g_bytes_new_static(answer.data(), answer.size());
  auto value = GObjectHolder<JSCValue>::adopt(jsc_value_new_string_from_bytes(context_, bytes));
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(reply_, value.get());
  return Delivery::Sent;
}

}  // namespace qovin::gtk
