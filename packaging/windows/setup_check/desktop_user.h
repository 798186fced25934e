#pragma once

#include <optional>
#include <string>

namespace qovin::setup {

// Whether this process runs as the account signed in to the desktop (the
// user of the shell's process, GetShellWindow). Nothing when it does, or
// when there is no desktop shell to compare with (a deployment tool's
// session); otherwise why not, naming both accounts: an administrator's
// password typed into a standard user's elevation prompt runs the setup as
// the administrator, whose profile is not the user's.
std::optional<std::string> notTheDesktopUser();

// Starts `program` through the desktop shell's own ShellExecute
// (IShellWindows → the desktop's view → IShellDispatch2), so it runs as the
// signed-in user with the shell's token, never with this process's
// (elevated, or another account's). Nothing when started; otherwise why
// not, and then nothing is started at all.
std::optional<std::string> startAsDesktopUser(const std::wstring& program);

}  // namespace qovin::setup
