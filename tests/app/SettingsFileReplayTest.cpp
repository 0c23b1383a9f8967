// Replays the saved inputs of the settings-file fuzz target (the reproducers
// of damaged, cut and foreign files and what the fuzzer made of them)
// through the same checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../fuzz/SettingsFileHarness.h"

namespace trel {
namespace {

TEST(SettingsFileReplayTest, SavedInputsKeepTheReadersPromises) {
  const std::filesystem::path corpus =
      std::filesystem::path(TREL_SOURCE_DIR) / "fuzz/corpus/settings_file";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(fuzz::RunSettingsFile(data), "") << entry.path().filename();
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace trel
