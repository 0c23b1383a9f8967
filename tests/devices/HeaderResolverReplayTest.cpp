// Replays the saved inputs of the header-resolver fuzz target (the header
// lines of the resolver's tests and what the fuzzer made of them) through the
// same checks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../fuzz/HeaderResolverHarness.h"

namespace trel {
namespace {

TEST(HeaderResolverReplayTest, SavedInputsKeepTheResolversPromises) {
  const std::filesystem::path corpus =
      std::filesystem::path(TREL_SOURCE_DIR) / "fuzz/corpus/header_resolver";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(fuzz::RunHeaderResolver(data), "") << entry.path().filename();
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace trel
