// trelctl firmware check reads update files without a device: one JSON
// object a line per file, and an exit code that scripts can gate on.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "TrelctlRun.h"

namespace trel::test {
namespace {

using json = nlohmann::json;

// An update file: Blocks blocks of image, then the info section (device,
// bootloader 7, version byte, release letter, revision, build time and
// date, checksum, size byte).
std::string UpdateFile(int Blocks, unsigned char Device, unsigned char Version, char Release,
                       unsigned char Revision) {
  // The image is Blocks times 36 bytes, all 0x11, so 3 blocks give 108 bytes.
  std::string file(static_cast<std::size_t>(Blocks) * 36, '\x11');
  // The info section opens with three '#' characters. The bytes after them are the ones the
  // checksum covers.
  std::string info = {'#',     '#',
                      '#',     static_cast<char>(Device),
                      7,       static_cast<char>(Version),
                      Release, static_cast<char>(Revision)};
  info += "09:15:00 Mar 15 2021";
  info += '\0';
  unsigned char sum = 0;
  // The checksum is the byte sum, modulo 256, of every info byte after the three '#', from the
  // device byte through the terminating NUL.
  for (std::size_t i = 3; i < info.size(); ++i) sum = static_cast<unsigned char>(sum + info[i]);
  info += static_cast<char>(sum);
  // The info section is 31 bytes long (three '#', five single bytes, the 20-character build time,
  // NUL, checksum and this byte), so this is the low byte of the whole file length: 3 blocks give
  // 108 + 31 = 139.
  info += static_cast<char>((file.size() + 31) & 0xFF);
  return file + info;
}

// Parses each stdout line as its own JSON object. A line that is not JSON throws and fails the
// test.
std::vector<json> Lines(const std::string& Out) {
  std::vector<json> objects;
  std::istringstream in(Out);
  for (std::string line; std::getline(in, line);) objects.push_back(json::parse(line));
  return objects;
}

class TrelctlFirmwareCheck : public ::testing::Test {
 protected:
  // Device 99 is expected to read as the gas ECU and 98 as the adapter. Version 0x40 shows as 4.0
  // and 0x20 as 2.0.
  TrelctlFirmwareCheck() {
    WriteText(Dir / "trel.up4", UpdateFile(3, 99, 0x40, 'K', 3));
    WriteText(Dir / "adapter.upy", UpdateFile(1, 98, 0x20, 'A', 1));
    // With one block the image is 36 bytes, so index 38 is the third '#' that opens the info
    // section.
    std::string broken = UpdateFile(1, 99, 0x40, 'K', 3);
    broken[38] = '*';  // header
    WriteText(Dir / "broken.up4", broken);
  }
  std::string File(const std::string& Name) { return (Dir / Name).string(); }

  TTempDir Dir;
};

TEST_F(TrelctlFirmwareCheck, OneObjectPerFile) {
  const TRun run =
      Trelctl("firmware check " + File("trel.up4") + " " + File("adapter.upy") + " --json");
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::vector<json> objects = Lines(run.Out);
  ASSERT_EQ(objects.size(), 2u) << run.Out;
  const json& trel = objects[0];
  // JSON equality ignores key order, so the order is checked separately below. meets_minimum is
  // null because no --customisation was given.
  EXPECT_EQ(trel, json::parse(R"({"file": ")" + File("trel.up4") + R"(", "well_formed": true,
      "error": null, "device": "gas-ecu", "firmware": "4.0K r3", "bootloader": 7,
      "built": "2021-03-15 09:15:00", "blocks": 3, "meets_minimum": null})"));
  EXPECT_EQ(objects[1]["device"], "adapter");
  EXPECT_EQ(objects[1]["firmware"], "2.0A r1");
  EXPECT_EQ(objects[1]["blocks"], 1);
  // Keys in the documented order, for scripts that read the line as text.
  const auto first = nlohmann::ordered_json::parse(run.Out.substr(0, run.Out.find('\n')));
  std::vector<std::string> keys;
  for (const auto& item : first.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"file", "well_formed", "error", "device", "firmware",
                                            "bootloader", "built", "blocks", "meets_minimum"}));
}

