// The scrambled OBD code files of the build: made from every source text,
// placed in the Resource folder the program reads, and holding exactly the
// source bytes; and the tool that makes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "TrelctlRun.h"
#include "app/core/AppFolders.h"
#include "model/Scramble.h"

namespace trel::test {
namespace {

namespace fs = std::filesystem;

std::string Unscrambled(std::string bytes) {
  auto* first = reinterpret_cast<std::uint8_t*>(bytes.data());
  ScrambleCodeFile(std::span<std::uint8_t>(first, bytes.size()));
  return bytes;
}

// The folder the program itself reads them from when run from this build.
fs::path ProgramResourceDir() {
  const auto roots = TAppFolderRoots::FromEnvironment(
      fs::path(TREL_RUNTIME_DIR) / "trelmorlo", [](const std::string&) { return std::nullopt; });
  return roots.ProgramFilesDir / "Resource";
}

std::vector<fs::path> SourceTexts() {
  std::vector<fs::path> texts;
  for (const auto& entry :
       fs::directory_iterator(fs::path(TREL_SOURCE_DIR) / "resources/obd-codes")) {
    const auto name = entry.path().filename().string();
    if (name.starts_with("OBD-Codes-") && entry.path().extension() == ".txt")
      texts.push_back(entry.path());
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(OBDCodeFiles, EverySourceTextIsBuiltIntoTheProgramsResourceFolder) {
  const auto texts = SourceTexts();
  ASSERT_GE(texts.size(), 3u);  // English, German, Polish at least
  for (const auto& text : texts) {
    const fs::path lng = ProgramResourceDir() / text.filename().replace_extension(".lng");
    SCOPED_TRACE(lng.string());
    ASSERT_TRUE(fs::is_regular_file(lng));
    const std::string source = ReadText(text);
    const std::string built = ReadText(lng);
    ASSERT_FALSE(source.empty());
    EXPECT_NE(built, source);  // really scrambled, not copied
    EXPECT_EQ(Unscrambled(built), source);
  }
}

TRun Trelscramble(const std::string& args) {
  return TrelctlCommand(std::string(TREL_RUNTIME_DIR) + "/trelscramble " + args);
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

TEST(Trelscramble, ScramblesAndUnscramblesWithTheSameCall) {
  TTempDir dir;
  const std::string text = "P0171 System too lean (Bank 1)\n";
  WriteText(dir / "in.txt", text);
  ASSERT_EQ(Trelscramble(Quoted(dir / "in.txt") + " " + Quoted(dir / "out.lng")).Code, 0);
  EXPECT_EQ(ReadText(dir / "out.lng"), Unscrambled(text));
  // In place, through the temporary file: the same file back as it was.
  ASSERT_EQ(Trelscramble(Quoted(dir / "out.lng") + " " + Quoted(dir / "out.lng")).Code, 0);
  EXPECT_EQ(ReadText(dir / "out.lng"), text);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(Trelscramble, FailsWithoutTouchingTheOutput) {
  TTempDir dir;
  WriteText(dir / "in.txt", "P0300 Random misfire\n");
  WriteText(dir / "old.lng", "previous");
  WriteText(dir / "folder/kept", "");  // a folder at OUT's place: the rename must fail
  struct TCase {
    std::string Args;
    int Code;
    const char* Says;
  };
  const TCase cases[] = {
      {Quoted(dir / "none.txt") + " " + Quoted(dir / "old.lng"), 1, "no such file"},
      {Quoted(dir.Path()) + " " + Quoted(dir / "old.lng"), 1, "trelscramble:"},
      {Quoted(dir / "in.txt") + " " + Quoted(dir / "missing/old.lng"), 1, "trelscramble:"},
      {Quoted(dir / "in.txt") + " " + Quoted(dir / "folder"), 1, "trelscramble:"},
      {Quoted(dir / "in.txt"), 2, "usage: trelscramble IN OUT"},
      {"", 2, "usage: trelscramble IN OUT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    const TRun run = Trelscramble(c.Args);
    EXPECT_EQ(run.Code, c.Code);
    EXPECT_TRUE(Contains(run.Err, c.Says)) << run.Err;
    EXPECT_TRUE(run.Out.empty());
    EXPECT_EQ(ReadText(dir / "old.lng"), "previous");
  }
  // No temporary file left behind by the failed writes.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 3);
}

}  // namespace
}  // namespace trel::test
