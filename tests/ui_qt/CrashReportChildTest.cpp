// A program that crashes in an event handler leaves a report, ends by the
// signal that its crash gives, and the next start offers the report once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/core/CrashReportOffer.h"
#include "app/core/SystemShell.h"
#include "ui/dialogs/CrashReportDialog.h"
#include "ui_qt/ProgramRig.h"

extern char** environ;

namespace trel::ui::test {
namespace {

std::string ReadAll(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CrashChildTest : public ::testing::Test {
 protected:
  CrashChildTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "trel-crash-XXXXXX").string();
    FDir = ::mkdtemp(pattern.data());
  }
  ~CrashChildTest() override {
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }

  // Runs the child until it ends; its wait status.
  int RunChild(const std::string& Mode) {
    const std::string program = std::string(TREL_RUNTIME_DIR) + "/trel_crash_child";
    const std::string folder = Folder().string();
    const std::string err = (FDir / "stderr").string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(Mode.c_str()),
                               const_cast<char*>(folder.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
  std::filesystem::path Folder() const { return FDir / "Crash reports"; }
  std::string ChildErrors() const { return ReadAll(FDir / "stderr"); }

  // The one report the child left, offered once and then no more.
  std::string TakeTheOnlyReport() {
    TCrashReportOffer offer(Folder());
    EXPECT_EQ(offer.Pending().size(), 1u);
    const auto item = offer.Take();
    EXPECT_TRUE(item);
    EXPECT_FALSE(TCrashReportOffer(Folder()).Take()) << "offered twice";
    return item ? item->Text : std::string();
  }

 private:
  std::filesystem::path FDir;
};

void ExpectParts(const std::string& Report, const std::vector<std::string>& Parts) {
  for (const std::string& part : Parts)
    EXPECT_NE(Report.find(part), std::string::npos) << part << "\n---\n" << Report;
}

const std::vector<std::string> kCommonParts = {
    "Program version: Trel Workshop - 9.8.7 (crash test)\n",
    "Devices: gas ECU Trel VESK - 4.4K r3 (1.2 r3); OBD adapter none\n",
    "the window is up\n",
    "the timer fires next\n",
};

// An exception out of an event handler, or out of a worker thread (through
// std::terminate): the report with the stack of the throw, and the end of
// the program.
TEST_F(CrashChildTest, EscapedExceptionLeavesAReportAndEndsTheProgram) {
  const struct {
    const char* Mode;
    const char* Cause;
    const char* Thrower;
  } cases[] = {
      {"throw", "std::runtime_error: a reading arrived that no page expects\n",
       "ThrowFromTheTimer()"},
      {"thread", "std::out_of_range: no such cylinder: 9\n", "ThrowFromAWorker()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    const int status = RunChild(c.Mode);
    ASSERT_TRUE(WIFSIGNALED(status)) << status << "\n" << ChildErrors();
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::string report = TakeTheOnlyReport();
    ExpectParts(report, kCommonParts);
    ExpectParts(report, {std::string("Cause: exception ") + c.Cause,
                         "Stack trace (where it was thrown):\n", c.Thrower, "CrashChild.cpp:"});
    EXPECT_NE(ChildErrors().find("a report was written to"), std::string::npos) << ChildErrors();
  }
}

// Each fatal signal: the report, with the frames named by the child that
// names them, and the program's end by that very signal.
TEST_F(CrashChildTest, FatalSignalLeavesAReportAndEndsByTheSignal) {
  const struct {
    const char* Mode;
    const char* Function;  // a frame the trace must name
  } cases[] = {
      {"signal", "RaiseFromTheTimer()"},
      {"fault", "WriteThroughABadPointer()"},
      {"overflow", "Recurse(int)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    const int status = RunChild(c.Mode);
    ASSERT_TRUE(WIFSIGNALED(status)) << status << "\n" << ChildErrors();
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string report = TakeTheOnlyReport();
    ExpectParts(report, kCommonParts);
    ExpectParts(report, {"Cause: signal SIGSEGV (invalid memory access)", c.Function});
  }
}

// The offer's dialog: the report is shown only when asked for, copied, and
// a failed e-mail says where the report is.
TEST(CrashReportDialog, ShowsCopiesAndMailsTheReport) {
  const TCrashReportItem item{"/data/Crash reports/crash-20261214-161503.offered.txt",
                              "Cause: exception std::runtime_error: x\n", 0};
  TNullSystemShell shell;
  TCrashReportDialog dialog(item, shell);
  dialog.show();
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    EXPECT_FALSE(button->text().isEmpty() && button->accessibleName().isEmpty());
  EXPECT_FALSE(dialog.Text()->isVisible());
  dialog.ShowButton()->click();
  EXPECT_TRUE(dialog.Text()->isVisible());
  SavePicture(dialog, "crash-report-dialog.png");
  EXPECT_EQ(dialog.Text()->toPlainText().toStdString(), item.Text);
  dialog.CopyButton()->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), item.Text);
  dialog.MailButton()->click();
  EXPECT_TRUE(dialog.Status()->text().contains(QString::fromStdString(item.Path.string())));
}

}  // namespace
}  // namespace trel::ui::test