TEST_F(TrelctlFirmwareCheck, ExitCodes) {
  struct TCase {
    std::string Args;
    int Code;
    const char* Err;  // part of stderr
  };
  const TCase cases[] = {
      {"firmware check " + File("trel.up4") + " " + File("adapter.upy"), 0, ""},
      {"firmware check " + File("trel.up4") + " " + File("broken.up4"), 1,
       "Update file error: incorrect info section header"},
      {"firmware check " + File("missing.up4"), 1, "file not found"},
      // customisation 5 accepts gas ECU firmware from 4.0E r3 and adapter firmware from 2.0B r1
      {"firmware check " + File("trel.up4") + " --customisation 5", 0, ""},
      {"firmware check " + File("adapter.upy") + " --customisation 5", 1,
       "older than customisation 5 accepts"},
      {"firmware check", 2, "firmware check needs one or more FILEs"},
      {"firmware", 2, "firmware needs check FILE..."},
      {"firmware frobnicate " + File("trel.up4"), 2, "firmware needs check FILE..."},
      {"firmware check " + File("trel.up4") + " --customisation x", 2, "--customisation"},
      {"firmware check " + File("trel.up4") + " --port /dev/null", 2,
       "firmware check reads the files alone: it takes no --port or --search"},
  };
  // Exit 0 means every file is usable and new enough, 1 means a file is broken, missing or too
  // old, and 2 means the command line itself was wrong.
  for (const TCase& c : cases) {
    const TRun run = Trelctl(c.Args);
    EXPECT_EQ(run.Code, c.Code) << c.Args << "\n" << run.Err;
    // An empty Err fragment is contained in any output, so those cases check only the exit code.
    EXPECT_TRUE(Contains(run.Err, c.Err)) << c.Args << "\n" << run.Err;
  }
}

TEST_F(TrelctlFirmwareCheck, UnusableFilesInJson) {
  const TRun run = Trelctl("firmware check " + File("broken.up4") + " " + File("adapter.upy") +
                           " " + File("trel.up4") + " --customisation 5 --json");
  // One unusable file makes the exit 1, yet every file still gets its own line, in argument order.
  EXPECT_EQ(run.Code, 1) << run.Err;
  const std::vector<json> objects = Lines(run.Out);
  ASSERT_EQ(objects.size(), 3u) << run.Out;
  EXPECT_EQ(objects[0]["well_formed"], false);
  EXPECT_EQ(objects[0]["error"], "Update file error: incorrect info section header");
  EXPECT_TRUE(objects[0]["firmware"].is_null());
  EXPECT_TRUE(objects[0]["meets_minimum"].is_null());
  // The adapter's 2.0A r1 falls below the 2.0B r1 minimum. That sets meets_minimum to false but is
  // not a file error, so error stays null.
  EXPECT_EQ(objects[1]["meets_minimum"], false);
  EXPECT_EQ(objects[1]["error"], nullptr);
  // 4.0K r3 is at or above the 4.0E r3 that customisation 5 accepts.
  EXPECT_EQ(objects[2]["meets_minimum"], true);
}

TEST_F(TrelctlFirmwareCheck, TextNamesEachFile) {
  const TRun run = Trelctl("firmware check " + File("trel.up4") + " " + File("broken.up4") +
                           " --customisation 4");
  EXPECT_EQ(run.Code, 1);
  // Plain text names the device Trel where the JSON says gas-ecu.
  EXPECT_TRUE(Contains(run.Out, File("trel.up4") + "\n  Device: Trel\n  Firmware: 4.0K r3\n"))
      << run.Out;
  // The text reports the customisation 4 minimum and that the file meets it. The broken file still
  // makes the exit 1.
  EXPECT_TRUE(Contains(run.Out, "Minimum for customisation 4: 4.0f r1 (met)")) << run.Out;
  EXPECT_TRUE(Contains(
      run.Out, File("broken.up4") + "\n  Error: Update file error: incorrect info section header"))
      << run.Out;
}

}  // namespace
}  // namespace trel::test
