// Replays the saved inputs of the recorder-file fuzz target (the reproducers
// of damaged and foreign files and what the fuzzer made of them) through the
// same checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../fuzz/RecorderFileHarness.h"

namespace trel {
namespace {

TEST(RecorderFileReplayTest, SavedInputsKeepTheReadersPromises) {
  const std::filesystem::path corpus =
      std::filesystem::path(TREL_SOURCE_DIR) / "fuzz/corpus/recorder_file";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(fuzz::RunRecorderFile(data), "") << entry.path().filename();
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace trel
