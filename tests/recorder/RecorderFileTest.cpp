// The recording file: the exact text written, a buffer that comes back as it
// was saved, the header's columns and channels, files from other writers
// (another decimal separator, no recording-time column, unknown variables,
// short or damaged lines), files that stop the load, and saves that fail
// without touching the file already there.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/DoubleVariable.h"
#include "model/OrdinalVariable.h"
#include "model/VariableList.h"
#include "recorder/RecorderFile.h"

namespace trel {
namespace {

namespace fs = std::filesystem;

// Months are given from 1 here and shifted for tm_mon. A tm_isdst of -1 lets mktime pick daylight
// saving, and milliseconds are added after because time_t holds whole seconds.
TRecTime LocalTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int Ms) {
  std::tm tm{};
  tm.tm_year = Year - 1900;
  tm.tm_mon = Month - 1;
  tm.tm_mday = Day;
  tm.tm_hour = Hour;
  tm.tm_min = Minute;
  tm.tm_sec = Second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(Ms);
}

// Rounds down to whole milliseconds, the precision the file's time column carries, so times from
// the file and from the buffer compare equal.
std::int64_t Ms(TRecTime When) {
  return std::chrono::floor<std::chrono::milliseconds>(When.time_since_epoch()).count();
}

// Pieces of a file that uses '.' as its decimal separator. kColumns names the date/time and
// RecordingTime columns. kRpm and kPcol each append one variable column as name, unit, two numbers
// and a channel, with * meaning no channel.
const std::string kHeader = "RECDATA\r\nDecimalSeparator;\".\"\r\n";
const std::string kColumns = "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime";
const std::string kRpm = ";Rpm|r/min|0.0000|8000.0000|*";
const std::string kPcol = ";Pcol|bar|0.0000|2.5000|*";

class RecorderFileTest : public ::testing::Test {
 protected:
  // Catalogue holds the four variables a load can recognise. Folder is unique per process and test
  // name, and it is emptied first so files left by an earlier run cannot change a result.
  RecorderFileTest()
      : Rpm(*TWordVariable::Create(&Vars, "Rpm", "r/min")),
        Pcol(*TDoubleVariable::Create(&Vars, "Pcol", "bar", 2)),
        Tred(*TWordVariable::Create(&Vars, "Tred", "C.deg")),
        Lambda(*TDoubleVariable::Create(&Vars, "Lambda", "", 2)) {
    Catalogue.Add(&Rpm, 0, 8000, 0, true, true, false);
    Catalogue.Add(&Pcol, 0, 2.5, 0, true, true, false);
    Catalogue.Add(&Tred, -40, 120, 0, true, false, true);  // permanent
    Catalogue.Add(&Lambda, 0, 2, 0, false, true, false);   // offered, not recorded by default
    Folder = fs::path(::testing::TempDir()) /
             ("recfile-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Folder);
    fs::create_directories(Folder);
  }
  ~RecorderFileTest() override {
    std::error_code ec;
    // Full owner rights come back before removing, since some tests leave Folder read-only and its
    // entries could not be deleted otherwise. The error codes keep the destructor from throwing.
    fs::permissions(Folder, fs::perms::owner_all, ec);
    fs::remove_all(Folder, ec);
  }

  // The recorder's default selection: permanent entries, then recorded ones.
  void DefaultSelection(TVariableRecList& List) const {
    // Two passes put every permanent entry before the recorded ones, each copied once. With this
    // catalogue the result is Tred, Rpm, Pcol, while Lambda, which is not recorded, is left for a
    // file to add.
    for (bool permanent : {true, false})
      for (std::size_t i = 0; i < Catalogue.Count(); ++i) {
        const TVariableRec& rec = Catalogue[i];
        if (rec.Permanent == permanent && rec.Recorded && !List.Contains(rec.Source->Name()))
          List.Add(std::make_unique<TVariableRec>(rec));
      }
  }

  fs::path Write(const std::string& Text, const std::string& Name = "in.rec") {
    const fs::path path = Folder / Name;
    // Binary mode lets the test's CR and LF bytes reach the file unchanged.
    std::ofstream(path, std::ios::binary) << Text;
    return path;
  }
  static std::string ReadText(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  TRecorderLoad Load(const fs::path& Path) {
    // Set to a value no case expects, so each test sees that the reader overwrote it with the
    // number of samples read.
    Position = 99;
    return ReadRecorderFile(
        Path, Loaded, Catalogue, [this](TVariableRecList& List) { DefaultSelection(List); }, Order,
        Position);
  }
  TRecorderLoad LoadText(const std::string& Text) { return Load(Write(Text)); }

  // A set recording Variables, for building a buffer to save.
  static TRecorderSet& AddSet(TRecorderBuffer& Buffer, const std::vector<TVariable*>& Variables) {
    TRecorderSet& set = Buffer.AddSet(false);
    for (TVariable* variable : Variables)
      set.RecList().Add(variable, -1, 1.5, 0, true, true, false);
    return set;
  }
  static void AddSample(TRecorderBlock& Block, TRecTime When, const std::vector<double>& Values) {
    TRecDataArray& sample = Block.Append();
    sample.When = When;
    sample.Values = Values;
  }

  // The values of the last loaded sample by variable name.
  std::map<std::string, double> LastValues() const {
    std::map<std::string, double> values;
    const TRecorderBlock* block = Loaded.LastBlock();
    if (!block || block->Count() == 0) return values;
    const TVariableRecList& list = block->Owner().RecList();
    // Reads through Value(i), not Values[i]. A loaded sample may hold fewer values than its set
    // records, and Value past the end gives a missing value, as the short-sample test shows.
    for (std::size_t i = 0; i < list.Count(); ++i)
      values[list[i].Source->Name()] = block->Samples().back().Value(i);
    return values;
  }
  static std::vector<std::string> Names(const TVariableRecList& List) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < List.Count(); ++i) names.push_back(List[i].Source->Name());
    return names;
  }

