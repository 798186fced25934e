// Opens links through the real GIO against a fake desktop: a private XDG tree
// whose default handler for https, mailto and tel is a recorder script, and a
// recorder named `firefox` first in PATH.
//
// GIO reads the XDG variables once and caches the desktop files and
// mimeapps.list it found for the life of the process, so the sandbox is made
// and the environment set in a global test environment, which gtest sets up
// before the first test, that is before any GIO call. Launching is
// asynchronous: each recorder run leaves one record file, which the tests
// wait for with a timeout.

#include "window/gtk/link_opener_gio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gio/gio.h>

namespace qovin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// The private desktop. Everything lives under one temporary folder that is
// removed at the end.
class FakeDesktop : public ::testing::Environment {
 public:
  static const fs::path& root() { return root_; }
  static fs::path records() { return root_ / "records"; }

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qovin-gio-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* dir : {"data/applications", "config", "system-data", "system-config", "bin", "records"}) {
      fs::create_directories(root_ / dir);
    }

    // One record per run: the program's own name, the argument count, then
    // each argument, NUL-separated; renamed into place so the test never
    // reads a half-written record.
    const std::string recorder =
        "#!/bin/sh\n"
        "tmp='" + records().string() + "/.partial-'$$\n"
        "{ printf '%s\\0' \"$(basename \"$0\")\" \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$tmp\"\n"
        "mv \"$tmp\" '" + records().string() + "/record-'$$\n";
    for (const char* name : {"qovin-test-recorder", "firefox"}) {
      writeFile(root_ / "bin" / name, recorder);
      fs::permissions(root_ / "bin" / name, fs::perms::owner_all);
    }

    writeFile(root_ / "data/applications/qovin-test-handler.desktop",
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=QOVIN test handler\n"
              "Exec=" + (root_ / "bin/qovin-test-recorder").string() + " %u\n"
              "MimeType=x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n"
              "NoDisplay=true\n");
    writeFile(root_ / "config/mimeapps.list",
              "[Default Applications]\n"
              "x-scheme-handler/https=qovin-test-handler.desktop\n"
              "x-scheme-handler/mailto=qovin-test-handler.desktop\n"
              "x-scheme-handler/tel=qovin-test-handler.desktop\n");

    // The system folders point at empty ones too, so handlers installed on
    // the machine cannot answer in place of ours. GIO_USE_VFS keeps GVfs
    // daemons out and GTK_USE_PORTAL would send launches to a portal.
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ / "system-data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ / "system-config").c_str(), 1);
    setenv("GIO_USE_VFS", "local", 1);
    unsetenv("GTK_USE_PORTAL");
    const char* path = std::getenv("PATH");
    setenv("PATH", ((root_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

 private:
  static inline fs::path root_;
};

struct Record {
  std::string program;
  std::vector<std::string> arguments;
};

// Waits for the next finished record, takes it out and parses it.
std::optional<Record> waitForRecord() {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator(FakeDesktop::records())) {
      if (entry.path().filename().string().rfind("record-", 0) != 0) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      in.close();
      fs::remove(entry.path());
      std::vector<std::string> fields;
      std::istringstream stream(text);
      for (std::string field; std::getline(stream, field, '\0');) fields.push_back(field);
      if (fields.size() < 2 || std::to_string(fields.size() - 2) != fields[1]) return Record{"<garbled>", fields};
      return Record{fields[0], {fields.begin() + 2, fields.end()}};
    }
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

// The backend calls the opener from a pool thread with no main loop running;
// the tests do the same.
std::optional<OsError> openOnWorker(const std::string& link, const std::optional<std::string>& program) {
  std::optional<OsError> result;
  std::thread worker([&] { result = openLinkWithGio(link, program); });
  worker.join();
  return result;
}

class LinkOpenerGio : public ::testing::Test {
 protected:
  void SetUp() override {
    // A record a timed-out earlier test left late must not pass for ours.
    for (const auto& entry : fs::directory_iterator(FakeDesktop::records())) fs::remove(entry.path());
  }
};

TEST_F(LinkOpenerGio, DefaultHandlerReceivesTheExactLink) {
  for (const std::string link : {
           "https://example.com/a%22b?q=1&r=%20x#frag",
           "mailto:someone@example.com?subject=hi%22there",
           "tel:+1-555-0100",
       }) {
    SCOPED_TRACE(link);
    const auto failure = openOnWorker(link, std::nullopt);
    ASSERT_FALSE(failure.has_value()) << failure->message << " (" << failure->code << ")";
    const auto record = waitForRecord();
    ASSERT_TRUE(record.has_value()) << "the default handler never ran";
    EXPECT_EQ(record->program, "qovin-test-recorder");
    EXPECT_EQ(record->arguments, std::vector<std::string>{link});
  }
}

TEST_F(LinkOpenerGio, SchemeWithoutHandlerFails) {
  const auto failure = openOnWorker("qovin-nohandler:x", std::nullopt);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->message.find("“qovin-nohandler”"), std::string::npos) << failure->message;
  EXPECT_EQ(failure->code, G_IO_ERROR_NOT_SUPPORTED);
}

// Pool threads may open links at the same time; GIO's shared desktop-file
// cache must hold up and every launch must arrive.
TEST_F(LinkOpenerGio, ConcurrentOpensAllArrive) {
  std::vector<std::string> links;
  for (int i = 0; i < 6; ++i) links.push_back("tel:+1-555-010" + std::to_string(i));
  std::vector<std::optional<OsError>> failures(links.size());
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i < links.size(); ++i) {
    workers.emplace_back([&, i] { failures[i] = openLinkWithGio(links[i], std::nullopt); });
  }
  for (auto& worker : workers) worker.join();
  std::vector<std::string> received;
  for (std::size_t i = 0; i < links.size(); ++i) {
    ASSERT_FALSE(failures[i].has_value()) << failures[i]->message;
    const auto record = waitForRecord();
    ASSERT_TRUE(record.has_value()) << "only " << i << " of " << links.size() << " launches arrived";
    ASSERT_EQ(record->arguments.size(), 1U);
    received.push_back(record->arguments[0]);
  }
  std::sort(received.begin(), received.end());
  EXPECT_EQ(received, links);
}

