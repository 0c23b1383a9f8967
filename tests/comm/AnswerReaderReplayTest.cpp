// Replays the saved inputs of the answer-reader fuzz target (answers, noise,
// error frames, lying length bytes) through the same checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../fuzz/AnswerReaderHarness.h"

namespace trel {
namespace {

TEST(AnswerReaderReplayTest, SavedInputsKeepTheReadersPromises) {
  const std::filesystem::path corpus = std::filesystem::path(TREL_SOURCE_DIR) / "fuzz/corpus/answer_reader";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(fuzz::RunAnswerReader(data)) << entry.path().filename();
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace trel