  TVariableList Vars;
  TWordVariable& Rpm;
  TDoubleVariable& Pcol;
  TWordVariable& Tred;
  TDoubleVariable& Lambda;
  TVariableRecList Catalogue;
  fs::path Folder;
  TRecorderBuffer Loaded;
  TChannelOrder Order;
  std::size_t Position = 0;
};

TEST_F(RecorderFileTest, SavingWritesEverySetAndBlockInTheFileFormat) {
  TRecorderBuffer buffer;
  TRecorderSet& first = AddSet(buffer, {&Rpm, &Pcol});
  TRecorderBlock& a = first.AddBlock(0);
  AddSample(a, LocalTime(2026, 12, 13, 14, 5, 1, 250), {850, 1.23456});
  AddSample(a, LocalTime(2026, 12, 13, 14, 5, 1, 300), {851, kRecMissing});
  TRecorderBlock& b = first.AddBlock(2);
  AddSample(b, LocalTime(2026, 12, 13, 14, 5, 7, 5), {-0.00001, 2});
  TRecorderSet& second = AddSet(buffer, {&Tred});
  AddSample(second.AddBlock(3), LocalTime(2026, 12, 14, 0, 0, 0, 0), {72.5});
  TChannelOrder order;
  order[2] = "Pcol";

  const fs::path path = Folder / "out.rec";
  // Order[2] is written as 3 in Pcol's header column, and Rpm, which has no channel, gets *. The
  // ',' separator is used by every number in the file.
  SaveRecorderFile(path, buffer, order, ',');

  // RecordingTime counts seconds from the buffer's first sample, not from the block's or set's.
  // 14:05:07.005 gives 5,755 and the next midnight gives 35698,750. 1.23456 is rounded to 1,2346,
  // 72.5 and 2 carry no trailing zeros, and -0.00001 in the Rpm column gives 0. A missing value
  // leaves an empty cell, and the second set repeats a column header before its block.
  EXPECT_EQ(ReadText(path),
            "RECDATA\r\n"
            "DecimalSeparator;\",\"\r\n"
            "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime"
            ";Rpm|r/min|-1,0000|1,5000|*;Pcol|bar|-1,0000|1,5000|3\r\n"
            "RECBLOCK\r\n"
            "2026-12-13 14:05:01.250;0,000;850;1,2346\r\n"
            "2026-12-13 14:05:01.300;0,050;851;\r\n"
            "RECBLOCK\r\n"
            "2026-12-13 14:05:07.005;5,755;0;2\r\n"
            "Date/Time|yyyy-mm-dd hh:mm:ss.zzz;RecordingTime;Tred|C.deg|-1,0000|1,5000|*"
            "\r\n"
            "RECBLOCK\r\n"
            "2026-12-14 00:00:00.000;35698,750;72,5\r\n");
  // Only out.rec is in Folder afterwards, so the save left no other file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
}

TEST_F(RecorderFileTest, ASavedBufferReadsBackAsItWas) {
  TRecorderBuffer buffer;
  TRecorderSet& first = AddSet(buffer, {&Rpm, &Pcol});
  TRecorderBlock& a = first.AddBlock(0);
  // These samples straddle midnight and carry odd milliseconds, so the round trip must keep the
  // change of day and the millisecond part.
  AddSample(a, LocalTime(2026, 12, 13, 23, 59, 59, 999), {850, 0.0625});
  AddSample(a, LocalTime(2026, 12, 14, 0, 0, 0, 49), {-12.5, kRecMissing});
  AddSample(first.AddBlock(2), LocalTime(2026, 12, 14, 0, 1, 0, 1), {7999, 2.5});
  // This set lists Rpm last, while the default selection puts it before Lambda. Entries must
  // therefore be matched by name below, not by position.
  TRecorderSet& second = AddSet(buffer, {&Tred, &Lambda, &Rpm});
  AddSample(second.AddBlock(3), LocalTime(2026, 12, 14, 0, 2, 0, 500), {-40, 0.9876, 900});
  AddSample(second.AddBlock(4), LocalTime(2026, 12, 14, 0, 2, 1, 0), {121.25, 1.1, 0});
  TChannelOrder order;
  order[0] = "Rpm";
  order[15] = "Lambda";

  // The same path is overwritten and the same Loaded is filled on each pass. Seeing two sets again
  // on the second pass shows that the reader replaces what the previous load left.
  for (char separator : {'.', ','}) {
    SCOPED_TRACE(separator);
    const fs::path path = Folder / "trip.rec";
    SaveRecorderFile(path, buffer, order, separator);
    const TRecorderLoad load = Load(path);
    EXPECT_EQ(load.Error, "");
    EXPECT_EQ(load.Warning, "");
    // Five samples: two in the first block and one in each of the other three.
    EXPECT_EQ(load.Samples, 5u);
    EXPECT_EQ(Position, 5u);
    EXPECT_EQ(Order, order);

    ASSERT_EQ(Loaded.Sets().size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
      const TRecorderSet& saved = *buffer.Sets()[s];
      const TRecorderSet& read = *Loaded.Sets()[s];
      ASSERT_EQ(read.Blocks().size(), saved.Blocks().size());
      for (std::size_t b = 0; b < saved.Blocks().size(); ++b) {
        const TRecorderBlock& want = *saved.Blocks()[b];
        const TRecorderBlock& got = *read.Blocks()[b];
        EXPECT_EQ(got.StartIndex(), want.StartIndex());
        ASSERT_EQ(got.Count(), want.Count());
        for (std::size_t n = 0; n < want.Count(); ++n) {
          EXPECT_EQ(Ms(got.Samples()[n].When), Ms(want.Samples()[n].When));
          for (std::size_t v = 0; v < saved.RecList().Count(); ++v) {
            const std::string name = saved.RecList()[v].Source->Name();
            // Finds the loaded entry of the same name, because the loaded list starts from the
            // default selection and orders entries differently from the saved set.
            std::size_t entry = 0;
            while (read.RecList()[entry].Source->Name() != name) ++entry;
            const double expected = want.Samples()[n].Values[v];
            const double value = got.Samples()[n].Value(entry);
            // Missing values are NaN, which never equals itself, so they are checked with isnan.
            if (std::isnan(expected))
              EXPECT_TRUE(std::isnan(value)) << name;
            else
              EXPECT_EQ(value, expected) << name;
          }
        }
      }
    }
    // Each set starts from the default selection; what the file adds is
    // appended. The last set's list is the one recording goes on with.
    EXPECT_EQ(Names(Loaded.Sets()[1]->RecList()),
              (std::vector<std::string>{"Tred", "Rpm", "Pcol", "Lambda"}));
    EXPECT_EQ(Names(Loaded.CurrentVariables()), Names(Loaded.Sets()[1]->RecList()));
  }
}

TEST_F(RecorderFileTest, TheHeaderMapsColumnsShowsOfferedVariablesAndPlacesChannels) {
  // The channels 3, 2, 17 and 0 stand against Tred, Lambda, Rpm and Pcol. The columns run in an
  // order unlike the default selection's.
  const TRecorderLoad load = LoadText(kHeader + kColumns +
                                      ";Tred|C.deg|-40.0000|120.0000|3"
                                      ";Lambda||0.0000|2.0000|2"
                                      ";Rpm|r/min|0.0000|8000.0000|17"
                                      ";Pcol|bar|0.0000|2.5000|0\r\n"
                                      "RECBLOCK\r\n"
                                      "2026-12-13 14:05:01.250;0.000;70;0.98;850;1.25\r\n");
  EXPECT_EQ(load.Error, "");
  TChannelOrder expected;
  expected[2] = "Tred";  // 17 and 0 are no channel
  expected[1] = "Lambda";
  EXPECT_EQ(Order, expected);

  const TVariableRecList& list = Loaded.Sets().at(0)->RecList();
  ASSERT_EQ(Names(list), (std::vector<std::string>{"Tred", "Rpm", "Pcol", "Lambda"}));
  // Permanent entries are never shown as a channel.
  EXPECT_EQ((std::vector<bool>{list[0].Visible, list[1].Visible, list[2].Visible, list[3].Visible}),
            (std::vector<bool>{false, true, true, true}));
  // Values go to variables by the file's column order, Tred, Lambda, Rpm, Pcol, even though the
  // loaded list runs Tred, Rpm, Pcol, Lambda.
  EXPECT_EQ(LastValues(), (std::map<std::string, double>{
                              {"Tred", 70}, {"Rpm", 850}, {"Pcol", 1.25}, {"Lambda", 0.98}}));
  // A column the file does not have stays hidden.
  LoadText(kHeader + kColumns + kRpm + "\r\n");
  // Entry 2 is Pcol, third in the default selection, and this file's header has no column for it.
  EXPECT_FALSE(Loaded.Sets().at(0)->RecList()[2].Visible);
}

// One file text, with the sample count it should yield, the last sample's values by name, and the
// exact warning. The warning is empty where the file is read without complaint.
struct TReadCase {
  const char* Name;
  std::string Text;
  std::size_t Samples;
  // The last sample's values; NaN: missing.
  std::map<std::string, double> Values;
  std::string Warning;
};

TEST_F(RecorderFileTest, FilesFromOtherWritersAndDamagedLinesAreReadAsFarAsTheyGo) {
  // The cases treat kRecMissing as NaN, as TReadCase's comment says, so it is compared with isnan
  // below.
  const double missing = kRecMissing;
  const std::string block = "RECBLOCK\r\n";
  const std::string time = "2026-12-13 14:05:01.250";
  const std::vector<TReadCase> cases = {
      {"comma as the decimal separator",
       "RECDATA\r\nDecimalSeparator;\",\"\r\n" + kColumns +
           ";Rpm|r/min|0,0000|8000,0000|*;Pcol|bar|0,0000|2,5000|*\r\n" + block + time +
           ";0,000;850;12,5\r\n",
       1,
       {{"Tred", missing}, {"Rpm", 850}, {"Pcol", 12.5}},
       ""},
      {"no recording-time column, LF line ends",
       "RECDATA\nDecimalSeparator;\".\"\nDate/Time|yyyy-mm-dd hh:mm:ss.zzz" + kRpm + kPcol +
           "\nRECBLOCK\n" + time + ";850;1.5\n" + time + ";900;1.75\n",
       2,
       {{"Tred", missing}, {"Rpm", 900}, {"Pcol", 1.75}},
       ""},
      {"an unknown variable's column keeps its place",
       kHeader + kColumns + kRpm + ";Boost|kPa|0|300|2" + kPcol + "\r\n" + block + time +
           ";0.000;850;77.5;1.5\r\n",
       1,
       {{"Tred", missing}, {"Rpm", 850}, {"Pcol", 1.5}},
       "Invalid recorder file.\r\n\r\n * [B5] - Unrecognized name of recorder variable: "
       "Boost"},
      {"short, unreadable, empty and extra values",
       kHeader + kColumns + kRpm + kPcol + "\r\n" + block + time + ";0.000;850\r\n" + time +
           ";0.050;x;1.5\r\n" + time + ";0.100;;1.5;7;8\r\n" + time + ";0.150;800,5;\r\n",
       4,
       {{"Tred", missing}, {"Rpm", missing}, {"Pcol", missing}},
       "Invalid recorder file.\r\n\r\n * Lines with missing or unreadable values: 5, 6, 8"},
      {"an unreadable time keeps the time before",
       kHeader + kColumns + kRpm + "\r\n" + block + time + ";0.000;850\r\n" +
           "2026-13-13 14:05:01.250;0.050;900\r\n",
       2,
       {{"Tred", missing}, {"Rpm", 900}, {"Pcol", missing}},
       "Invalid recorder file.\r\n\r\n * Lines with missing or unreadable values: 6"},
      {"a header without variables",
       kHeader + kColumns + "\r\n" + block + time + ";0.000\r\n" + time + "\r\n",
       2,
       {{"Tred", missing}, {"Rpm", missing}, {"Pcol", missing}},
       ""},
      {"lines outside blocks are skipped, an empty line ends a block",
       kHeader + "comment\r\n" + kColumns + kRpm + "\r\n" + block + time + ";0.000;850\r\n\r\n" +
           time + ";0.050;900\r\n",
       1,
       {{"Tred", missing}, {"Rpm", 850}, {"Pcol", missing}},
       ""},
      {"names and damaged lines in one warning",
       kHeader + kColumns + ";Ghost|x|0|1|*" + kRpm + "\r\n" + block + time + ";0.000;1\r\n",
       1,
       {{"Tred", missing}, {"Rpm", missing}, {"Pcol", missing}},
       "Invalid recorder file.\r\n\r\n * [B5] - Unrecognized name of recorder variable: Ghost"
       "\r\n * Lines with missing or unreadable values: 5"},
  };
  // Each case reloads into the same Loaded. Tred shows up missing in each case because the default
  // selection includes it and none of these files gives it a value.
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRecorderLoad load = LoadText(c.Text);
    EXPECT_EQ(load.Error, "");
    EXPECT_EQ(load.Warning, c.Warning);
    EXPECT_EQ(load.Samples, c.Samples);
    EXPECT_EQ(Position, c.Samples);
    const std::map<std::string, double> values = LastValues();
    // The map sizes must match too, so a set that records more or fewer variables than expected
    // fails here.
    ASSERT_EQ(values.size(), c.Values.size());
    for (const auto& [name, want] : c.Values) {
      if (std::isnan(want))
        EXPECT_TRUE(std::isnan(values.at(name))) << name << " = " << values.at(name);
      else
        EXPECT_EQ(values.at(name), want) << name;
    }
  }
}

