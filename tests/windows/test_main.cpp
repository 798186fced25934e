// Entry point of the cross-built Windows tests: the thread is prepared the
// way qovin.exe prepares its main thread (DPI awareness, OLE apartment).
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include "test_support.h"
#include "window/win32/dpi.h"

namespace qovin::win32::test {
DpiAwareness processDpiAwareness = DpiAwareness::Unchanged;
}

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  qovin::win32::test::processDpiAwareness = qovin::win32::makeProcessDpiAware();
  if (FAILED(OleInitialize(nullptr))) return 2;
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  OleUninitialize();
  return result;
}
