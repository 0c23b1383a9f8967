/*
 * Tests the desktop shell by putting shell-script fakes of xdg-open, xdg-email and systemd-inhibit
 * first on PATH. Each fake writes what it was called with into a file beside itself, and the test
 * reads that file back. The fixture saves PATH in its constructor and restores it in its
 * destructor, so a test that replaces PATH outright is undone as well. The checks cover names
 * passed without shell interpretation, not waiting for the viewer, nested keep-awake requests,
 * mail with an attachment and its mailto fallback, and failing exit codes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "TempDir.h"
#include "app/core/SystemShell.h"

namespace trel {
namespace {

using test::ReadText;
using test::TTempDir;
using test::WriteText;

// Puts fake desktop programs first on PATH for the duration of a test.
class SystemShellTest : public ::testing::Test {
 protected:
  SystemShellTest() {
    const char* path = std::getenv("PATH");
    // A missing PATH is saved as an empty string, and that empty string is what the destructor
    // puts back.
    FSavedPath = path ? path : "";
    ::setenv("PATH", ((tmp / "bin").string() + ":" + FSavedPath).c_str(), 1);
  }
  ~SystemShellTest() override { ::setenv("PATH", FSavedPath.c_str(), 1); }

  void FakeProgram(const std::string& name, const std::string& script) {
    const auto file = tmp / "bin" / name;
    // The fake gets a shebang line and mode 0755, so the PATH lookup finds it and can run it.
    WriteText(file, "#!/bin/sh\n" + script);
    ::chmod(file.c_str(), 0755);
  }

  TTempDir tmp;

 private:
  std::string FSavedPath;
};

TEST_F(SystemShellTest, OpenDocumentPassesTheNameUntouched) {
  FakeProgram("xdg-open", "printf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/opened\"\n");
  TXdgSystemShell shell;
  // The name holds a command substitution and a semicolon. The fake records its argument count and
  // first argument, so "1|name" shows that exactly one argument arrived unchanged, and the absent
  // pwned file shows that no shell ran it.
  const std::string name = (tmp / "manual $(touch pwned); x.pdf").string();
  EXPECT_TRUE(shell.OpenDocument(name));
  EXPECT_EQ(ReadText(tmp / "bin" / "opened"), "1|" + name);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
}

TEST_F(SystemShellTest, OpenDocumentReportsFailure) {
  FakeProgram("xdg-open", "exit 4\n");
  TXdgSystemShell shell;
  EXPECT_FALSE(shell.OpenDocument("/nonexistent.pdf"));
}

// Without a known desktop xdg-open runs the viewer itself and ends with it;
// the program must not wait for the viewer to be closed.
TEST_F(SystemShellTest, OpenDocumentDoesNotWaitForTheViewer) {
  // The fake waits up to 60 seconds for a "closed" file before it writes "ended". If OpenDocument
  // returns before "ended" exists, it did not wait. The closing loop lets the fake finish before
  // tmp is removed.
  FakeProgram("xdg-open",
              "d=\"$(dirname \"$0\")\"; i=0\n"
              "while [ ! -e \"$d/closed\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n"
              "touch \"$d/ended\"\n");
  TXdgSystemShell shell;
  EXPECT_TRUE(shell.OpenDocument("/manual.pdf"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "bin" / "ended")) << "waited for the viewer";
  WriteText(tmp / "bin" / "closed", "");
  for (int i = 0; i < 600 && !std::filesystem::exists(tmp / "bin" / "ended"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The inhibitor runs from the outermost KeepAwake(true) to its matching
// KeepAwake(false).
TEST_F(SystemShellTest, KeepAwakeNestsAndReleases) {
  // The fake logs "start" and then reads its standard input to the end before logging "end".
  // Reading the log right after the outermost release, with no wait, expects that release to have
  // closed the input and waited for the fake to finish.
  FakeProgram("systemd-inhibit",
              "log=\"$(dirname \"$0\")/inhibit.log\"\n"
              "echo start >> \"$log\"\n"
              "cat > /dev/null\n"
              "echo end >> \"$log\"\n");
  const auto log = tmp / "bin" / "inhibit.log";
  TXdgSystemShell shell;
  shell.KeepAwake(true);
  shell.KeepAwake(true);
  shell.KeepAwake(false);
  EXPECT_EQ(ReadText(log).find("end"), std::string::npos);
  shell.KeepAwake(false);
  EXPECT_EQ(ReadText(log), "start\nend\n");
  shell.KeepAwake(false);  // unmatched: ignored
  EXPECT_EQ(ReadText(log), "start\nend\n");
}

TEST(MailtoUrl, EncodesEverythingButTheUnreservedAndTheAddress) {
  // The slash, ampersand, spaces, newline, equals sign, question mark and both bytes of the UTF-8
  // letter are all percent-encoded with uppercase hex, while the address is kept as it is.
  EXPECT_EQ(MailtoUrl("support@trel-workshop.example", "Report 1/2 & more", "a\nb=c?\xc5\x82"),
            "mailto:support@trel-workshop.example?subject=Report%201%2F2%20%26%20more"
            "&body=a%0Ab%3Dc%3F%C5%82");
}

TEST_F(SystemShellTest, ComposeMailAttachesTheFileWithXdgEmail) {
  FakeProgram("xdg-email", "for a in \"$@\"; do printf '%s|' \"$a\"; done > \"${0%/*}/mail\"\n");
  TXdgSystemShell shell;
  const auto report = tmp / "crash reports" / "crash-1.txt";
  // The fake writes each argument followed by "|". The expected order is subject, body, attachment
  // and then the address, with "$(x)" kept literal.
  EXPECT_TRUE(shell.ComposeMail({"support@x.example", "Subject", "Body $(x)", report}));
  EXPECT_EQ(ReadText(tmp / "bin" / "mail"), "--subject|Subject|--body|Body $(x)|--attach|" +
                                                report.string() + "|support@x.example|");
}

// Without xdg-email the report's text goes into a mailto: URL, which
// cannot attach a file.
TEST_F(SystemShellTest, ComposeMailFallsBackToAMailtoUrl) {
  FakeProgram("xdg-open", "printf '%s' \"$1\" > \"${0%/*}/opened\"\n");
  WriteText(tmp / "report.txt", "Cause: x");
  // Only the fakes: a real xdg-email of this machine must not be found.
  ::setenv("PATH", (tmp / "bin").c_str(), 1);
  TXdgSystemShell shell;
  EXPECT_TRUE(shell.ComposeMail({"s@x.example", "S", "B", tmp / "report.txt"}));
  // The report's text follows the body after a blank line, and the whole body is percent-encoded.
  EXPECT_EQ(ReadText(tmp / "bin" / "opened"),
            "mailto:s@x.example?subject=S&body=B%0A%0ACause%3A%20x");
}

TEST_F(SystemShellTest, ComposeMailReportsFailure) {
  FakeProgram("xdg-email", "exit 3\n");
  TXdgSystemShell shell;
  // The attachment path is empty, so only the exit code of the fake decides the result.
  EXPECT_FALSE(shell.ComposeMail({"s@x.example", "S", "B", {}}));
}

}  // namespace
}  // namespace trel