TEST_F(RecorderFileTest, TimesAreReadToTheMillisecondInLocalTime) {
  // The third time has no millisecond part and must read as .000. Each time is compared with the
  // same fields passed through mktime as local time.
  LoadText(kHeader + kColumns + kRpm + "\r\nRECBLOCK\r\n2026-03-29 01:59:59.999;0.000;1\r\n" +
           "2026-12-31 23:59:59.001;0.000;1\r\n2026-12-31 23:59:59;0.000;1\r\n");
  const auto& samples = Loaded.Sets().at(0)->Blocks().at(0)->Samples();
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(Ms(samples[0].When), Ms(LocalTime(2026, 3, 29, 1, 59, 59, 999)));
  EXPECT_EQ(Ms(samples[1].When), Ms(LocalTime(2026, 12, 31, 23, 59, 59, 1)));
  EXPECT_EQ(Ms(samples[2].When), Ms(LocalTime(2026, 12, 31, 23, 59, 59, 0)));
}

TEST_F(RecorderFileTest, TwelveUnknownNamesListTenAndCountTheRest) {
  std::string columns = kColumns;
  // Twelve unknown columns, X1 to X12, come before the known Rpm. The warning lists the first ten,
  // one per line, and counts the rest: 12 - 10 gives (2 more...).
  for (int i = 1; i <= 12; ++i) columns += ";X" + std::to_string(i) + "|u|0|1|*";
  const TRecorderLoad load = LoadText(kHeader + columns + kRpm + "\r\n");
  EXPECT_EQ(load.Warning,
            "Invalid recorder file.\r\n\r\n * [B5] - Unrecognized names of recorder variables:"
            "\r\nX1\r\nX2\r\nX3\r\nX4\r\nX5\r\nX6\r\nX7\r\nX8\r\nX9\r\nX10\r\n(2 more...)");
  EXPECT_EQ(load.Error, "");
}

