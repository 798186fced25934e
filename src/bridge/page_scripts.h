#pragma once

#include <string>
#include <vector>

#include "bridge/event_scripts.h"
#include "window/platform.h"

namespace qovin {

enum class FreezePrototype { Off, On };

// What the bridge scripts of one window are built from.
struct PageScriptOptions {
  EventPageNames eventNames;
  std::vector<std::string> windowLabels;  // the windows that exist now
  std::string currentLabel;               // the window the scripts are for
  FreezePrototype freezePrototype = FreezePrototype::Off;
};

// The web view layer's script: defines `window.ipc` on the backend's native
// post call and reports left presses and mouse moves on the same channel.
std::string webViewLayerScript(NativePost kind);

// The message poster, the metadata script and the bridge script, in the
// order they are installed. The metadata lists `windowLabels` plus
// `currentLabel` when it is not among them.
std::vector<std::string> bridgeInitializationScripts(const PageScriptOptions& options);

// Everything a window installs into each of its documents, ahead of the
// document's own scripts: the web view layer's script, then the bridge
// scripts.
std::vector<std::string> pageInitializationScripts(NativePost kind, const PageScriptOptions& options);

}  // namespace qovin
