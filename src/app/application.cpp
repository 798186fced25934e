#include "app/application.h"

#include "app/own_commands.h"
#include "bridge/origin_check.h"
#include "bridge/page_scripts.h"
#include "window/content_address.h"

namespace qovin {

namespace {

// The address local pages are judged against. Bundled content is served from
// the host scheme's own origin.
Url bridgeContentBase(const AppConfig& config) {
  const auto& contentUrl = config.build.contentUrl;
  return std::holds_alternative<Url>(contentUrl) ? std::get<Url>(contentUrl) : *Url::parse("https://host.localhost");
}

}  // namespace

Application::Application(Platform& platform, std::shared_ptr<const AppContext> context, EventPageNames names)
    : platform_(platform),
      context_(std::move(context)),
      contentBase_(bridgeContentBase(*context_->config)),
      windows_(std::make_shared<WindowTable>(platform)),
      local_(std::make_shared<const LocalSite>(contentBase_)),
      signals_(std::make_shared<PageLoadSignals>()),
      events_(std::make_shared<EventChannel>(windows_, std::move(names),
                                             std::make_shared<FsScope>(context_->config->allowlist.fsScope),
                                             signals_, local_)),
      links_(std::make_shared<LinkOpener>(platform, context_->shellScope.openPattern)) {
  dispatcher_ = std::make_unique<BuiltInDispatcher>(platform_, BuiltInServices{context_, windows_, events_, links_});
  BridgeRoutes routes;
  routes.ownCommands = handleOwnCommand;
  routes.builtIns = [this](std::string module, CommandCall call) { dispatcher_->dispatch(module, std::move(call)); };
  // Every document sends the page-load signal first: what the host kept for
  // the window's previous document ends there.
  routes.documentStarted = [events = events_](const std::string& label) { events->documentStarted(label); };
  receiver_ = std::make_unique<BridgeReceiver>(local_, context_->config->security.remoteAccess, windows_,
                                               std::move(routes), signals_);
}

Result<std::unique_ptr<Application>> Application::start(Platform& platform, AppContext context) {
  // Drawn once per run and shared by every window and page.
  auto names = EventPageNames::draw();
  if (!names.ok()) return names.error();
  auto shared = std::make_shared<const AppContext>(std::move(context));
  std::unique_ptr<Application> app(new Application(platform, shared, std::move(names).value()));
  for (const auto& entry : shared->config->windows) {
    Status opened = app->openWindow(entry);
    if (!opened.ok()) return opened.error();
  }
  return app;
}

Status Application::openWindow(const WindowEntry& entry) {
  const AppConfig& config = *context_->config;
  PendingWindow pending;
  pending.entry = entry;
  auto address = resolveContentAddress(entry, config, windows_->contains(entry.label));
  if (!address.ok()) return address.error();
  pending.contentAddress = std::move(address).value();
  pending.icon = context_->defaultWindowIcon;
  PageScriptOptions scripts{events_->pageNames(), windows_->labels(), entry.label,
                            config.security.freezePrototype ? FreezePrototype::On : FreezePrototype::Off};
  pending.initializationScripts = pageInitializationScripts(platform_.nativePost(), scripts);
  pending.windowOrigin = windowOrigin(pending.contentAddress, config.security.httpScheme);
  auto dataFolder = dataFolderFor(platform_.localAppDataFolder(), config.bundle.identifier);
  if (!dataFolder.ok()) return dataFolder.error();
  pending.dataFolder = std::move(dataFolder).value();
  if (pending.dataFolder) {
    Status created = ensureFolderExists(*pending.dataFolder);
    if (!created.ok()) return created;
  }

  auto window = platform_.createWindow(pending, *this);
  if (!window.ok()) return window.error();
  return windows_->insert(std::move(window).value());
}

void Application::onWindowEvent(const std::string& label, WindowEvent& event) {
  events_->onWindowEvent(label, event);
  if (std::holds_alternative<window_event::Destroyed>(event)) {
    // Only the last window's end asks the loop to exit; nothing here ever
    // prevents that exit.
    if (windows_->remove(label) != nullptr && windows_->empty()) platform_.requestExit(kExitNormal);
  }
}

void Application::onPageMessage(const std::string& label, const std::string& senderUrl, std::string_view text) {
  if (NativeWindow* window = windows_->find(label)) receiver_->receive(*window, senderUrl, text);
}

void Application::onPageMessageWithReply(const std::string& label, const std::string& senderUrl,
                                         std::string_view text,
                                         std::unique_ptr<MessageReply> reply) {
  if (NativeWindow* window = windows_->find(label)) receiver_->receive(*window, senderUrl, text, std::move(reply));
}

void Application::onExternalNavigation(const std::string& /*label*/, const std::string& url,
                                       const std::string& documentUrl) {
  // Only a local page may send the user to the mail or phone program.
  if (!isSameOrigin(contentBase_, std::string_view(documentUrl))) return;
  // Only mail and phone addresses leave the program, and only within the
  // shell-open scope: a page must not start any other handler. Nobody waits
  // for the outcome, so a refusal or a failure is simply dropped.
  const std::optional<Url> address = Url::parse(url);
  if (!address || (address->scheme() != "mailto" && address->scheme() != "tel")) return;
  platform_.taskPool().spawn([links = links_, url] { (void)links->open(url, std::nullopt); });
}

std::string fatalReport(const Error& error) { return "error while running the application: " + error.describe(); }

}  // namespace qovin
