// The recorder's samples as CSV: the header with units and quoting, one row
// per sample over every set and block, empty cells for a variable the set
// does not record or a missing value, a chosen list of columns and the
// names among them that nothing records.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "model/DoubleVariable.h"
#include "model/OrdinalVariable.h"
#include "model/VariableList.h"
#include "recorder/RecorderCsv.h"

namespace trel {
namespace {

// Builds a local wall-clock time on one fixed day. A tm_isdst of -1 lets mktime decide whether
// daylight saving applies. The milliseconds are added afterwards because time_t holds whole
// seconds.
TRecTime LocalTime(int Hour, int Minute, int Second, int Ms) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 13;
  tm.tm_hour = Hour;
  tm.tm_min = Minute;
  tm.tm_sec = Second;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(Ms);
}

class RecorderCsvTest : public ::testing::Test {
 protected:
  RecorderCsvTest()
      : Rpm(*TWordVariable::Create(&Vars, "Rpm", "r/min")),
        Pcol(*TDoubleVariable::Create(&Vars, "Pcol", "bar", 2)),
        Odd(*TDoubleVariable::Create(&Vars, "Odd, \"quoted\"", "", 2)) {
    // Two sets with different variables; the first has two blocks.
    TRecorderSet& first = AddSet({&Rpm, &Pcol});
    // 0.1 + 0.2 is not exactly 0.3 as a double, so the expected cell is 0.30000000000000004, not a
    // rounded value.
    Add(first.AddBlock(0), LocalTime(14, 5, 1, 250), {850, 0.1 + 0.2});
    // A kRecMissing value comes out as an empty cell. This row therefore ends in two empty cells:
    // one for Pcol, and one for Odd, which this set does not record.
    Add(first.AddBlock(1), LocalTime(14, 5, 2, 0), {900, kRecMissing});
    TRecorderSet& second = AddSet({&Odd, &Rpm});
    // This set lists Odd before Rpm, but columns keep the order in which names were first seen. So
    // 1000 lands under Rpm, and -1.5e-7 is written as -0.00000015.
    Add(second.AddBlock(2), LocalTime(14, 6, 0, 5), {-1.5e-7, 1000});
  }

  TRecorderSet& AddSet(const std::vector<TVariable*>& Variables) {
    TRecorderSet& set = Buffer.AddSet(false);
    for (TVariable* variable : Variables) set.RecList().Add(variable, 0, 1, 0, true, true, false);
    return set;
  }
  static void Add(TRecorderBlock& Block, TRecTime When, const std::vector<double>& Values) {
    TRecDataArray& sample = Block.Append();
    sample.When = When;
    sample.Values = Values;
  }

  TVariableList Vars;
  TWordVariable& Rpm;
  TDoubleVariable& Pcol;
  TDoubleVariable& Odd;
  TRecorderBuffer Buffer;
};

TEST_F(RecorderCsvTest, EveryVariableOfEverySetInTheOrderFirstSeen) {
  // Odd has an empty unit, so no parenthesised unit follows it. Its name holds a comma and quotes,
  // so it is quoted with the inner quotes doubled. Every row ends in CRLF.
  EXPECT_EQ(RecorderCsv(Buffer, {}),
            "Time,Rpm (r/min),Pcol (bar),\"Odd, \"\"quoted\"\"\"\r\n"
            "2026-12-13T14:05:01.250,850,0.30000000000000004,\r\n"
            "2026-12-13T14:05:02.000,900,,\r\n"
            "2026-12-13T14:06:00.005,1000,,-0.00000015\r\n");
}

TEST_F(RecorderCsvTest, ChosenColumnsAndTheNamesNothingRecords) {
  const std::vector<std::string> columns = {"Pcol", "Boost", "Rpm"};
  EXPECT_EQ(RecorderCsv(Buffer, columns),
            "Time,Pcol (bar),Boost,Rpm (r/min)\r\n"
            "2026-12-13T14:05:01.250,0.30000000000000004,,850\r\n"
            "2026-12-13T14:05:02.000,,,900\r\n"
            "2026-12-13T14:06:00.005,,,1000\r\n");
  // Only names that no set records are unknown. An empty column list selects every recorded
  // variable, so nothing can be unknown.
  EXPECT_EQ(UnknownColumns(Buffer, columns), std::vector<std::string>{"Boost"});
  EXPECT_TRUE(UnknownColumns(Buffer, {}).empty());

  TRecorderBuffer empty;
  EXPECT_EQ(RecorderCsv(empty, {}), "Time\r\n");
}

TEST_F(RecorderCsvTest, ValuesAreTheShortestTextThatReadsBackInPlainNotation) {
  const std::vector<std::pair<double, std::string>> cases = {
      {12.5, "12.5"},
      {-0.5, "-0.5"},
      {0.0001, "0.0001"},
      {100000, "100000"},
      {-0.0, "0"},
      {1e20, "100000000000000000000"},
      {2.0 / 3, "0.6666666666666666"},
      {1234.0625, "1234.0625"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-7.25e-6, "-0.00000725"},
  };
  TRecorderBuffer buffer;
  TRecorderSet& set = buffer.AddSet(false);
  set.RecList().Add(&Pcol, 0, 1, 0, true, true, false);
  TRecorderBlock& block = set.AddBlock(0);
  for (const auto& c : cases) Add(block, LocalTime(14, 5, 1, 0), {c.first});

  const std::string csv = RecorderCsv(buffer, {});
  // Skips the header row; each following row holds one case, in the order the samples were
  // appended.
  std::size_t pos = csv.find("\r\n") + 2;
  for (const auto& [value, text] : cases) {
    const std::size_t end = csv.find("\r\n", pos);
    const std::string row = csv.substr(pos, end - pos);
    pos = end + 2;
    // Only the text after the first comma, the Pcol cell, is compared. -0.0 must print as 0, and
    // 1e20 with all its digits rather than in exponent form.
    EXPECT_EQ(row.substr(row.find(',') + 1), text) << value;
  }
}

}  // namespace
}  // namespace trel
