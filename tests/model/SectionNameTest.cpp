/*
 * Checks the text table of the TSectionName enumeration and the TSectionNames set. Every section
 * must map to a distinct text that SectionFromName maps back, and a name qualified with InSection
 * takes the form "Section:Name". Sets count each section once and walk the sections in enumeration
 * order, not in insertion order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "model/SectionName.h"

namespace trel {
namespace {

TEST(SectionName, TextsAreUniqueAndReadBack) {
  // snUnknown has an empty text. The uniqueness loop below still counts it as one distinct entry.
  EXPECT_EQ(SectionName(snUnknown), "");
  EXPECT_EQ(SectionName(snLocal), "Local");
  EXPECT_EQ(SectionName(snAppReadings), "AppReadings");
  EXPECT_EQ(SectionName(snAppMapPetrol2000), "AppMapPetrol2000");
  EXPECT_EQ(SectionName(snAdapterTest), "AdapterTest");
  EXPECT_EQ(SectionName(snOBDSettings), "OBDSettings");
  EXPECT_EQ(SectionName(snAIOLam2EmuRect), "AIOLam2EmuRect");
  EXPECT_EQ(SectionName(snTestMode), "TestMode");
  // Pins the numeric position of the last checked section, so inserting or removing an enumerator
  // in front of it fails here.
  EXPECT_EQ(static_cast<int>(snTestMode), 67);
  std::set<std::string_view> seen;
  for (std::size_t i = 0; i < kSectionNameCount; ++i) {
    const auto section = static_cast<TSectionName>(i);
    EXPECT_TRUE(seen.insert(SectionName(section)).second) << i;
    EXPECT_EQ(SectionFromName(SectionName(section)), section) << i;
  }
  // Lookup is by exact text, so a lower-case spelling of a known section finds nothing.
  EXPECT_EQ(SectionFromName("appbasic"), std::nullopt);
  EXPECT_EQ(InSection(snAppReadings, "RealPcol"), "AppReadings:RealPcol");
}

TEST(SectionName, SetsWalkInSectionOrder) {
  // snAppBasic is given twice and snTestMode first. The set keeps three members and orders them by
  // enumeration value.
  TSectionNames set{snTestMode, snAppBasic, snUnknown, snAppBasic};
  EXPECT_EQ(set.Count(), 3u);
  std::vector<TSectionName> walked;
  set.ForEach([&](TSectionName s) { walked.push_back(s); });
  EXPECT_THAT(walked, ::testing::ElementsAre(snUnknown, snAppBasic, snTestMode));
  set.Exclude(snUnknown);
  EXPECT_FALSE(set.Contains(snUnknown));
  EXPECT_TRUE((set | TSectionNames{snLocal}).Contains(snLocal));
}

}  // namespace
}  // namespace trel