// One file that must stop the load, the reason text before the path is appended, and how many
// samples stay loaded.
struct TErrorCase {
  const char* Name;
  std::string Text;
  std::string Reason;
  std::size_t Samples;  // kept in the buffer
};

TEST_F(RecorderFileTest, AnInvalidFileStopsTheLoadAndKeepsWhatWasRead) {
  // Error texts start with this prefix, name the offending line where one applies, and end with
  // the file's path after a blank line.
  const std::string invalid = "Invalid recorder file: \r\n\r\n * ";
  const std::string a1 = invalid + "[A1] - Unrecognized file header (line 1)";
  // The separator line must be exactly DecimalSeparator followed by a quoted character. A missing
  // line, a missing pair of quotes or one trailing space all give A2.
  const std::string a2 =
      invalid + "[A2] - Invalid element in file header (DecimalSeparator) (line 2)";
  const std::string b4 = invalid + "[B4] - Missing variable name in header of variables block";
  // Two sample lines, so a file that fails after this block still keeps both samples.
  const std::string block =
      "RECBLOCK\r\n2026-12-13 14:05:01.250;0.000;850\r\n"
      "2026-12-13 14:05:01.300;0.050;851\r\n";
  const std::vector<TErrorCase> cases = {
      {"empty file", "", a1, 0},
      {"another first line", "RECDATA2\r\nDecimalSeparator;\".\"\r\n", a1, 0},
      {"no separator line", "RECDATA\r\n", a2, 0},
      {"separator not quoted", "RECDATA\r\nDecimalSeparator;.\r\n", a2, 0},
      {"separator line too long", "RECDATA\r\nDecimalSeparator;\".\" \r\n", a2, 0},
      {"a block before any header", kHeader + block,
       invalid + "[B3] - Missing header of variables block (line 3)", 0},
      {"an empty column after samples",
       kHeader + kColumns + kRpm + "\r\n" + block + kColumns + ";;" + kRpm.substr(1) + "\r\n" +
           block,
       b4 + " (line 7)", 2},
      {"a column without a name", kHeader + kColumns + ";|bar|0|1|*\r\n", b4 + " (line 3)", 0},
  };
  for (const TErrorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path path = Write(c.Text);
    const TRecorderLoad load = Load(path);
    // The reason, a blank line and the path make up the whole error. Position and DataCount must
    // both agree with the samples kept.
    EXPECT_EQ(load.Error, c.Reason + "\r\n\r\n" + path.string());
    EXPECT_EQ(load.Samples, c.Samples);
    EXPECT_EQ(Position, c.Samples);
    EXPECT_EQ(Loaded.DataCount(), c.Samples);
  }
  // A missing file is an error too, not an empty recording; a folder or a
  // named pipe at the path is refused at once, not waited on for a writer.
  ASSERT_EQ(::mkfifo((Folder / "pipe.rec").c_str(), 0600), 0);
  // Folder itself stands for a directory at the path. Each attempt must fail with the path and a
  // reason, and leave Loaded without sets.
  for (const fs::path& path : {Folder / "none.rec", Folder / "pipe.rec", Folder}) {
    SCOPED_TRACE(path);
    const std::string error = Load(path).Error;
    EXPECT_TRUE(error.starts_with(path.string() + " cannot be read: ")) << error;
    EXPECT_TRUE(Loaded.Sets().empty());
  }
}

