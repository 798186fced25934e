// Test only: holds a file open the way a running process does (no sharing
// for deletion) for the given number of seconds, so the setup tests can see
// what the uninstaller does with files it cannot remove yet. While it holds
// the file, MARKER exists, so the test knows when the hold has begun.
//   file_holder.exe FILE SECONDS MARKER
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  HANDLE marker = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
  Sleep(static_cast<DWORD>(_wtoi(argv[2])) * 1000);
  CloseHandle(file);
  DeleteFileW(argv[3]);
  return 0;
}
