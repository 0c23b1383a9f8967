/*
 * Checks the fault plan on its own: the syntax of fault lists, which faults Pick returns for each
 * command, and how Shape bends a built answer for each fault kind. A plan is filled with Add,
 * which reports a problem through its error string and adds none of the list's entries when any
 * one is bad. Pick is then called once per request with its command, and Shape applies the picked
 * faults to the answer bytes.
 */
#include "core/Faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/Frame.h"

namespace trel::sim {
namespace {

using TBytes = std::vector<uint8_t>;

TEST(FaultsTest, ListSyntax) {
  struct TCase {
    const char* List;
    bool Valid;
  };
  // An entry is a kind with an optional =value, then a :rate or an @command with an optional #n; a
  // bare kind, an unknown kind, a rate of 1.5, a non-hex command, #0 and a non-numeric value are
  // all rejected, while an empty list is accepted.
  const TCase cases[] = {
      {"badsum:0.05", true},         {"delay=800:0.1@06", true},   {"silence@07#2", true},
      {"stray=60@01,error@2F", true}, {"", true},                  {"badsum", false},
      {"nonsense:0.1", false},        {"badsum:1.5", false},        {"silence@XYZ", false},
      {"silence@07#0", false},        {"delay=abc:0.1", false},
  };
  for (const auto& c : cases) {
    TFaultPlan plan;
    std::string error;
    EXPECT_EQ(plan.Add(c.List, error), c.Valid) << c.List;
    EXPECT_EQ(error.empty(), c.Valid) << c.List;
  }
}

TEST(FaultsTest, BadEntryAddsNothingFromItsList) {
  TFaultPlan plan;
  std::string error;
  // The valid first entry is not kept when the second one fails.
  EXPECT_FALSE(plan.Add("silence@01,bogus@01", error));
  EXPECT_TRUE(plan.Pick(0x01).empty());
}

TEST(FaultsTest, ScriptedFaultFiresOnceOnTheNthRequestOfItsCommand) {
  TFaultPlan plan;
  std::string error;
  ASSERT_TRUE(plan.Add("silence@07#2", error));
  EXPECT_TRUE(plan.Pick(0x07).empty());
  // The #2 counter counts requests for 0x07 only, so the 0x06 pick leaves it at one.
  EXPECT_TRUE(plan.Pick(0x06).empty());  // other commands do not count
  EXPECT_TRUE(HasFault(plan.Pick(0x07), TFaultKind::Silence));
  EXPECT_TRUE(plan.Pick(0x07).empty());
}

TEST(FaultsTest, RatesRepeatWithTheSameSeed) {
  auto run = [](uint64_t seed) {
    TFaultPlan plan(seed);
    std::string error;
    EXPECT_TRUE(plan.Add("badsum:0.3", error));
    std::vector<bool> hits;
    for (int i = 0; i < 200; ++i) hits.push_back(!plan.Pick(0x06).empty());
    return hits;
  };
  const auto a = run(7);
  // The same seed must give the same sequence of hits.
  EXPECT_EQ(a, run(7));
  const auto count = std::count(a.begin(), a.end(), true);
  // A rate of 0.3 over 200 picks expects about 60 hits; 30 to 90 allows for the spread of the
  // seeded draws.
  EXPECT_GT(count, 30);
  EXPECT_LT(count, 90);
}

TEST(FaultsTest, ShapingBendsTheAnswerAsNamed) {
  const TBytes answer = BuildAnswer(0xD3, 0x07, TBytes{1, 2, 3, 4, 5, 6});
  struct TCase {
    TFault Fault;
    std::function<void(const TBytes&)> Check;
  };
  const TCase cases[] = {
      {{TFaultKind::Silence, 0}, [](const TBytes& b) { EXPECT_TRUE(b.empty()); }},
      {{TFaultKind::ErrorFrame, 0},
       [](const TBytes& b) {
         ASSERT_EQ(b.size(), 6u);
         // Error frame layout: preamble, length 6, marker 0xEE, the command being answered, a
         // reason byte, and the sum of the first five bytes.
         EXPECT_EQ((TBytes{b[0], b[1], b[2], b[3]}), (TBytes{0xD3, 6, 0xEE, 0x07}));
         EXPECT_EQ(b.back(), Sum8(std::span(b).first(5)));
       }},
      {{TFaultKind::BadChecksum, 0},
       [&](const TBytes& b) {
         EXPECT_EQ(b.size(), answer.size());
         EXPECT_NE(b.back(), Sum8(std::span(b).first(b.size() - 1)));
       }},
      {{TFaultKind::WrongEcho, 0},
       [](const TBytes& b) {
         // A wrong echo answers as command 0x07 + 1 and still carries a correct sum, so only the
         // echo check can catch it.
         EXPECT_EQ(b[2], 0x08);
         EXPECT_EQ(b.back(), Sum8(std::span(b).first(b.size() - 1)));
       }},
      {{TFaultKind::Truncate, 4}, [](const TBytes& b) { EXPECT_EQ(b.size(), 4u); }},
      {{TFaultKind::Short, 2},
       [](const TBytes& b) {
         // The answer has 6 data bytes and 10 in all; Short with value 2 drops two data bytes,
         // leaving 8, rewrites the length byte and recomputes the sum.
         EXPECT_EQ(b.size(), 8u);
         EXPECT_EQ(b[1], 8);
         EXPECT_EQ(b.back(), Sum8(std::span(b).first(b.size() - 1)));
       }},
      {{TFaultKind::Stray, 10},
       [&](const TBytes& b) {
         ASSERT_EQ(b.size(), answer.size() + 10);
         EXPECT_TRUE(std::equal(answer.begin(), answer.end(), b.begin() + 10));
         // Ten stray bytes come before the intact answer, and none of them is the preamble 0xD3.
         for (int i = 0; i < 10; ++i) EXPECT_NE(b[i], 0xD3);
       }},
  };
  for (const auto& c : cases) {
    TFaultPlan plan;
    c.Check(plan.Shape(answer, {c.Fault}));
  }
}

}  // namespace
}  // namespace trel::sim
