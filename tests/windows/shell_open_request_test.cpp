// What a link opening hands to the shell: verb, file, parameters, show
// command and flags, for the default handler and for a named program.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "window/win32/shell_open_request.h"

#include <shellapi.h>

namespace qovin::win32 {
namespace {

TEST(ShellOpenRequest, TheLinkIsOneQuotedArgumentOfTheDefaultHandlerOrOfTheNamedProgram) {
  struct Case {
    const char* link;  // as the core hands it over: every '"' already %22
    std::optional<std::string> program;
    const wchar_t* file;
    std::optional<std::wstring> parameters;
  };
  const Case cases[] = {
      {"https://example.com/a b", std::nullopt, L"\"https://example.com/a b\"", std::nullopt},
      {"mailto:ann@example.com", std::nullopt, L"\"mailto:ann@example.com\"", std::nullopt},
      {"https://example.com/?q=%22x%22 --new-window", std::nullopt,
       L"\"https://example.com/?q=%22x%22 --new-window\"", std::nullopt},
      {"https://例子.com/路径", std::nullopt, L"\"https://例子.com/路径\"", std::nullopt},
      {"https://example.com/a b", std::string("firefox"), L"firefox", std::wstring(L"\"https://example.com/a b\"")},
      {"tel:0123456", std::string("open"), L"open", std::wstring(L"\"tel:0123456\"")},
      {"https://example.com/?q=%22x%22 -private", std::string("google-chrome"), L"google-chrome",
       std::wstring(L"\"https://example.com/?q=%22x%22 -private\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " with " + c.program.value_or("(none)"));
    const ShellOpenRequest request = shellOpenRequest(c.link, c.program);
    EXPECT_EQ(request.verb, L"open");
    EXPECT_EQ(request.file, c.file);
    // Absent parameters differ from an empty string here: std::nullopt equals only std::nullopt.
    EXPECT_EQ(request.parameters, c.parameters);
    EXPECT_EQ(request.show, SW_SHOW);
    // Waits until an asynchronously started handler has started; the shell
    // shows nothing of its own for the answered call.
    EXPECT_EQ(request.mask, static_cast<ULONG>(SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI));
  }
}

// Help is offered for one of the five combinations: no named program and ERROR_NO_ASSOCIATION. A
// missing file, a denied access or any failure of a named program gets no second request.
TEST(ShellOpenRequest, OnlyTheDefaultHandlerWithNoProgramForTheSchemeGetsTheShellsHelpAfterwards) {
  struct Case {
    std::optional<std::string> program;
    DWORD failure;
    bool help;
  };
  const Case cases[] = {
      {std::nullopt, ERROR_NO_ASSOCIATION, true},
      {std::nullopt, ERROR_FILE_NOT_FOUND, false},
      {std::nullopt, ERROR_ACCESS_DENIED, false},
      {std::string("chrome"), ERROR_NO_ASSOCIATION, false},
      {std::string("chrome"), ERROR_FILE_NOT_FOUND, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.value_or("(none)") + " " + std::to_string(c.failure));
    const ShellOpenRequest failed = shellOpenRequest("web+x:1", c.program);
    const auto help = shellHelpRequest(failed, c.program, c.failure);
    // Fatal on a mismatch, because the lines below dereference the optional. Cases that rightly
    // get no help end at the continue.
    ASSERT_EQ(help.has_value(), c.help);
    if (!help) continue;
    // The same opening with the shell's UI on.
    EXPECT_EQ(help->mask, static_cast<ULONG>(SEE_MASK_NOASYNC));
    EXPECT_EQ(help->file, failed.file);
    EXPECT_EQ(help->verb, failed.verb);
    EXPECT_EQ(help->parameters, failed.parameters);
  }
}

// A nonzero last error wins even where the shell's answer says something else: ERROR_CANCELLED
// with SE_ERR_ACCESSDENIED stays ERROR_CANCELLED. Only when it is ERROR_SUCCESS is the instApp
// value translated, so SE_ERR_FNF becomes ERROR_FILE_NOT_FOUND. An instApp of 0 with no last error
// gives ERROR_GEN_FAILURE, so a failure is not reported as success.
TEST(ShellOpenRequest, AFailureKeepsTheLastErrorElseTheShellsOwnAnswerStandsForIt) {
  struct Case {
    DWORD lastError;
    INT_PTR instApp;
    DWORD expected;
  };
  const Case cases[] = {
      {ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {ERROR_CANCELLED, SE_ERR_ACCESSDENIED, ERROR_CANCELLED},
      // Reset by the time the call returned.
      {ERROR_SUCCESS, SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {ERROR_SUCCESS, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {ERROR_SUCCESS, SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
      {ERROR_SUCCESS, SE_ERR_DDEBUSY, ERROR_DDE_FAIL},
      {ERROR_SUCCESS, 0, ERROR_GEN_FAILURE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lastError) + " " + std::to_string(c.instApp));
    EXPECT_EQ(shellOpenFailureCode(c.lastError, c.instApp), c.expected);
  }
}

}  // namespace
}  // namespace qovin::win32
