#pragma once

#include <gtk/gtk.h>

#include "config/app_config.h"

namespace qovin::gtk {

// The desktop's light or dark preference as GTK 3 sees it: the application
// dark-theme preference, or a GTK theme whose name marks it dark (the way
// desktops switch GTK 3 programs to dark, e.g. "Adwaita-dark").
Theme desktopTheme(GtkSettings* settings);

// Makes GTK draw this process dark or light whatever the desktop says. GTK 3
// has no per-window preference; the setting also marks our X windows with
// the dark variant, which window managers use for the frame.
void forceTheme(GtkSettings* settings, Theme theme);

// The GtkSettings properties whose change may change desktopTheme().
inline constexpr const char* kThemeSignals[] = {"notify::gtk-theme-name", "notify::gtk-application-prefer-dark-theme"};

}  // namespace qovin::gtk
