// The adapter's variable and layout tables hold together: every row builds,
// every layout row names a variable of the right section, and the layouts
// place the variables where the answers carry them, without gaps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/adapter/AdapterLayouts.h"

namespace trel {
namespace {

TEST(AdapterTablesTest, RowsBuildAndHold) {
  EXPECT_EQ(CheckDescriptors(kAdapterStateVars), std::vector<std::string>{});
  EXPECT_EQ(CheckDescriptors(kAdapterUIVars), std::vector<std::string>{});
}

TEST(AdapterTablesTest, LayoutsCoverTheirSectionsInOrder) {
  struct TCase {
    const char* Name;
    TBlockLayout Layout;
    TSectionName Section;
    std::uint16_t FirstOffset;
  };
  const TCase cases[] = {
      {"test", kAdapterTestLayout, snAdapterTest, 0},
      {"information", kAdapterInfoLayout, snAdapterInfo, 60},
      {"internal state", kAdapterIntStateLayout, snIntState, 0},
      {"test mode", kAdapterTestModeLayout, snTestMode, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CheckLayout(c.Layout, kAdapterStateVars), std::vector<std::string>{});
    std::size_t inSection = 0;
    for (const TVariableDescriptor& row : kAdapterStateVars) inSection += row.Section == c.Section;
    ASSERT_EQ(c.Layout.Rows.size(), inSection) << "every variable of the section is in the answer";
    // One byte each, one after the other, in the order of the table.
    for (std::size_t i = 0; i < c.Layout.Rows.size(); ++i) {
      const TLayoutRow& row = c.Layout.Rows[i];
      EXPECT_EQ(kAdapterStateVars[row.Variable].Section, c.Section);
      EXPECT_EQ(row.Offset, c.FirstOffset + i);
      EXPECT_EQ(row.WireWidth, 1);
      if (i > 0) {
        EXPECT_EQ(row.Variable, c.Layout.Rows[i - 1].Variable + 1);
      }
    }
  }
}

TEST(AdapterTablesTest, ViewsWatchTheFlagBytesOfTheirSection) {
  for (const TVariableDescriptor& view : kAdapterUIVars) {
    SCOPED_TRACE(std::string(view.Name));
    ASSERT_GE(view.ViewOf, 0);
    const TVariableDescriptor& source = kAdapterStateVars[static_cast<std::size_t>(view.ViewOf)];
    EXPECT_EQ(view.Section, snIntState);
    EXPECT_EQ(source.Section, snIntState);
    EXPECT_EQ(source.Class, TVariableClass::BoolByte);
    EXPECT_EQ(__builtin_popcount(view.ViewMask), 1);
  }
}

}  // namespace
}  // namespace trel
