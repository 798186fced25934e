// qovin-setup-check.exe: what the setup program asks before it runs a file it
// downloaded, done with the system's own functions rather than in NSIS.
//
//   qovin-setup-check.exe private-folder PATH   create PATH anew, private (private_folder.h)
//   qovin-setup-check.exe signature FILE        FILE is signed by the expected signer (signature_check.h)
//   qovin-setup-check.exe elevated PROGRAM ARGS  run PROGRAM elevated and wait (elevated_run.h)
//   qovin-setup-check.exe desktop-user          this process runs as the desktop's signed-in user (desktop_user.h)
//   qovin-setup-check.exe start-as-desktop-user PROGRAM  start PROGRAM through the desktop shell
//   qovin-setup-check.exe download URL FILE CONNECT_SECONDS TOTAL_SECONDS
//                                               fetch URL into the new FILE (download.h)
//
// Exit status 0 yes, 1 no (with a line on standard output that says why, no
// line end, as the setup quotes it),
// 2 a wrong command line; for `elevated`, the program's own status, or, with
// a line that says why, the system's error code when no elevated copy could
// start (1223: the user declined the prompt); for `download`, 0 done, else a
// line that says why and the kind of failure: 1 other, 3 timed out, 4 not
// HTTPS, 5 server or proxy unreachable, 6 the secure connection failed.
// Nothing else is written anywhere.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "desktop_user.h"
#include "download.h"
#include "elevated_run.h"
#include "private_folder.h"
#include "signature_check.h"

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"elevated") {
    const auto run = qovin::setup::runElevated(argv[2], argv[3]);
    if (run.started) return static_cast<int>(run.status);
    std::fputs((run.status == ERROR_CANCELLED ? std::string("the elevation prompt was declined")
                                              : "no elevated copy could start (error " + std::to_string(run.status) +
                                                    ")")
                   .c_str(),
               stdout);
    return static_cast<int>(run.status);
  }
  if (argc == 6 && std::wstring(argv[1]) == L"download") {
    qovin::setup::DownloadLimits limits;
    limits.connectSeconds = std::wcstoul(argv[4], nullptr, 10);
    limits.totalSeconds = std::wcstoul(argv[5], nullptr, 10);
    if (limits.connectSeconds == 0 || limits.totalSeconds == 0) return 2;
    const auto failure = qovin::setup::downloadWithin(argv[2], argv[3], limits);
    if (!failure) return 0;
    std::fputs(failure->reason.c_str(), stdout);
    std::fflush(stdout);
    switch (failure->kind) {
      case qovin::setup::DownloadFailureKind::TimedOut: return 3;
      case qovin::setup::DownloadFailureKind::NotHttps: return 4;
      case qovin::setup::DownloadFailureKind::Unreachable: return 5;
      case qovin::setup::DownloadFailureKind::Insecure: return 6;
      case qovin::setup::DownloadFailureKind::Failed: return 1;
    }
    return 1;
  }
  if (argc == 2 && std::wstring(argv[1]) == L"desktop-user") {
    const auto problem = qovin::setup::notTheDesktopUser();
    if (!problem) return 0;
    std::fputs(problem->c_str(), stdout);
    return 1;
  }
  if (argc != 3) return 2;
  const std::wstring command = argv[1];
  std::optional<std::string> problem;
  if (command == L"start-as-desktop-user") {
    problem = qovin::setup::startAsDesktopUser(argv[2]);
  } else if (command == L"private-folder") {
    problem = qovin::setup::createPrivateFolder(argv[2]);
  } else if (command == L"signature") {
    problem = qovin::setup::signatureProblem(argv[2], qovin::setup::expectedSigner());
  } else {
    return 2;
  }
  if (!problem) return 0;
  std::fputs(problem->c_str(), stdout);
  return 1;
}
