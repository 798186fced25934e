// The Linux program: the portable start-up on the GTK backend.
#include <cstdio>
#include <string>

#include "app/build_app_context.h"
#include "app/application.h"
#include "window/gtk/gtk_platform.h"

namespace {

int fail(const qovin::Error& error) {
  const std::string report = qovin::fatalReport(error) + "\n";
  std::fputs(report.c_str(), stderr);
  return qovin::kExitStartupFailure;
}

}  // namespace

// Command-line arguments are ignored; GTK never sees them either.
int main() {
  auto context = qovin::buildAppContext();
  if (!context.ok()) return fail(context.error());
  auto platform = qovin::gtk::GtkPlatform::create();
  if (!platform.ok()) return fail(platform.error());
  auto app = qovin::Application::start(*platform.value(), std::move(context).value());
  if (!app.ok()) return fail(app.error());
  const int status = app.value()->run();
  // No task may outlive the core it works for.
  platform.value()->stopTaskPool();
  return status;
}