TEST_F(RecorderFileTest, ASaveThatFailsNamesTheFileAndLeavesNoTemporaryFile) {
  TRecorderBuffer buffer;
  AddSample(AddSet(buffer, {&Rpm}).AddBlock(0), LocalTime(2026, 12, 13, 14, 5, 1, 0), {850});

  SCOPED_TRACE("a folder that does not exist");
  // The parent folder is missing, so the save must throw ERecorderError rather than create it.
  EXPECT_THROW(SaveRecorderFile(Folder / "missing" / "out.rec", buffer, {}, '.'), ERecorderError);

  SCOPED_TRACE("the name of a folder");
  // taken is a folder with content. Saving over it must fail, name the path in the error, and
  // leave inside in place.
  fs::create_directories(Folder / "taken" / "inside");
  try {
    SaveRecorderFile(Folder / "taken", buffer, {}, '.');
    ADD_FAILURE() << "saved over a folder";
  } catch (const ERecorderError& error) {
    EXPECT_NE(std::string(error.what()).find((Folder / "taken").string()), std::string::npos)
        << error.what();
  }
  EXPECT_TRUE(fs::is_directory(Folder / "taken" / "inside"));

  // After both failures Folder holds only taken, so neither save left a temporary file.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Folder))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"taken"}));
}

