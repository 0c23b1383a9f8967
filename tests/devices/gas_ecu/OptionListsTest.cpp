// The values a parameter may take: every list names a parameter of the
// catalogue and offers the ECU's own default, values off the lists and
// beyond the ranges are told apart from items a later release brings and
// cylinders the ECU has no outputs for.

#include <gtest/gtest.h>

#include <string>

#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/OptionLists.h"
#include "model/VariableDescriptor.h"

namespace trel {
namespace {

const TVariableDescriptor* CatalogueRow(const std::string& Name) {
  for (const TVariableDescriptor& row : kTrelStateVars)
    if (DescriptorBareName(row) == Name) return &row;
  return nullptr;
}

// A list written for a name the catalogue does not have would hold nothing
// to anything; one that cannot take the ECU's default would refuse a new
// unit's own value.
TEST(OptionLists, EveryListNamesAParameterAndTakesItsDefault) {
  for (const TOptionList& list : TrelOptionLists()) {
    SCOPED_TRACE(list.Variable);
    const TVariableDescriptor* row = CatalogueRow(list.Variable);
    ASSERT_NE(row, nullptr) << "no such parameter";
    EXPECT_NE(row->Kind, vtypeReadOnly);
    // Without a standard value the catalogue's 0 is only a placeholder.
    if (list.Kind == TOptionKind::KeptByEcu || !row->Standard) continue;
    EXPECT_EQ(CheckOption(list, row->Default, {}).Verdict, TOptionVerdict::Taken)
        << "the default " << row->Default;
  }
}

TEST(OptionLists, ValuesAreJudgedByListRangeReleaseAndOutputs) {
  using V = TOptionVerdict;
  struct TCase {
    const char* Variable;
    double Value;
    TOptionContext Context;
    V Verdict;
  };
  const TOptionContext eight{'K', 8}, releaseE{'E', 8}, releaseC{'C', 0}, offLine{};
  const TCase cases[] = {
      {"ConfigCylindersCount", 9, eight, V::NotListed},
      {"ConfigCylindersCount", 7, eight, V::NotListed},
      {"ConfigCylindersCount", 8, eight, V::Taken},
      {"ConfigCylindersCount", 8, {'K', 4}, V::AboveInjectorOutputs},
      {"ConfigCylindersCount", 2, releaseE, V::LaterRelease},
      {"ConfigCylindersCount", 2, {'G', 8}, V::Taken},
      {"ConfigCylindersCount", 2, offLine, V::Taken},
      {"ConfigFuelType", 3, eight, V::NotListed},
      {"ConfigFuelType", 2, eight, V::Taken},
      {"ConfigAccelerationCorrect", -128, eight, V::OutOfRange},
      {"ConfigAccelerationCorrect", -20, eight, V::Taken},
      {"ConfigAccelerationCorrect", 5.5, eight, V::OutOfRange},
      {"ConfigInjectionSystemCorr", -51, eight, V::OutOfRange},
      // Steps of 0.1 counted, not added up: 1.3 is on the list.
      {"ConfigWorkingPressure", 1.3, eight, V::Taken},
      {"ConfigWorkingPressure", 1.25, eight, V::NotListed},
      {"ConfigAutoRetPcolMin", 255, eight, V::Taken},  // "Disabled" of one byte
      {"ConfigPetrolSeqReturnTime", 65535, eight, V::Taken},
      {"ConfigValveOpenTime", 3000, eight, V::Taken},  // shown as 3 (s)
      {"ConfigValveOpenTime", 3, eight, V::NotListed},
      {"MinRpmForMap", 1000, releaseC, V::LaterRelease},
      {"MinRpmForMap", 1500, releaseC, V::Taken},
      {"MaxRpmForMap", 1500, releaseC, V::LaterRelease},
      {"ConfigRpmSource", 4, releaseC, V::LaterRelease},
      {"ConfigMapCorrsBank1MapCorrsType", 5, releaseE, V::LaterRelease},
      {"PanelRgbLedState", 16777215, eight, V::Taken},
      {"PanelRgbLedState", 16777216, eight, V::OutOfRange},
      {"TankLevelInputType", 1, eight, V::KeptByEcu},
      {"ConfigIgnitionSequence_8_", 7, eight, V::Taken},
      {"ConfigIgnitionSequence_8_", 8, eight, V::NotListed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Variable) + " = " + std::to_string(c.Value));
    const TOptionList* list = FindOptionList(c.Variable);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(CheckOption(*list, c.Value, c.Context).Verdict, c.Verdict);
  }
  EXPECT_EQ(FindOptionList("ConfigEnginePower"), nullptr);  // no list: its bytes alone
}

// What a page's list shows for the connected ECU.
TEST(OptionLists, TheItemsOfferedFollowReleaseAndOutputs) {
  const TOptionList& cylinders = *FindOptionList("ConfigCylindersCount");
  const auto values = [&](const TOptionContext& Context) {
    std::vector<double> offered;
    for (const TOptionItem& item : OfferedItems(cylinders, Context)) offered.push_back(item.Value);
    return offered;
  };
  EXPECT_EQ(values({'K', 4}), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(values({'E', 4}), (std::vector<double>{3, 4}));
  EXPECT_EQ(values({}), (std::vector<double>{1, 2, 3, 4, 5, 6, 8}));
  EXPECT_EQ(OptionText(*FindOptionList("ConfigFuelType"), 2), "CNG");
  EXPECT_EQ(OptionText(*FindOptionList("ConfigCylinderSwitchTime"), 500), "0.5");
  EXPECT_EQ(OptionText(*FindOptionList("ConfigFuelType"), 3), "");
}

}  // namespace
}  // namespace trel
