/*
 * Tests how an update file record is decoded and judged. TUpdateFileCheck reads the file, finds
 * the 31-byte info section at its end and checks its size byte, header and checksum. It then
 * splits the data before that section into 36-byte blocks. A well-formed file gets a verdict from
 * the check's context, while a malformed one gets an error text and its record falls back to
 * fresh-record values. Files are made by BuildFile, which the golden test ties to a hand-typed
 * byte list, and are edited through FromEnd; further tests cover checks without refresh,
 * RecheckUpdateFile and the release date text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../app/TempDir.h"
#include "devices/bootloader/UpdateFile.h"

namespace trel {
namespace {

using TBytes = std::vector<std::uint8_t>;
using test::TTempDir;

// The info section field by field, as a build tool would write it.
struct TInfoFields {
  // Defaults match the golden file, so BuildFile(36) differs from it only in its image bytes.
  std::uint8_t Device = 99;
  std::uint8_t Bootloader = 7;
  std::uint8_t Version = 0x40;
  std::uint8_t Release = 'J';
  std::uint8_t Revision = 3;
  std::string Time = "14:03:12";
  std::string Date = "Oct 28 2020";
};

// DataSize bytes of image, then the 31-byte info section with its checksum
// and the file size byte.
TBytes BuildFile(std::size_t DataSize, const TInfoFields& F = {}) {
  TBytes file;
  for (std::size_t i = 0; i < DataSize; ++i) file.push_back(static_cast<std::uint8_t>(i * 7 + 1));
  TBytes info = {'#', '#', '#', F.Device, F.Bootloader, F.Version, F.Release, F.Revision};
  info.insert(info.end(), F.Time.begin(), F.Time.end());
  info.push_back(' ');
  info.insert(info.end(), F.Date.begin(), F.Date.end());
  // The zero byte after the date counts in the checksum, as the "checksum covers the unread byte"
  // case relies on.
  info.push_back(0);
  std::uint8_t sum = 0;
  // Sum modulo 256 of every info byte after "###": 8 + 8 + 1 + 11 + 1 = 29 bytes precede the
  // checksum.
  for (std::size_t i = 3; i < info.size(); ++i) sum = static_cast<std::uint8_t>(sum + info[i]);
  info.push_back(sum);
  // The size byte holds the whole file length modulo 256: 36 + 31 = 67, while 324 + 31 = 355 is
  // stored as 99.
  info.push_back(static_cast<std::uint8_t>((DataSize + 31) & 0xFF));
  file.insert(file.end(), info.begin(), info.end());
  return file;
}

// Takes the bytes by value, so the edit changes a copy and the caller's bytes stay as built.
TBytes Changed(TBytes Bytes, const std::function<void(TBytes&)>& Change) {
  Change(Bytes);
  return Bytes;
}

// Offsets counted from the end of the file.
std::uint8_t& FromEnd(TBytes& Bytes, std::size_t InfoOffset) {
  // InfoOffset 0 to 30 addresses the info section: 1 and 2 are the second and third '#', 4 the
  // bootloader byte, 28 the zero byte, 29 the checksum and 30 the size byte.
  return Bytes[Bytes.size() - 31 + InfoOffset];
}

void WriteBytes(const std::filesystem::path& Path, const TBytes& Bytes) {
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Bytes.data()),
             static_cast<std::streamsize>(Bytes.size()));
}

// 36 bytes of image and the info section of a gas ECU file, firmware 4.0J r3
// for bootloader 7, built Oct 28 2020 14:03:12, typed out byte by byte.
const TBytes kGoldenFile = {
    // data area: one block
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23,
    // "###", device 99, bootloader 7, version 4.0, 'J', revision 3
    0x23, 0x23, 0x23, 0x63, 0x07, 0x40, 0x4A, 0x03,
    // "14:03:12", separator
    0x31, 0x34, 0x3A, 0x30, 0x33, 0x3A, 0x31, 0x32, 0x20,
    // "Oct 28 2020", unread byte, checksum, size 67
    0x4F, 0x63, 0x74, 0x20, 0x32, 0x38, 0x20, 0x32, 0x30, 0x32, 0x30, 0x00, 0x4A, 0x43};

class UpdateFileTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& Name, const TBytes& Bytes) {
    const std::filesystem::path path = Dir / Name;
    WriteBytes(path, Bytes);
    return path.string();
  }

  TTempDir Dir;
  // Off-line context: the file's bootloader number is not compared with a connected one.
  TUpdateFileCheck OffLine{TUpdateFileContext{true, 0, 0}};
};

TEST_F(UpdateFileTest, GoldenFileDecodes) {
  TUpdateFile file(Put("golden.up4", kGoldenFile));
  std::string error;
  // A refresh makes the check read the file whatever the record held before.
  ASSERT_TRUE(OffLine.Check(file, error, true)) << error;
  EXPECT_EQ(error, "");
  EXPECT_TRUE(file.Exists);
  EXPECT_TRUE(file.Valid);
  EXPECT_EQ(file.Verdict, TUpdateFileVerdict::Suits);
  EXPECT_EQ(file.Device, 99u);
  EXPECT_EQ(file.Bootloader, 7u);
  EXPECT_EQ(file.Firmware, "4.0J r3");
  EXPECT_EQ(file.ReleaseDate, "2020-10-28 14:03:12");
  EXPECT_EQ(file.Info, "Bootloader: 7");
  EXPECT_EQ(file.Blocks, 1u);
  EXPECT_EQ(file.DataSize(), 36u);
  // On success the record keeps the whole file, info section included.
  EXPECT_EQ(file.Image(), kGoldenFile);
  // The builder of the cases below agrees with the hand-typed bytes.
  EXPECT_EQ(Changed(BuildFile(36),
                    [](TBytes& b) {
                      // BuildFile's image is i * 7 + 1; rewriting it as 0, 1, 2... must give
                      // exactly the hand-typed bytes, which vouches for the header, checksum and
                      // size byte BuildFile writes.
                      for (std::size_t i = 0; i < 36; ++i) b[i] = static_cast<std::uint8_t>(i);
                    }),
            kGoldenFile);
}

struct TFileCase {
  const char* What;
  std::string Name;
  TBytes Bytes;
  const char* Error;  // "" when well formed
  TUpdateFileVerdict Verdict;
  unsigned Device = 0;
  // These defaults are a fresh record's values, which a malformed file is expected to keep.
  const char* Firmware = "0.0";
  const char* ReleaseDate = "-";
  std::size_t Blocks = 0;
};

std::vector<TFileCase> FileCases() {
  using V = TUpdateFileVerdict;
  // The release date that the default time and date of TInfoFields decode to.
  const char* ok = "2020-10-28 14:03:12";
  TBytes fakeTail = BuildFile(36, {.Device = 98, .Version = 0x21});
  TBytes realFile = BuildFile(36 + 36, {.Version = 0x45, .Release = 'A', .Revision = 9});
  // fakeTail is a whole 67-byte file of another device. Copied to offset 72 - 67 = 5 of a 103-byte
  // file, it ends just where the real info section starts, so the image ends in a well-formed info
  // section and only the real one at the file's end may be decoded.
  std::copy(fakeTail.begin(), fakeTail.end(), realFile.begin() + 72 - 67);
  return {
      {"smallest valid", "a.up4", BuildFile(36), "", V::Suits, 99, "4.0J r3", ok, 1},
      {"size over 256 kept modulo 256", "a.up4", BuildFile(36 * 9), "", V::Suits, 99, "4.0J r3", ok,
       9},
      {"size byte 0xFF", "a.up4", Changed(BuildFile(36), [](TBytes& b) { FromEnd(b, 30) = 0xFF; }),
       "Update file error: wrong file format or file corrupted", V::Malformed},
      {"size byte decides before the header", "a.up4",
       Changed(BuildFile(36),
               [](TBytes& b) {
                 // Size 66 no longer matches the 67-byte file, and the header is spoiled too; the
                 // expected error is the format one, so the size byte is judged first.
                 FromEnd(b, 30) = 66;
                 FromEnd(b, 1) = '*';
               }),
       "Update file error: wrong file format or file corrupted", V::Malformed},
      {"wrong header", "a.up4", Changed(BuildFile(36), [](TBytes& b) { FromEnd(b, 2) = '$'; }),
       "Update file error: incorrect info section header", V::Malformed},
      {"wrong checksum", "a.up4", Changed(BuildFile(36), [](TBytes& b) { ++FromEnd(b, 29); }),
       "Update file error: incorrect info section CRC", V::Malformed},
      {"checksum covers the unread byte", "a.up4",
       Changed(BuildFile(36), [](TBytes& b) { FromEnd(b, 28) = 1; }),
       "Update file error: incorrect info section CRC", V::Malformed},
      {"not a whole number of blocks", "a.up4", BuildFile(40),
       "Update file error: firmware data is not a whole number of blocks", V::Malformed},
      {"only the info section", "a.up4", BuildFile(0), "Update file error: no firmware data",
       V::Malformed},
      {"shorter than an info section", "a.up4", TBytes(30, '#'),
       "Update file error: problem reading info section", V::Malformed},
      {"empty file", "a.up4", TBytes{}, "Update file error: problem reading info section",
       V::Malformed},
      {"adapter file", "a.upy",
       BuildFile(72,
                 {.Device = 98, .Bootloader = 3, .Version = 0x20, .Release = 'B', .Revision = 1}),
       "", V::Suits, 98, "2.0B r1", ok, 2},
      {"minor version 10", "a.up4", BuildFile(36, {.Version = 0x4A, .Release = 'K'}), "", V::Suits,
       99, "4.10K r3", ok, 1},
      {"no release letter", "a.up4", BuildFile(36, {.Version = 0x41, .Release = 0}), "", V::Suits,
       99, "4.1 r3", ok, 1},
      {"unprintable bytes shown as '?'", "a.up4",
       BuildFile(36, {.Release = 0xC4,
                      .Time = "14:0\x01:12",
                      .Date = "Oct 28 20\xFF"
                              "0"}),
       "", V::Suits, 99, "4.0? r3", "20?0-10-28 14:0?:12", 1},
      {"unknown month", "a.up4", BuildFile(36, {.Date = "Okt 28 2020"}), "", V::Suits, 99,
       "4.0J r3", "2020--28 14:03:12", 1},
      {"image ending like an info section: the real one decides", "a.up4", realFile, "", V::Suits,
       99, "4.5A r9", ok, 2},
      {"another extension: the content decides", "a.bin", BuildFile(36), "", V::Suits, 99,
       "4.0J r3", ok, 1},
      {"bootloader's own family code", "a.up4", BuildFile(36, {.Device = 1}), "", V::UnknownDevice,
       1, "4.0J r3", ok, 1},
  };
}

TEST_F(UpdateFileTest, VerdictAndFieldsPerFile) {
  for (const TFileCase& c : FileCases()) {
    SCOPED_TRACE(c.What);
    TUpdateFile file(Put(c.Name, c.Bytes));
    // Preset to a stale text so the test shows that a successful check clears it.
    std::string error = "stale";
    const bool valid = OffLine.Check(file, error, true);
    const bool wellFormed = std::string(c.Error).empty();
    EXPECT_EQ(error, c.Error);
    EXPECT_EQ(file.Verdict, c.Verdict);
    // Only the Suits verdict counts as valid; an unknown device is well formed yet invalid.
    EXPECT_EQ(valid, c.Verdict == TUpdateFileVerdict::Suits);
    EXPECT_EQ(file.Valid, valid);
    EXPECT_TRUE(file.Exists);
    EXPECT_EQ(file.Device, c.Device);
    EXPECT_EQ(file.Firmware, c.Firmware);
    EXPECT_EQ(file.ReleaseDate, c.ReleaseDate);
    EXPECT_EQ(file.Blocks, c.Blocks);
    // The record keeps exactly the bytes it checked, and only those of a well-formed file.
    EXPECT_EQ(file.Image(), wellFormed ? c.Bytes : TBytes{});
    EXPECT_EQ(file.Info,
              wellFormed ? "Bootloader: " + std::to_string(c.Bytes[c.Bytes.size() - 27]) : "");
    // Each case removes its file, so no case sees the one before it.
    std::filesystem::remove(file.FullPath);
  }
}

TEST_F(UpdateFileTest, FolderWithAFileName) {
  // A folder named like an update file fails as though it could not hold an info section.
  std::filesystem::create_directory(Dir / "folder.up4");
  TUpdateFile file((Dir / "folder.up4").string());
  std::string error;
  EXPECT_FALSE(OffLine.Check(file, error, true));
  EXPECT_EQ(error, "Update file error: problem reading info section");
  EXPECT_FALSE(file.Valid);
}

struct TSuitCase {
  const char* What;
  // The fields are the off-line flag, the connected bootloader and an optional minimum key. The
  // same key holds the adapter (device 98) to its own minimum, and std::nullopt sets no minimum.
  TUpdateFileContext Context;
  TInfoFields Fields;
  TUpdateFileVerdict Verdict;
};

TEST_F(UpdateFileTest, SuitsTheTarget) {
  using V = TUpdateFileVerdict;
  const TSuitCase cases[] = {
      {"on-line, same bootloader", {false, 7, 0}, {}, V::Suits},
      {"on-line, other bootloader", {false, 9, 0}, {}, V::WrongBootloader},
      {"off-line, any bootloader", {true, 9, 0}, {.Bootloader = 5}, V::Suits},
      {"bootloader decides before the minimum",
       {false, 9, 5},
       {.Release = 'A'},
       V::WrongBootloader},
      {"at the minimum", {true, 0, 5}, {.Release = 'E', .Revision = 3}, V::Suits},
      {"one revision below", {true, 0, 5}, {.Release = 'E', .Revision = 2}, V::BelowMinimum},
      {"revision 10 above 3", {true, 0, 5}, {.Release = 'E', .Revision = 10}, V::Suits},
      {"minor 10 above 0", {true, 0, 4}, {.Version = 0x4A, .Release = 'A'}, V::Suits},
      {"upper case equals the table's lower case",
       {true, 0, 4},
       {.Release = 'F', .Revision = 1},
       V::Suits},
      {"release E below f", {true, 0, 4}, {.Release = 'E', .Revision = 9}, V::BelowMinimum},
      {"lower-case file release folded", {true, 0, 2}, {.Release = 'b', .Revision = 1}, V::Suits},
      {"older main version", {true, 0, 0}, {.Version = 0x39, .Release = 'Z'}, V::BelowMinimum},
      {"adapter below its minimum",
       {true, 0, 2},
       {.Device = 98, .Version = 0x20, .Release = 'A'},
       V::BelowMinimum},
      {"adapter held to the adapter minimum",
       {true, 0, 0},
       {.Device = 98, .Version = 0x20, .Release = 'A', .Revision = 1},
       V::Suits},
      {"unknown code: the standard pair", {true, 0, 13}, {.Release = 'A', .Revision = 1}, V::Suits},
      {"no customisation: no minimum", {true, 0, std::nullopt}, {.Version = 0x10}, V::Suits},
      {"no customisation: still a known device only",
       {true, 0, std::nullopt},
       {.Device = 97},
       V::UnknownDevice},
      {"unknown device", {true, 0, 0}, {.Device = 1}, V::UnknownDevice},
  };
  for (const TSuitCase& c : cases) {
    SCOPED_TRACE(c.What);
    TUpdateFile file(Put("a.up4", BuildFile(36, c.Fields)));
    std::string error;
    // A fresh check per case keeps each context apart; the same file name is overwritten every
    // time.
    EXPECT_EQ(TUpdateFileCheck(c.Context).Check(file, error, true), c.Verdict == V::Suits);
    EXPECT_EQ(file.Verdict, c.Verdict);
    EXPECT_EQ(error, "");  // a well-formed file that does not suit gets no message
  }
}

TEST_F(UpdateFileTest, SecondCheckWithoutRefresh) {
  const std::string path = Put("a.up4", BuildFile(36));
  TUpdateFile file(path);
  std::string error;
  ASSERT_TRUE(OffLine.Check(file, error, false));  // never found before: read

  WriteBytes(path, BuildFile(40));  // broken now, but not read again
  // Without refresh the changed file is not read again: the record keeps its earlier decode and
  // stays valid.
  EXPECT_FALSE(OffLine.Check(file, error, false));
  EXPECT_TRUE(file.Valid);
  EXPECT_EQ(file.Firmware, "4.0J r3");

  std::filesystem::remove(path);
  // A missing file is noticed even without refresh: the verdict becomes NotFound and the kept
  // image is dropped.
  EXPECT_FALSE(OffLine.Check(file, error, false));
  EXPECT_EQ(error, "file not found");
  EXPECT_FALSE(file.Exists);
  EXPECT_FALSE(file.Valid);
  EXPECT_EQ(file.Verdict, TUpdateFileVerdict::NotFound);
  EXPECT_TRUE(file.Image().empty());

  WriteBytes(path, BuildFile(72));  // back again: read as new
  // Once not found, the record counts as new again, so the returning file is read and decoded as
  // two blocks.
  EXPECT_TRUE(OffLine.Check(file, error, false));
  EXPECT_EQ(file.Blocks, 2u);
}

TEST_F(UpdateFileTest, RefreshOfABrokenFileForgetsTheOldDecode) {
  const std::string path = Put("a.up4", BuildFile(36, {.Release = 'K'}));
  TUpdateFile file(path);
  std::string error;
  ASSERT_TRUE(OffLine.Check(file, error, true));
  WriteBytes(path, Changed(BuildFile(36), [](TBytes& b) { ++FromEnd(b, 29); }));
  // A refresh that reads a broken file resets every decoded field to a fresh record's value
  // instead of keeping the old K release.
  EXPECT_FALSE(OffLine.Check(file, error, true));
  EXPECT_EQ(error, "Update file error: incorrect info section CRC");
  EXPECT_FALSE(file.Valid);
  EXPECT_EQ(file.Firmware, "0.0");
  EXPECT_EQ(file.ReleaseDate, "-");
  EXPECT_EQ(file.Blocks, 0u);
  EXPECT_TRUE(file.Image().empty());
}

TEST_F(UpdateFileTest, RecheckSeesAFileReplacedAfterTheCheck) {
  const std::string path = Put("a.up4", BuildFile(72));
  TUpdateFile file(path);
  std::string error;
  ASSERT_TRUE(OffLine.Check(file, error, true));
  // RecheckUpdateFile compares the file now on disk with the image the last check kept.
  EXPECT_TRUE(RecheckUpdateFile(file));

  // Same info section, one byte of the image changed.
  WriteBytes(path, Changed(BuildFile(72), [](TBytes& b) { b[40] ^= 0x10; }));
  // Byte 40 lies in the second block, away from the info section, so the info section alone would
  // not show the change.
  EXPECT_FALSE(RecheckUpdateFile(file));
  WriteBytes(path, Changed(BuildFile(72), [](TBytes& b) { b.push_back(0); }));
  EXPECT_FALSE(RecheckUpdateFile(file));
  std::filesystem::remove(path);
  EXPECT_FALSE(RecheckUpdateFile(file));

  TUpdateFile never(path);
  WriteBytes(path, BuildFile(72));
  // A record never checked has no image to compare, so even a good file on disk fails.
  EXPECT_FALSE(RecheckUpdateFile(never));  // nothing was checked
}

TEST(UpdateFileRecord, FreshRecordAndItsNames) {
  // Constructing a record reads nothing; Name() and Path() split FullPath into the file name and
  // its folder.
  const TUpdateFile file("/data/fw/trel 4.0K.up4");
  EXPECT_EQ(file.FullPath, "/data/fw/trel 4.0K.up4");
  EXPECT_EQ(file.Name(), "trel 4.0K.up4");
  EXPECT_EQ(file.Path(), "/data/fw");
  EXPECT_EQ(file.Device, 0u);
  EXPECT_EQ(file.ReleaseDate, "-");
  EXPECT_EQ(file.Firmware, "0.0");
  EXPECT_EQ(file.Info, "");
  EXPECT_FALSE(file.Exists);
  EXPECT_FALSE(file.Valid);
  EXPECT_EQ(file.Verdict, TUpdateFileVerdict::NotChecked);
}

TEST(UpdateFileRecord, ReleaseDateConversion) {
  // The input is the time, one separator character, then "Mon DD YYYY"; a date cut short gives an
  // empty date before the time.
  EXPECT_EQ(DecodeReleaseDate("14:03:12 Oct 28 202"), " 14:03:12");  // date cut short: none
  EXPECT_EQ(DecodeReleaseDate("14:03:12 Oct 28 2020\x01"), "2020-10-28 14:03:12");
  // The day is copied as written, space included, and any character may separate the time from the
  // date.
  EXPECT_EQ(DecodeReleaseDate("09:00:00-Jan  3 2019 "), "2019-01- 3 09:00:00");
  // An empty input still yields the single space between date and time.
  EXPECT_EQ(DecodeReleaseDate(""), " ");
}

}  // namespace
}  // namespace trel
