// qovin-setup-check.exe: what the setup program asks before it runs a file it
// downloaded, done with the system's own functions rather than in NSIS.
//
//   qovin-setup-check.exe private-folder PATH   create PATH anew, private (private_folder.h)
//   qovin-setup-check.exe signature FILE        FILE is signed by the expected signer (signature_check.h)
//   qovin-setup-check.exe elevated PROGRAM ARGS  run PROGRAM elevated and wait (elevated_run.h)
//
// Exit status 0 yes, 1 no (with one line on standard output that says why),
// 2 a wrong command line; for `elevated`, the program's own status, or 1223
// when the user declined the prompt. Nothing else is written anywhere.
#include <cstdio>
#include <optional>
#include <string>

#include "elevated_run.h"
#include "private_folder.h"
#include "signature_check.h"

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"elevated") {
    return static_cast<int>(qovin::setup::runElevated(argv[2], argv[3]));
  }
  if (argc != 3) return 2;
  const std::wstring command = argv[1];
  std::optional<std::string> problem;
  if (command == L"private-folder") {
    problem = qovin::setup::createPrivateFolder(argv[2]);
  } else if (command == L"signature") {
    problem = qovin::setup::signatureProblem(argv[2], qovin::setup::expectedSigner());
  } else {
    return 2;
  }
  if (!problem) return 0;
  std::fputs((*problem + "\n").c_str(), stdout);
  return 1;
}
