/*
 * Tests the natural ordering of update file names and the list that gathers update files from a
 * folder and from hand-picked paths. The fixture writes files into a temporary folder and gives
 * the list an off-line checker, so reloads and refreshes decode files exactly as a single check
 * does. A reload scans one folder by a pattern and keeps the valid files, newest name first.
 * RefreshFileInfo then re-examines what is already listed, and AddExtraFile puts hand-picked files
 * above the found ones in Rows().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../app/TempDir.h"
#include "devices/bootloader/UpdateFileList.h"

namespace trel {
namespace {

using test::TTempDir;

// A well-formed gas ECU file with one block of image and the given release
// letter; Broken spoils its checksum.
std::string UpdateFileBytes(char Release, bool Broken = false) {
  // The 36 bytes are one block of image; the info section adds 31: 8 header bytes, 20 date
  // characters and a zero byte make 29, then the checksum and the size byte.
  std::string file(36, '\x5A');
  std::string info = {'#', '#', '#', 99, 7, 0x40, Release, 3};
  info += "14:03:12 Oct 28 2020";
  info += '\0';
  unsigned char sum = 0;
  // The checksum is the byte sum, modulo 256, of everything after "###" up to and including the
  // zero byte.
  for (std::size_t i = 3; i < info.size(); ++i) sum = static_cast<unsigned char>(sum + info[i]);
  info += static_cast<char>(Broken ? sum + 1 : sum);
  // Size byte: 36 image bytes plus 31 info bytes gives 67.
  info += static_cast<char>(67);
  return file + info;
}

// Reduces a comparison result to -1, 0 or 1, so only its direction is tested.
int Sign(int Order) { return Order < 0 ? -1 : (Order > 0 ? 1 : 0); }

TEST(UpdateFileNames, NaturalOrder) {
  struct TCase {
    const char* A;
    const char* B;
    int Order;
  };
  const TCase cases[] = {
      {"fw10.up4", "fw9.up4", 1},
      {"fw2b.up4", "fw10a.up4", -1},
      {"FW2.up4", "fw10.up4", -1},  // case does not count
      {"a", "ab", -1},
      {"x1y2", "x1y10", -1},
      {"v99999999999999999999999", "v100000000000000000000000", -1},  // no overflow
      {"v007", "v7", -1},  // same number: still one order
      {"ABC", "abc", -1},  // same letters: still one order
      {"same", "same", 0},
  };
  for (const TCase& c : cases) {
    // Each pair is checked both ways, so the order must be antisymmetric, and equal names must
    // give 0 either way.
    EXPECT_EQ(Sign(CompareNatural(c.A, c.B)), c.Order) << c.A << " vs " << c.B;
    EXPECT_EQ(Sign(CompareNatural(c.B, c.A)), -c.Order) << c.B << " vs " << c.A;
  }
}

class UpdateFileListTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& Name, const std::string& Bytes) {
    test::WriteText(Dir / Name, Bytes);
    return (Dir / Name).string();
  }
  std::vector<std::string> Names(const std::vector<TUpdateFile>& Files) {
    std::vector<std::string> names;
    for (const TUpdateFile& file : Files) names.push_back(file.Name());
    return names;
  }
  std::vector<std::string> Information() {
    std::vector<std::string> lines;
    for (const TUpdateFileRow& row : List.Rows()) lines.push_back(row.Information);
    return lines;
  }
  // Checks with a refresh so the record holds its decode before AddExtraFile gets it; the error
  // text is dropped.
  TUpdateFile Checked(const std::string& Path) {
    TUpdateFile file(Path);
    std::string error;
    Check(file, error, true);
    return file;
  }

  TTempDir Dir;
  // Off-line context: the bootloader number in a file is not compared with a connected one.
  TUpdateFileCheck Checker{TUpdateFileContext{true, 0, 0}};
  // Declared after Checker and before List because members are initialised in declaration order,
  // and List is built from this checker.
  TUpdateFileChecker Check = [this](TUpdateFile& File, std::string& Error, bool Refresh) {
    return Checker.Check(File, Error, Refresh);
  };
  TUpdateFileList List{Check};
};

TEST_F(UpdateFileListTest, ReloadKeepsTheValidFilesNewestNameFirst) {
  Put("fw9.up4", UpdateFileBytes('J'));
  Put("fw10.up4", UpdateFileBytes('K'));
  Put("FW2.UP4", UpdateFileBytes('A'));
  Put("fw11.up4", UpdateFileBytes('L', true));  // invalid: dropped
  Put("fw12.us4", UpdateFileBytes('M'));        // another device's pattern
  Put("fw13.up4.bak", UpdateFileBytes('N'));
  std::filesystem::create_directory(Dir / "fw14.up4");

  // FW2.UP4 matches despite its case; the .us4 and .up4.bak files, the folder and the broken file
  // are left out. The rest come out in descending natural order, fw10 above fw9.
  List.ReloadFileInfo(Dir.Path().string(), "*.up4");
  EXPECT_EQ(Names(List.UpdateFiles()),
            (std::vector<std::string>{"fw10.up4", "fw9.up4", "FW2.UP4"}));
  const std::vector<TUpdateFileRow> rows = List.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Family, "Trel");
  EXPECT_EQ(rows[0].ReleaseDate, "2020-10-28 14:03:12");
  EXPECT_EQ(rows[0].Firmware, "4.0K r3");
  EXPECT_EQ(rows[0].Information, "Bootloader: 7");
  // A row points at the record stored in UpdateFiles().
  EXPECT_EQ(rows[0].File, &List.UpdateFiles()[0]);
}

TEST_F(UpdateFileListTest, ReloadOfAMissingFolderGivesAnEmptyList) {
  List.AddExtraFile(Checked(Put("extra.up4", UpdateFileBytes('K'))));
  List.ReloadFileInfo((Dir / "none").string(), "*.up4");
  EXPECT_TRUE(List.UpdateFiles().empty());
  EXPECT_TRUE(List.ExtraFiles().empty());  // the reload empties both lists
  EXPECT_TRUE(List.Rows().empty());
}

TEST_F(UpdateFileListTest, RefreshNoticesOnlyFilesThatDisappear) {
  const std::string nine = Put("fw9.up4", UpdateFileBytes('J'));
  const std::string ten = Put("fw10.up4", UpdateFileBytes('K'));
  List.ReloadFileInfo(Dir.Path().string(), "*.up4");
  ASSERT_EQ(List.Rows().size(), 2u);

  std::filesystem::remove(nine);
  Put("fw10.up4", UpdateFileBytes('K', true));  // spoiled, but not read again
  // Without a check, the rows stay as they were even though fw9.up4 is gone.
  List.RefreshFileInfo(false);
  EXPECT_EQ(List.Rows().size(), 2u);  // nothing checked
  // With a check, the vanished file loses its row, while fw10.up4 keeps its earlier decode and
  // stays valid.
  List.RefreshFileInfo(true);
  ASSERT_EQ(List.Rows().size(), 1u);
  EXPECT_EQ(List.Rows()[0].File->FullPath, ten);
  EXPECT_TRUE(List.Rows()[0].File->Valid);
  EXPECT_EQ(List.UpdateFiles().size(), 2u);  // the vanished one stays listed, without a row

  Put("fw9.up4", UpdateFileBytes('J'));  // back: read as new
  List.RefreshFileInfo(true);
  EXPECT_EQ(List.Rows().size(), 2u);
}

TEST_F(UpdateFileListTest, HandPickedFilesGoFirstAndReplaceTheirOwnEntry) {
  Put("fw9.up4", UpdateFileBytes('J'));
  List.ReloadFileInfo(Dir.Path().string(), "*.up4");
  const std::string a = Put("a.bin", UpdateFileBytes('A'));
  const std::string b = Put("b.bin", UpdateFileBytes('B'));

  // AddExtraFile returns the index the file took among the hand-picked ones; a new path goes to
  // index 0.
  EXPECT_EQ(List.AddExtraFile(Checked(a)), 0u);
  EXPECT_EQ(List.AddExtraFile(Checked(b)), 0u);  // inserted at the top
  EXPECT_EQ(Names(List.ExtraFiles()), (std::vector<std::string>{"b.bin", "a.bin"}));

  Put("a.bin", UpdateFileBytes('C'));
  EXPECT_EQ(List.AddExtraFile(Checked(a)), 1u);  // same path: replaced where it stood
  EXPECT_EQ(Names(List.ExtraFiles()), (std::vector<std::string>{"b.bin", "a.bin"}));
  EXPECT_EQ(List.ExtraFiles()[1].Firmware, "4.0C r3");

  // Hand-picked rows come first and their Information starts with "* "; the found fw9.up4 row
  // follows unmarked.
  EXPECT_EQ(Information(),
            (std::vector<std::string>{"* Bootloader: 7", "* Bootloader: 7", "Bootloader: 7"}));

  std::filesystem::remove(b);
  List.RefreshFileInfo(true);
  // A hand-picked file keeps its row when it vanishes; a found one does not.
  EXPECT_EQ(Information(),
            (std::vector<std::string>{"*  file not found!", "* Bootloader: 7", "Bootloader: 7"}));
}

TEST_F(UpdateFileListTest, InvalidHandPickedFileIsMarked) {
  TUpdateFileList strict{[](TUpdateFile& File, std::string& Error, bool Refresh) {
    return TUpdateFileCheck({true, 0, 5}).Check(File, Error, Refresh);
  }};
  TUpdateFile old(Put("old.up4", UpdateFileBytes('A')));
  std::string error;
  EXPECT_FALSE(TUpdateFileCheck({true, 0, 5}).Check(old, error, true));  // below 4.0E r3
  // A record that failed its check is still taken as a hand-picked file and gets a row, which
  // shows the firmware it decoded.
  strict.AddExtraFile(old);
  ASSERT_EQ(strict.Rows().size(), 1u);
  EXPECT_EQ(strict.Rows()[0].Information, "*  invalid file!");
  EXPECT_EQ(strict.Rows()[0].Firmware, "4.0A r3");
}

}  // namespace
}  // namespace trel
