// The journal of outputs switched for a workshop test: notes kept per ECU,
// the first rest state kept, settled notes gone, and a file that cannot be
// understood set aside instead of stopping anything.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/core/AppFolders.h"
#include "app/procedures/OutputJournal.h"

namespace trel {
namespace {

using test::ReadText;
using test::TTempDir;
using test::WriteText;

std::vector<std::string> FilesIn(const std::filesystem::path& Dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputJournal, KeepsTheNotesOfEachEcuApartAndDropsSettledOnes) {
  TTempDir tmp;
  TAppFolderRoots roots;
  roots.StateDir = tmp / "state";  // made on the first note
  TOutputJournal journal = TOutputJournal::InStateDir(roots);
  ASSERT_TRUE(journal.Note("34567010319", TOutputKind::Valve, 0));
  ASSERT_TRUE(journal.Note("34567010319", TOutputKind::Emulators, 0xFB));
  ASSERT_TRUE(journal.Note("11111020001", TOutputKind::Valve, 1));
  // A second note of a switched output keeps the state before the first.
  ASSERT_TRUE(journal.Note("34567010319", TOutputKind::Valve, 1));

  // Another object on the same file (the other program) sees the same.
  TOutputJournal other(tmp / "state" / TOutputJournal::kFileName);
  const std::vector<TOutputEntry> first = other.Entries("34567010319");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].Kind, TOutputKind::Valve);
  EXPECT_EQ(first[0].Rest, 0);
  EXPECT_FALSE(first[0].Since.empty());
  EXPECT_EQ(first[1].Kind, TOutputKind::Emulators);
  EXPECT_EQ(first[1].Rest, 0xFB);
  ASSERT_EQ(other.Entries("11111020001").size(), 1u);
  EXPECT_EQ(other.Entries("11111020001")[0].Rest, 1);
  EXPECT_TRUE(other.Entries("99999").empty());

  ASSERT_TRUE(other.Settle("34567010319", TOutputKind::Valve));
  ASSERT_TRUE(other.Settle("34567010319", TOutputKind::InjectorsTest));  // none: nothing to do
  ASSERT_EQ(journal.Entries("34567010319").size(), 1u);
  EXPECT_EQ(journal.Entries("34567010319")[0].Kind, TOutputKind::Emulators);
  EXPECT_EQ(journal.Entries("11111020001").size(), 1u) << "the other ECU's note stays";

  ASSERT_TRUE(journal.Settle("34567010319", TOutputKind::Emulators));
  ASSERT_TRUE(journal.Settle("11111020001", TOutputKind::Valve));
  EXPECT_FALSE(std::filesystem::exists(journal.File())) << "no notes, no file";
  EXPECT_EQ(journal.Problem(), "");
}

TEST(OutputJournal, ADamagedFileIsSetAsideAndCountsAsEmpty) {
  const std::string good = "34567010319\tvalve\t0\t2026-12-13 12:00:00\n";
  const char* damaged[] = {
      "34567010319\tvalve\t0\n",                         // a field missing
      "34567010319\tshutter\t0\t2026-12-13 12:00:00\n",  // no such output
      "34567010319\tvalve\t256\t2026-12-13 12:00:00\n",  // no byte
      "34567010319\tvalve\t-1\t2026-12-13 12:00:00\n",
      "\tvalve\t0\t2026-12-13 12:00:00\n",  // no ECU
      "\x7f\x45\x4c\x46\x02\x01\x01",       // something else altogether
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    TTempDir tmp;
    const auto file = tmp / TOutputJournal::kFileName;
    WriteText(file, good + text);
    TOutputJournal journal(file);
    EXPECT_TRUE(journal.Entries("34567010319").empty());
    EXPECT_NE(journal.Problem(), "");
    const std::vector<std::string> files = FilesIn(tmp.Path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].starts_with(std::string(TOutputJournal::kFileName) + ".damaged-"));
    EXPECT_EQ(ReadText(tmp / files[0]), good + text) << "kept as it was";
    // The journal goes on with a fresh file.
    EXPECT_TRUE(journal.Note("34567010319", TOutputKind::Emulators, 0xFF));
    EXPECT_EQ(journal.Entries("34567010319").size(), 1u);
  }
}

TEST(OutputJournal, CommentsAndWindowsLineEndsAreRead) {
  TTempDir tmp;
  const auto file = tmp / TOutputJournal::kFileName;
  WriteText(file, "# notes\r\n\r\n34567010319\tinjectors-test\t0\t2026-12-13 12:00:00\r\n");
  TOutputJournal journal(file);
  const std::vector<TOutputEntry> entries = journal.Entries("34567010319");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0],
            (TOutputEntry{"34567010319", TOutputKind::InjectorsTest, 0, "2026-12-13 12:00:00"}));
  EXPECT_EQ(journal.Problem(), "");
}

TEST(OutputJournal, WithoutAFolderNothingIsKeptAndNothingFails) {
  TOutputJournal journal = TOutputJournal::InStateDir(TAppFolderRoots{});
  EXPECT_TRUE(journal.File().empty());
  EXPECT_TRUE(journal.Note("34567010319", TOutputKind::Valve, 0));
  EXPECT_TRUE(journal.Entries("34567010319").empty());
  EXPECT_TRUE(journal.Settle("34567010319", TOutputKind::Valve));
}

}  // namespace
}  // namespace trel