TEST_F(LinkOpenerGio, MissingProgramFailsWithEnoent) {
  const auto failure = openOnWorker("https://example.com/", "qovin-no-such-program");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code, ENOENT);
  // GLib's text, which names the program and ends in the system's own words.
  EXPECT_NE(failure->message.find("qovin-no-such-program"), std::string::npos) << failure->message;
  EXPECT_NE(failure->message.find(g_strerror(ENOENT)), std::string::npos) << failure->message;
}

TEST_F(LinkOpenerGio, ProgramGetsTheLinkAsOneArgumentWithoutAShell) {
  const std::string marker = (FakeDesktop::root() / "shell-ran").string();
  const std::string link = "https://example.com/a b?x=\"q\"&y='z'; touch " + marker + " $(touch " + marker +
                           ") `touch " + marker + "` | > <* \\ %22";
  const auto failure = openOnWorker(link, "firefox");
  ASSERT_FALSE(failure.has_value()) << failure->message << " (" << failure->code << ")";
  const auto record = waitForRecord();
  ASSERT_TRUE(record.has_value()) << "firefox never ran";
  EXPECT_EQ(record->program, "firefox");
  EXPECT_EQ(record->arguments, std::vector<std::string>{link});
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(LinkOpenerGio, NulBytesAreRefusedBeforeGio) {
  const std::string cut("https://example.com/\0tail", 25);
  for (const auto& [link, program] : std::vector<std::pair<std::string, std::optional<std::string>>>{
           {cut, std::nullopt}, {cut, "firefox"}, {"https://example.com/", std::string("fire\0fox", 8)}}) {
    const auto failure = openOnWorker(link, program);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code, EINVAL);
  }
}

}  // namespace
}  // namespace qovin

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new qovin::FakeDesktop);
  return RUN_ALL_TESTS();
}
