// Replays the saved inputs of the answer-decoder fuzz target (answers cut
// short, reads past the end, commits and abandoned answers) through the same
// checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../fuzz/AnswerDecoderHarness.h"

namespace trel {
namespace {

TEST(AnswerDecoderReplayTest, SavedInputsKeepTheDecodersPromises) {
  const std::filesystem::path corpus =
      std::filesystem::path(TREL_SOURCE_DIR) / "fuzz/corpus/answer_decoder";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(fuzz::RunAnswerDecoder(data), "") << entry.path().filename();
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace trel
