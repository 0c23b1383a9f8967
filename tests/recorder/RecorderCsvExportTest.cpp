// The export that streams a recording file to CSV: the table it writes is
// the one RecorderCsv makes of the same file loaded whole, whatever sets,
// blocks, damaged lines and chosen columns the file and the caller bring,
// and an output that cannot be written, or a file that stops reading while
// it is exported, leaves the old output as it was and no temporary file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/DoubleVariable.h"
#include "model/VariableList.h"
#include "recorder/RecorderCsv.h"
#include "recorder/RecorderCsvExport.h"
#include "recorder/RecorderFile.h"

namespace trel {
namespace {

namespace fs = std::filesystem;

const std::string kFileHeader = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
const std::string kTimes = "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime";
const std::string kTime = "2026-12-13 14:05:01.250;0.000";

// A variable for every name, as trelctl makes them.
TRecorderStandIn StandInsIn(TVariableList& Vars) {
  return [&Vars](const std::string& Name, const std::string& Unit) -> TVariable* {
    return TDoubleVariable::CreateLocal(&Vars, ":" + Name, Unit, 8);
  };
}

class RecorderCsvExportTest : public ::testing::Test {
 protected:
  RecorderCsvExportTest()
      : Folder(fs::path(::testing::TempDir()) /
               ("csvexport-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  ~RecorderCsvExportTest() override { fs::remove_all(Folder); }

  fs::path Write(const std::string& Text, const std::string& Name = "in.rec") const {
    const fs::path path = Folder / Name;
    std::ofstream(path, std::ios::binary) << Text;
    return path;
  }
  static std::string ReadText(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Empty when the texts are the same; otherwise where they differ, which
  // keeps a failure of a table of thousands of rows readable.
  static std::string Difference(const std::string& Got, const std::string& Want) {
    if (Got == Want) return {};
    const auto at = std::mismatch(Got.begin(), Got.end(), Want.begin(), Want.end());
    const std::size_t pos = static_cast<std::size_t>(at.first - Got.begin());
    return "at byte " + std::to_string(pos) + " of " + std::to_string(Got.size()) + ": \"" +
           Got.substr(pos, 60) + "\" instead of \"" + Want.substr(pos, 60) + "\"";
  }
  // The names in Folder, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const fs::path Folder;
};

// A block of Rows sample lines, each with these values after the time.
std::string Block(int Rows, const std::string& Values) {
  std::string text = "RECBLOCK\r\n";
  for (int i = 0; i < Rows; ++i) text += kTime + Values + "\r\n";
  return text;
}

struct TSameCase {
  const char* Name;
  std::string Text;
};

TEST_F(RecorderCsvExportTest, TheStreamedTableIsTheOneOfTheFileLoadedWhole) {
  const std::string wideHeader = [] {
    // One line far longer than what is read from the file at a time.
    std::string columns = kTimes;
    for (int i = 0; i < 12000; ++i) columns += ";W" + std::to_string(i) + "|u|0|1|*";
    return columns + "\r\n";
  }();
  const std::vector<TSameCase> cases = {
      {"sets and blocks, a column added by a late set, a unit that changes",
       kFileHeader + kTimes + ";Rpm|r/min|0|1|*;Pcol|bar|0|1|1\r\n" + Block(2, ";850;1.25") +
           Block(1, ";900;") + "\r\n" + kTimes +
           ";Pcol|kPa|0|1|*;Boost|kPa|0|1|*;Rpm|r/min|0|1|*\r\n" + Block(2, ";0.5;77;1000")},
      {"one name twice in a header: the later value counts",
       kFileHeader + kTimes + ";Rpm|r/min|0|1|*;Rpm|r/min|0|1|*\r\n" + Block(1, ";1;2") +
           Block(1, ";3;")},
      {"damaged lines: short, unreadable values, unreadable times, extra values",
       kFileHeader + kTimes + ";Rpm|r/min|0|1|*;Pcol|bar|0|1|*\r\nRECBLOCK\r\n" + kTime +
           ";850\r\n" + kTime + ";x;1.5\r\n2026-13-13 14:05:01.250;0.050;900;1\r\n" + kTime +
           ";;1.5;7;8\r\nnot a sample\r\n"},
      {"a damaged time before any good one",
       kFileHeader + kTimes + ";Rpm|r/min|0|1|*\r\nRECBLOCK\r\nyesterday;0;5\r\n" + kTime +
           ";6\r\n"},
      {"comma as separator, no recording time, LF, no last line end",
       "RECDATA\nDecimalSeparator;\",\"\nDate/Time|yyyy-mm-dd hh:mm:ss.zzz;Rpm|r/min|0|1|*;Pcol|"
       "bar|0|1|*\nRECBLOCK\n" +
           std::string("2026-12-13 14:05:01.250;850;1,5\n2026-12-13 14:05:02.000;-0,25;2")},
      {"lines outside blocks, a block ended by an empty line, a set without samples",
       kFileHeader + "comment\r\n" + kTimes + ";Rpm|r/min|0|1|*\r\n" + Block(1, ";1") + "\r\n" +
           kTime + ";2\r\n" + kTimes + ";Tred|C|0|1|*\r\n" + kTimes + ";Pcol|bar|0|1|*\r\n" +
           Block(1, ";3")},
      {"quoted names, a header without variables",
       kFileHeader + kTimes + ";Odd, \"quoted\"|x|0|1|*\r\n" + Block(1, ";1") + kTimes + "\r\n" +
           Block(1, "")},
      {"a header longer than a piece of the file", kFileHeader + wideHeader + Block(3, ";;;4")},
      {"more rows than go to the file at once",
       kFileHeader + kTimes + ";Rpm|r/min|0|1|*;Pcol|bar|0|1|*\r\n" + Block(6000, ";850.5;0.3")},
  };
  const std::vector<std::vector<std::string>> choices = {
      {}, {"Pcol", "Boost", "Rpm"}, {"Rpm", "Rpm"}, {"W11999", "Boost"}};
  for (const TSameCase& c : cases) {
    const fs::path file = Write(c.Text);
    TVariableList loadedVars;
    TRecorderBuffer loaded;
    TChannelOrder order;
    std::size_t position = 0;
    const TRecorderLoad load =
        ReadRecorderFile(file, loaded, StandInsIn(loadedVars), order, position);
    ASSERT_EQ(load.Error, "") << c.Name;

    TVariableList vars;
    TRecorderCsvExport recording(file, StandInsIn(vars));
    EXPECT_EQ(recording.Headers().Error, "") << c.Name;
    for (const std::vector<std::string>& columns : choices) {
      SCOPED_TRACE(std::string(c.Name) + ", columns: " + std::to_string(columns.size()));
      const TRecorderCsvResult result = recording.Write(columns, Folder / "out.csv");
      EXPECT_EQ(result.WriteError, "");
      EXPECT_EQ(result.Load.Error, "");
      EXPECT_EQ(result.Load.Warning, load.Warning);
      EXPECT_EQ(result.Load.Samples, load.Samples);
      EXPECT_EQ(Difference(ReadText(Folder / "out.csv"), RecorderCsv(loaded, columns)), "");
    }
    EXPECT_EQ(recording.ReadSamples().Warning, load.Warning) << c.Name;
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.rec", "out.csv"})) << c.Name;
  }
}

TEST_F(RecorderCsvExportTest, AFileThatStopsReadingIsRefusedAsTheLoadRefusesIt) {
  const std::vector<TSameCase> cases = {
      {"no file", ""},
      {"another first line", "RECDATA2\r\n"},
      {"a block before any header", kFileHeader + Block(1, ";1")},
      {"a column without a name after samples",
       kFileHeader + kTimes + ";Rpm|r/min|0|1|*\r\n" + Block(2, ";1") + kTimes + ";|bar|0|1|*\r\n"},
  };
  for (const TSameCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = c.Text.empty() ? Folder / "none.rec" : Write(c.Text);
    TVariableList loadedVars;
    TRecorderBuffer loaded;
    TChannelOrder order;
    std::size_t position = 0;
    const TRecorderLoad load =
        ReadRecorderFile(file, loaded, StandInsIn(loadedVars), order, position);
    ASSERT_NE(load.Error, "");

    TVariableList vars;
    const TRecorderCsvExport recording(file, StandInsIn(vars));
    EXPECT_EQ(recording.Headers().Error, load.Error);
  }
}

struct TFailCase {
  const char* Name;
  fs::path Out;
  std::string Fault;  // in the write error
  bool OldStays;      // a file at Out keeps its text
};

TEST_F(RecorderCsvExportTest, AnOutputThatCannotBeWrittenLeavesTheOldFileAndNoTemporary) {
  const std::string text = kFileHeader + kTimes + ";Rpm|r/min|0|1|*\r\n" + Block(3000, ";850") +
                           "RECBLOCK\r\n" + kTime + ";x\r\n";
  const fs::path file = Write(text);
  fs::create_directories(Folder / "taken" / "inside");
  const std::vector<TFailCase> cases = {
      {"a folder that does not exist", Folder / "missing" / "out.csv", "missing", false},
      {"a folder in the output's place", Folder / "taken", "taken", false},
  };
  for (const TFailCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVariableList vars;
    TRecorderCsvExport recording(file, StandInsIn(vars));
    const TRecorderCsvResult result = recording.Write({}, c.Out);
    EXPECT_NE(result.WriteError.find(c.Fault), std::string::npos) << result.WriteError;
    // Reading went on to the end: the damaged last line is told.
    EXPECT_TRUE(result.Load.Warning.ends_with("values: 3006")) << result.Load.Warning;
    EXPECT_TRUE(fs::is_directory(Folder / "taken" / "inside"));
    EXPECT_EQ(Listing(), (std::vector<std::string>{"in.rec", "taken"}));
  }
}

TEST_F(RecorderCsvExportTest, AFileThatChangesIntoADamagedOneIsNotExported) {
  const fs::path file = Write(kFileHeader + kTimes + ";Rpm|r/min|0|1|*\r\n" + Block(3000, ";850"));
  const fs::path out = Write("old table", "out.csv");
  TVariableList vars;
  TRecorderCsvExport recording(file, StandInsIn(vars));
  ASSERT_EQ(recording.Headers().Error, "");
  // Between the headers and the samples, the file gains a header the load
  // stops at.
  std::ofstream(file, std::ios::binary | std::ios::app) << kTimes << ";;\r\n";
  const TRecorderCsvResult result = recording.Write({}, out);
  EXPECT_NE(result.Load.Error.find("[B4]"), std::string::npos) << result.Load.Error;
  EXPECT_EQ(Difference(ReadText(out), "old table"), "");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.rec", "out.csv"}));
}

TEST_F(RecorderCsvExportTest, AWriteThatFailsHalfwayLeavesTheOldFileAndNoTemporary) {
  // Far more rows than go to the file at once; the file size limit stops
  // the writing after the first piece.
  const fs::path file =
      Write(kFileHeader + kTimes + ";Rpm|r/min|0|1|*\r\n" + Block(20000, ";850.25"));
  const fs::path out = Write("old table", "out.csv");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    const rlimit limit{100000, 100000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TVariableList vars;
    TRecorderCsvExport recording(file, StandInsIn(vars));
    const TRecorderCsvResult result = recording.Write({}, out);
    ::_exit(result.WriteError.find("Cannot write") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Difference(ReadText(out), "old table"), "");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"in.rec", "out.csv"}));
}

}  // namespace
}  // namespace trel
