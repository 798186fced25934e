/*
 * Reads light or dark from a GtkSettings object, where either the preference flag or the ending of
 * the theme name is enough for dark, and writes only the flag.
 */
#include "window/gtk/desktop_theme.h"

#include <string>

#include "window/gtk/gobject_holder.h"

namespace qovin::gtk {
namespace {

bool endsWith(const std::string& text, const std::string& suffix) {
  // The size check comes first because the subtraction is unsigned: "dark" (4) against "-dark" (5)
  // would wrap.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

Theme desktopTheme(GtkSettings* settings) {
  gboolean preferDark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &name, nullptr);
  // Folding case lets "Adwaita-Dark" match too.
  gchar* folded = name != nullptr ? g_ascii_strdown(name, -1) : nullptr;
  g_free(name);
  const std::string themeName = takeGString(folded);
  // "Name:dark" is GTK's own way (GTK_THEME) to ask for a theme's dark variant.
  const bool darkName = endsWith(themeName, "-dark") || endsWith(themeName, ":dark");
  return preferDark || darkName ? Theme::Dark : Theme::Light;
}

void forceTheme(GtkSettings* settings, Theme theme) {
  g_object_set(settings, "gtk-application-prefer-dark-theme", theme == Theme::Dark ? TRUE : FALSE, nullptr);
}

}  // namespace qovin::gtk
