// The crash report of an exception, written inside the program's process
// (the child processes of tests/ui_qt end by their crash): its sections,
// and the stack of the throw rather than of the catch.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "TempDir.h"
#include "app/core/CrashReport.h"
#include "app/core/ExecutionHistory.h"

namespace trel {
namespace {

using test::ReadText;
using test::TTempDir;

[[gnu::noinline]] void ThrowDeepInsideTheProgram() {
  throw std::runtime_error("the value 7 cannot be used");
}

// Returns the report written inside the handler; the exception is handled.
std::filesystem::path CatchAndReport(void (*Throw)()) {
  try {
    Throw();
  } catch (...) {
    return TCrashReport::WriteForCurrentException();
  }
  return {};
}

class CrashReportTest : public ::testing::Test {
 protected:
  CrashReportTest() {
    TCrashReport::SetFolder(tmp / "Crash reports");
    TCrashReport::SetProgramVersion("Trel Workshop - 9.8.7");
    TCrashReport::SetDevices("gas ECU Trel VESK - 4.4K r3 (1.2 r3); OBD adapter none");
  }
  ~CrashReportTest() override { TCrashReport::SetFolder({}); }

  TTempDir tmp;
};

TEST_F(CrashReportTest, ExceptionReportHoldsEverySection) {
  TExecutionHistory::Global().Clear();
  for (int i = 0; i < 100; ++i) LogCall("Test", "step " + std::to_string(i));
  const auto file = CatchAndReport(&ThrowDeepInsideTheProgram);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.parent_path(), tmp / "Crash reports");
  EXPECT_TRUE(file.filename().string().starts_with("crash-"));
  const std::string report = ReadText(file);
  for (const char* part : {"Program version: Trel Workshop - 9.8.7\n",
                           "Devices: gas ECU Trel VESK - 4.4K r3 (1.2 r3); OBD adapter none\n",
                           "Cause: exception std::runtime_error: the value 7 cannot be used\n",
                           "Stack trace (where it was thrown):\n", "ThrowDeepInsideTheProgram()",
                           "CrashReportTest.cpp:", "step 99\n", "step 40\n"})
    EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
  // Only the last steps.
  EXPECT_EQ(report.find("step 39\n"), std::string::npos) << report;
  // The throw's own frame is the thrower's, not the catching function's.
  const std::size_t thrower = report.find("ThrowDeepInsideTheProgram()");
  const std::size_t catcher = report.find("CatchAndReport");
  EXPECT_LT(thrower, catcher) << report;
}

// A second crash in the same second gets its own file.
TEST_F(CrashReportTest, ReportsOfOneSecondDoNotReplaceEachOther) {
  const auto first = CatchAndReport(&ThrowDeepInsideTheProgram);
  const auto second = CatchAndReport(&ThrowDeepInsideTheProgram);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  EXPECT_TRUE(std::filesystem::exists(first));
}

// Something other than a std::exception: its type, and the stack where it
// was caught, said as such.
TEST_F(CrashReportTest, ForeignExceptionIsNamedByItsType) {
  const auto file = CatchAndReport([] { throw 42; });
  const std::string report = ReadText(file);
  EXPECT_NE(report.find("Cause: exception int\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Stack trace (where it was caught"), std::string::npos) << report;
  EXPECT_NE(report.find("CatchAndReport"), std::string::npos) << report;
}

TEST(CrashReport, FileNameIsTheTimeInUtc) {
  EXPECT_EQ(TCrashReport::FileName(0), "crash-19700101-000000.txt");
  EXPECT_EQ(TCrashReport::FileName(1797264903), "crash-20261214-161503.txt");
  // Around February 29th of a leap year.
  EXPECT_EQ(TCrashReport::FileName(1709251199), "crash-20240229-235959.txt");
  EXPECT_EQ(TCrashReport::FileName(1709251200), "crash-20240301-000000.txt");
  EXPECT_EQ(TCrashReport::FolderOf("/home/f/Trel"),
            std::filesystem::path("/home/f/Trel/Crash reports"));
}

}  // namespace
}  // namespace trel