TEST_F(RecorderFileTest, ASaveRemovesTheLeftoversOfAKilledSaveOfTheSameFile) {
  // A process that has ended: its leftover is stale.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  // waitpid has reaped the child, so its pid names a process that has ended. getppid names the
  // process that started this test, which is still running, so alive names a living one.
  const std::string dead = "out.rec.tmp-" + std::to_string(ended);
  const std::string alive = "out.rec.tmp-" + std::to_string(::getppid());
  // Four leftovers: the ended process's for out.rec, a living process's, one whose suffix is not a
  // number, and the ended process's for another file. The save may remove only the first.
  for (const std::string& name :
       {dead, alive, std::string("out.rec.tmp-12ab"), "other.rec.tmp-" + std::to_string(ended)})
    Write("half a recording", name);
  TRecorderBuffer buffer;
  AddSample(AddSet(buffer, {&Rpm}).AddBlock(0), LocalTime(2026, 12, 13, 14, 5, 1, 0), {850});
  SaveRecorderFile(Folder / "out.rec", buffer, {}, '.');

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Folder))
    left.push_back(entry.path().filename().string());
  std::vector<std::string> kept{"other.rec.tmp-" + std::to_string(ended), "out.rec", alive,
                                "out.rec.tmp-12ab"};
  std::sort(left.begin(), left.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(left, kept);
}

TEST_F(RecorderFileTest, ASaveIntoAReadOnlyFolderLeavesTheOldFile) {
  TRecorderBuffer buffer;
  AddSample(AddSet(buffer, {&Rpm}).AddBlock(0), LocalTime(2026, 12, 13, 14, 5, 1, 0), {850});
  const fs::path old = Write("old contents", "old.rec");
  // Folder becomes readable and searchable but not writable, so no new entry can be made beside
  // old.rec.
  fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(Folder.c_str(), W_OK) == 0)  // root writes anyway
    GTEST_SKIP() << "this user writes into read-only folders";
  EXPECT_THROW(SaveRecorderFile(old, buffer, {}, '.'), ERecorderError);
  EXPECT_EQ(ReadText(old), "old contents");
  // With write rights back, a single entry in Folder shows that the failed save left nothing
  // beside old.rec.
  fs::permissions(Folder, fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
}

