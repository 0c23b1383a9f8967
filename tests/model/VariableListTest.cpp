/*
 * Tests TVariableList through lists filled by the variables' Create factories, which add each new
 * variable to the list passed in. The tests cover duplicate names, which are compared by the part
 * after the section, and the ownership flag, which locks once the list has an entry. They also
 * cover half-open Append ranges and section-filtered resets and clears. The last two tests pair
 * this list with another index by index, in SyncEvents and CompareRawData.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "model/ModelTestSupport.h"
#include "model/VariableList.h"

namespace trel {
namespace {

using test::TEventLog;
using ::testing::ElementsAre;

// Collects the short names in iteration order, so a list's whole contents can be compared as one
// vector.
std::vector<std::string> Names(const TVariableList& List) {
  std::vector<std::string> names;
  for (const TVariable* v : List) names.push_back(v->Name());
  return names;
}

TEST(VariableList, RefusesASecondVariableOfTheSameName) {
  TVariableList list;
  TVariable* rpm = TWordVariable::Create(&list, "AppReadings:Rpm", "r/min");
  // Adding the object that is already in the list is not treated as a duplicate, so the count
  // stays 1.
  list.Add(rpm);  // the same object again: nothing happens
  try {
    // The section differs, but only the part after the first colon is compared, so
    // "OtherSection:Rpm" clashes with "AppReadings:Rpm". The message names the class that was
    // being created.
    TByteVariable::Create(&list, "OtherSection:Rpm", "");
    FAIL() << "a second Rpm was accepted";
  } catch (const EVariableError& e) {
    EXPECT_STREQ(e.what(), "TByteVariable named \"Rpm\" already exists");
  }
  EXPECT_EQ(list.VariableCount(), 1);
  EXPECT_EQ(list.VariableByName("Rpm"), rpm);
  EXPECT_EQ(list.VariableByName("rpm"), nullptr);  // names are case-sensitive
  EXPECT_EQ(list.IndexOf(rpm), 0);
}

TEST(VariableList, OwnershipCanOnlyChangeWhileEmpty) {
  TVariableList list;
  // While the list is empty the flag may be switched either way as often as needed.
  list.SetOwnsObjects(false);
  list.SetOwnsObjects(true);
  TByteVariable::Create(&list, "B", "");
  try {
    // With one variable in the list, the change is refused and the flag keeps its last value.
    list.SetOwnsObjects(false);
    FAIL();
  } catch (const EVariableError& e) {
    EXPECT_STREQ(e.what(), "Unable to change OwnsObjects, the list is not empty");
  }
  EXPECT_TRUE(list.OwnsObjects());
}

TEST(VariableList, AppendTakesAHalfOpenRange) {
  TVariableList source;
  for (const char* name : {"A", "B", "C", "D"}) TByteVariable::Create(&source, name, "");
  struct TCase {
    int Start, End;
    std::vector<std::string> Expected;
  };
  // An End of -1 runs to the last entry, a Start at or after End gives nothing, and an End past
  // the last index is clipped: 2..99 over A-D gives C and D.
  for (const TCase& c : {TCase{1, -1, {"B", "C", "D"}}, TCase{0, 2, {"A", "B"}}, TCase{2, 2, {}},
                         TCase{3, 1, {}}, TCase{2, 99, {"C", "D"}}}) {
    TVariableList target(false);
    target.Append(source, c.Start, c.End);
    EXPECT_EQ(Names(target), c.Expected) << c.Start << ".." << c.End;
  }
}

TEST(VariableList, ResetDefaultsClearsReadingsAndResetsParameters) {
  TVariableList list;
  auto* rpm = TWordVariable::Create(&list, "AppReadings:Rpm", "");
  auto* limit = TWordVariable::CreateParam(&list, "AppBasic:Limit", 900, "");
  auto* other = TWordVariable::CreateParam(&list, "AppPanel:Other", 5, "");
  rpm->SetIntValue(800);
  limit->SetIntValue(100);
  limit->SetDirty(true);
  other->SetIntValue(6);
  TEventLog log;
  for (TVariable* v : list) log.Watch(*v);

  // Only the AppBasic parameter is reset: Limit returns to 900 and is marked clean, with a value
  // notice followed by an internal one. The reading and the AppPanel parameter keep their values.
  list.ResetDefaultValues("AppBasic");
  EXPECT_EQ(limit->IntValue(), 900);
  EXPECT_FALSE(limit->Dirty());
  EXPECT_EQ(other->IntValue(), 6);
  EXPECT_THAT(log.Take(), ElementsAre("Limit:value", "Limit:internal"));

  // An empty section selects every variable: the reading is cleared to 0 and the parameter Other
  // returns to its default of 5.
  list.ResetDefaultValues("");
  EXPECT_EQ(rpm->IntValue(), 0);
  EXPECT_EQ(other->IntValue(), 5);

  other->SetDirty(true);
  list.MarkAllVariablesClean();
  EXPECT_FALSE(other->Dirty());
}

TEST(VariableList, ClearValuesBySection) {
  TVariableList list;
  auto* a = TByteVariable::Create(&list, "S1:A", "");
  auto* b = TByteVariable::Create(&list, "S2:B", "");
  a->SetIntValue(1);
  b->SetIntValue(2);
  // Only S2 variables are zeroed, and a call without an argument then zeroes all of them.
  list.ClearValues("S2");
  EXPECT_EQ(a->IntValue(), 1);
  EXPECT_EQ(b->IntValue(), 0);
  list.ClearValues();
  EXPECT_EQ(a->IntValue(), 0);
}

TEST(VariableList, SyncEventsNamesTheFirstMismatch) {
  TVariableList mine, theirs;
  for (int i = 0; i < 10; ++i) {
    // Only the tenth pair differs ("a9" against "b9"), so the check passes indexes 0-8 and reports
    // index 9 with both names.
    TByteVariable::Create(&mine, (i == 9 ? "a" : "v") + std::to_string(i), "");
    TByteVariable::Create(&theirs, (i == 9 ? "b" : "v") + std::to_string(i), "");
  }
  try {
    mine.SyncEvents(theirs);
    FAIL();
  } catch (const EVariableError& e) {
    EXPECT_STREQ(e.what(), "Incompatible variables at index 9 (a9 - b9)");
  }
}

TEST(VariableList, RawDataComparisonFindsTheCounterpartByIndex) {
  TVariableList mine, theirs;
  auto* a = TWordVariable::Create(&mine, "A", "");
  auto* extra = TWordVariable::Create(&mine, "Extra", "");
  auto* b = TWordVariable::Create(&theirs, "A", "");
  // The counterpart is taken from the same index in the other list: a at index 0 meets b at index
  // 0.
  EXPECT_TRUE(mine.CompareRawData(theirs, *a));
  // Words are stored big-endian, so 0x0100 is stored as 01 00 against 00 00.
  b->SetIntValue(0x0100);  // differs in the first byte only
  EXPECT_FALSE(mine.CompareRawData(theirs, *a));
  // Extra sits at index 1, which theirs does not have, and the comparison then reports true.
  EXPECT_TRUE(mine.CompareRawData(theirs, *extra));  // no counterpart
}

}  // namespace
}  // namespace trel