TEST_F(RecorderFileTest, ATimeOutsideTheCalendarOrTheYearsOfARecordingIsUnreadable) {
  struct TCase {
    const char* Time;
    std::vector<int> Read;  // year, month, day, hour, minute, second, ms; empty: unreadable
  };
  // The readable cases sit just inside the limits that the unreadable ones cross. A leap day is
  // read only in a leap year, and a sign in the year or a negative millisecond field is refused.
  const std::vector<TCase> cases = {
      {"3026-06-01 12:00:00.000", {}},  // beyond what the time type holds
      {"2200-01-01 00:00:00.000", {}},
      {"1969-12-31 12:00:00.000", {}},
      {"0000-01-01 00:00:00.000", {}},
      {"2026-02-29 12:00:00.000", {}},  // days that do not exist
      {"2026-04-31 12:00:00.000", {}},
      {"2026-12-13 24:00:00.000", {}},
      {"+026-12-13 12:00:00.000", {}},
      {"2026-12-13 12:00:00.-01", {}},
      {"2028-02-29 12:00:00.000", {2028, 2, 29, 12, 0, 0, 0}},
      {"2199-12-31 23:59:59.999", {2199, 12, 31, 23, 59, 59, 999}},
      {"1970-01-02 00:00:00.000", {1970, 1, 2, 0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Time);
    const TRecorderLoad load =
        LoadText(kHeader + kColumns + kRpm + "\r\nRECBLOCK\r\n2026-12-13 14:05:01.250;0.000;1\r\n" +
                 c.Time + ";0.000;2\r\n");
    const auto& samples = Loaded.Sets().at(0)->Blocks().at(0)->Samples();
    ASSERT_EQ(samples.size(), 2u);
    if (c.Read.empty()) {
      EXPECT_EQ(Ms(samples[1].When), Ms(samples[0].When));  // the time before stays
      EXPECT_EQ(load.Warning,
                "Invalid recorder file.\r\n\r\n * Lines with missing or unreadable values: 6");
    } else {
      const std::vector<int>& t = c.Read;
      EXPECT_EQ(Ms(samples[1].When), Ms(LocalTime(t[0], t[1], t[2], t[3], t[4], t[5], t[6])));
      EXPECT_EQ(load.Warning, "");
    }
    EXPECT_EQ(LastValues().at("Rpm"), 2);
  }
}

struct TTextCase {
  const char* Name;
  std::string Written;
  std::string Read;
};

// Names and units from older programs' code pages, or damaged ones.
const std::vector<TTextCase> kHeaderTexts = {
    {"Windows-1252", "Temp\xB0\x80", "Temp\u00B0\u20AC"},
    {"UTF-8 as it is", "Temp\xC2\xB0", "Temp\u00B0"},
    {"a broken UTF-8 sequence makes the text Windows-1252", "Ab\xC3\x28\xC2\xB0",
     "Ab\u00C3(\u00C2\u00B0"},
    {"an overlong UTF-8 form", "A\xC0\xAF", "A\u00C0\u00AF"},
    {"control characters", "A\x1B[2J\x7F", "A\uFFFD[2J\uFFFD"},
    {"a NUL byte", std::string("A\0B", 3), "A\uFFFDB"},
    {"a byte Windows-1252 leaves undefined", "A\x81", "A\uFFFD"},
};

TEST_F(RecorderFileTest, NamesAndUnitsInAnOlderCodePageOrDamagedAreReadAsUtf8) {
  TVariableList standIns;
  std::vector<std::string> made;
  const TRecorderStandIn standIn = [&](const std::string& Name, const std::string& Unit) {
    made.push_back(Name + "|" + Unit);
    return TDoubleVariable::CreateLocal(&standIns, ":" + Name, Unit, 8);
  };
  for (const TTextCase& c : kHeaderTexts) {
    SCOPED_TRACE(c.Name);
    const fs::path path = Write(kHeader + kColumns + ";" + c.Written + "|" + c.Written +
                                "|0|1|*\r\nRECBLOCK\r\n2026-12-13 14:05:01.250;0.000;7\r\n");
    // Without the catalogue: the stand-in gets the name and unit as UTF-8.
    made.clear();
    ASSERT_EQ(ReadRecorderFile(path, Loaded, standIn, Order, Position).Error, "");
    EXPECT_EQ(made, std::vector<std::string>{c.Read + "|" + c.Read});
    EXPECT_EQ(LastValues(), (std::map<std::string, double>{{c.Read, 7}}));
    // With it: the warning names the unknown variable in UTF-8.
    EXPECT_EQ(Load(path).Warning,
              "Invalid recorder file.\r\n\r\n * [B5] - Unrecognized name of recorder variable: " +
                  c.Read);
  }
  // A catalogue variable whose name is not ASCII is found by the name an
  // older program wrote in its code page.
  Catalogue.Add(TDoubleVariable::Create(&Vars, "Temp\u00B0", "", 1), 0, 1, 0, true, true, false);
  const TRecorderLoad load = LoadText(kHeader + kColumns +
                                      ";Temp\xB0||0|1|*\r\nRECBLOCK\r\n"
                                      "2026-12-13 14:05:01.250;0.000;7\r\n");
  EXPECT_EQ(load.Warning, "");
  EXPECT_EQ(LastValues().at("Temp\u00B0"), 7);
}

TEST_F(RecorderFileTest, WithoutACatalogueEachNameTheFileWritesIsAVariableOfItsOwn) {
  TVariableList standIns;
  std::vector<std::string> made;
  const TRecorderStandIn standIn = [&](const std::string& Name, const std::string& Unit) {
    made.push_back(Name + "|" + Unit);
    return TDoubleVariable::CreateLocal(&standIns, ":" + Name, Unit, 8);
  };
  const fs::path path =
      Write(kHeader + kColumns +
            ";A:Rpm|r/min|0|1|*;B:Rpm|1/s|0|1|2;Rpm|r/min|0|1|*\r\n"
            "RECBLOCK\r\n2026-12-13 14:05:01.250;0.000;1;2;3\r\n" +
            kColumns + kRpm + kPcol + "\r\nRECBLOCK\r\n2026-12-13 14:05:02.250;1.000;4;5\r\n");
  const TRecorderLoad load = ReadRecorderFile(path, Loaded, standIn, Order, Position);
  EXPECT_EQ(load.Error, "");
  EXPECT_EQ(load.Warning, "");
  // Names that share what follows a colon stay apart; a name met again is
  // the same variable.
  EXPECT_EQ(made, (std::vector<std::string>{"A:Rpm|r/min", "B:Rpm|1/s", "Rpm|r/min", "Pcol|bar"}));
  ASSERT_EQ(Loaded.Sets().size(), 2u);
  EXPECT_EQ(Names(Loaded.Sets()[0]->RecList()),
            (std::vector<std::string>{"A:Rpm", "B:Rpm", "Rpm"}));
  EXPECT_EQ(Names(Loaded.Sets()[1]->RecList()), (std::vector<std::string>{"Rpm", "Pcol"}));
  // Values follow the file's column order within each set.
  EXPECT_EQ(Loaded.Sets()[0]->Blocks()[0]->Samples()[0].Values, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(LastValues(), (std::map<std::string, double>{{"Rpm", 4}, {"Pcol", 5}}));
  TChannelOrder order;
  order[1] = "B:Rpm";
  // Channel 2 in the file is index 1 in Order, the same shift by one as in the header test.
  EXPECT_EQ(Order, order);
}

TEST_F(RecorderFileTest, ASampleHoldsValuesOnlyUpToTheLastOneItsLineGave) {
  // Short lines under a wide header: a place for every variable on every
  // line would take hundreds of times the file's size.
  std::string text = kHeader + kColumns;
  for (int i = 0; i < 2000; ++i) text += ";V" + std::to_string(i) + "|u|0|1|*";
  text += "\r\nRECBLOCK\r\n";
  const std::string time = "2026-12-13 14:05:01.250;0.000";
  for (int i = 0; i < 300; ++i) text += time + ";1\r\n" + time + ";;;;4\r\n" + time + "\r\nx\r\n";
  TVariableList standIns;
  const TRecorderStandIn standIn = [&](const std::string& Name, const std::string& Unit) {
    return TDoubleVariable::CreateLocal(&standIns, Name, Unit, 8);
  };
  const fs::path path = Write(text);
  ASSERT_EQ(ReadRecorderFile(path, Loaded, standIn, Order, Position).Error, "");
  const TRecorderBlock& block = *Loaded.LastBlock();
  // Every line makes a sample, so 300 groups of four give 1200 samples, and the vector keeps no
  // spare room beyond them.
  ASSERT_EQ(block.Count(), 1200u);
  EXPECT_EQ(block.Samples().capacity(), block.Count());
  std::size_t places = 0;
  for (std::size_t i = 0; i < block.Count(); ++i) {
    const TRecDataArray& sample = block.Samples()[i];
    EXPECT_EQ(sample.Values.size(), (std::vector<std::size_t>{1, 4, 0, 0})[i % 4]) << i;
    places += sample.Values.capacity();
  }
  // Places are counted by capacity, so even a spare slot would count: 300 groups times 1 + 4 + 0 +
  // 0 places gives 1500.
  EXPECT_EQ(places, 300u * 5);
  EXPECT_EQ(block.Samples()[1].Value(3), 4);
  // An empty cell inside the line and a place past its end both read as missing.
  EXPECT_TRUE(std::isnan(block.Samples()[1].Value(0)));
  EXPECT_TRUE(std::isnan(block.Samples()[1].Value(1999)));

  // So with a catalogue: the value of Rpm, the second entry of the default
  // selection, makes a sample of two places.
  LoadText(kHeader + kColumns + kPcol + kRpm + "\r\nRECBLOCK\r\n" + time + ";;850\r\n");
  EXPECT_EQ(Loaded.LastBlock()->Samples().at(0).Values.size(), 2u);
  EXPECT_EQ(LastValues().at("Rpm"), 850);
}

TEST_F(RecorderFileTest, AHeaderOfSixtyThousandColumnsIsReadWhole) {
  constexpr int kColumnsWide = 60000;
  std::string text = kHeader + kColumns;
  for (int i = 0; i < kColumnsWide; ++i) text += ";V" + std::to_string(i) + "|u|0|1|*";
  // After 0.000 come 60001 semicolons. One ends the RecordingTime cell and 60000 leave the V
  // columns empty, so 850 lands in Rpm's column.
  text += kRpm + "\r\nRECBLOCK\r\n2026-12-13 14:05:01.250;0.000" +
          std::string(kColumnsWide + 1, ';') + "850\r\n";
  const fs::path path = Write(text);

  // With the catalogue: sixty thousand unknown names, each listed once.
  const TRecorderLoad load = Load(path);
  // Ten names are listed, so the count reads 60000 - 10 = 59990.
  EXPECT_TRUE(load.Warning.ends_with("\r\nV9\r\n(59990 more...)")) << load.Warning.substr(0, 200);
  EXPECT_EQ(LastValues().at("Rpm"), 850);

  // Without: a variable for each.
  TVariableList standIns;
  const TRecorderStandIn standIn = [&](const std::string& Name, const std::string& Unit) {
    return TDoubleVariable::CreateLocal(&standIns, Name, Unit, 8);
  };
  ASSERT_EQ(ReadRecorderFile(path, Loaded, standIn, Order, Position).Error, "");
  EXPECT_EQ(Loaded.Sets().at(0)->RecList().Count(), kColumnsWide + 1u);
  EXPECT_EQ(LastValues().at("Rpm"), 850);
}

TEST_F(RecorderFileTest, TheTargetIsCheckedBeforeAnythingIsRecorded) {
  // taken is a folder and plain is a file, so a path below plain has no folder to go in.
  fs::create_directories(Folder / "taken");
  std::ofstream(Folder / "plain") << "x";
  // A new file in an existing, writable folder passes.
  EXPECT_NO_THROW(CheckRecorderFileTarget(Folder / "new.rec"));
  for (const fs::path& path :
       {Folder / "missing" / "out.rec", Folder / "taken", Folder / "plain" / "out.rec"}) {
    SCOPED_TRACE(path);
    try {
      CheckRecorderFileTarget(path);
      ADD_FAILURE() << "accepted";
    } catch (const ERecorderError& error) {
      // Each refusal throws ERecorderError, naming the path after a fixed prefix.
      EXPECT_TRUE(std::string(error.what())
                      .starts_with("Cannot write the recorder file " + path.string() + ": "))
          << error.what();
    }
  }
  // The check leaves nothing behind.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Folder))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"plain", "taken"}));

  // A folder without write rights must make even a new file's path fail.
  fs::permissions(Folder, fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(Folder.c_str(), W_OK) == 0)  // root writes anyway
    GTEST_SKIP() << "this user writes into read-only folders";
  EXPECT_THROW(CheckRecorderFileTarget(Folder / "new.rec"), ERecorderError);
}

}  // namespace
}  // namespace trel
