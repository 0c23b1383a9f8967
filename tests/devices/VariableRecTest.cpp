// Recorder variable lists: categories, lookups, and Assign, which marks the
// list changed only when the offer really changed.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "devices/VariableRec.h"
#include "model/VariableList.h"

namespace trel {
namespace {

class VariableRecTest : public ::testing::Test {
 protected:
  // Vars is declared before Rpm and Pcol, so it already exists when the initializer list creates
  // the two variables into it.
  VariableRecTest()
      : Rpm(*TWordVariable::Create(&Vars, "AppReadings:Rpm", "r/min")),
        Pcol(*TWordVariable::Create(&Vars, "AppReadings:Pcol", "bar")) {}

  // SetCategory applies to every later Add, so each record takes the category current at its own
  // Add; calling Fill on two lists gives two equal lists.
  void Fill(TVariableRecList& List) {
    List.SetCategory("Engine");
    List.Add(&Rpm, 0, 8000, 0x0000FF, true, true, false);
    List.SetCategory("Gas");
    List.Add(&Pcol, -1, 3.5, 0x00FF00, false, true, true);
  }

  TVariableList Vars;
  TWordVariable& Rpm;
  TWordVariable& Pcol;
};

TEST_F(VariableRecTest, RecordsTakeTheCategoryCurrentWhenAdded) {
  TVariableRecList list;
  Fill(list);
  // ASSERT stops the test here if the count is wrong, before list[0] and list[1] are read.
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list[0].Category, "Engine");
  EXPECT_EQ(list[1].Category, "Gas");
  EXPECT_EQ(list[1].Source, &Pcol);
  // Contains matches the variable's plain name, case-sensitive, without the "AppReadings:" section
  // prefix.
  EXPECT_TRUE(list.Contains("Pcol"));
  EXPECT_FALSE(list.Contains("pcol"));
  EXPECT_FALSE(list.Contains("AppReadings:Pcol"));
  // Adding a copy of the first record returns 2: the third position, after the two records already
  // there.
  EXPECT_EQ(list.Add(std::make_unique<TVariableRec>(list[0])), 2u);
}

TEST_F(VariableRecTest, AssigningAnEqualListChangesNothing) {
  TVariableRecList offer, kept;
  Fill(offer);
  Fill(kept);
  const TVariableRec* first = &kept[0];
  // An equal offer leaves the list as it was: Changed stays false and the same record objects
  // remain in place.
  kept.Assign(&offer);
  EXPECT_FALSE(kept.Changed());
  EXPECT_EQ(&kept[0], first);
}

using TRecEdit = std::function<void(TVariableRec&, TVariable&)>;

// The parameter edits one record of the offer; its second argument supplies another variable, used
// to repoint Source.
class VariableRecChangeTest : public VariableRecTest,
                              public ::testing::WithParamInterface<TRecEdit> {};

TEST_P(VariableRecChangeTest, AnyDifferenceRebuildsTheListAsACopy) {
  TVariableRecList offer, kept;
  Fill(offer);
  Fill(kept);
  // Only the second record of the offer differs, so any single differing field must be enough to
  // count as a change.
  GetParam()(offer[1], Rpm);
  kept.Assign(&offer);
  // Changed is read once: the first read reports the rebuild and also clears the flag.
  EXPECT_TRUE(kept.Changed());
  EXPECT_FALSE(kept.Changed());  // reading it cleared it
  ASSERT_EQ(kept.Count(), 2u);
  // The kept list now holds copies: equal to the offer's records, yet distinct objects.
  EXPECT_TRUE(kept[1].Equals(&offer[1]));
  EXPECT_NE(&kept[1], &offer[1]);
  EXPECT_EQ(kept[0].Category, "Engine");  // categories travel with the copy
}

// Each lambda changes one field; the RangeMin case shows that a difference of one ten-millionth is
// still a change.
INSTANTIATE_TEST_SUITE_P(
    Fields, VariableRecChangeTest,
    ::testing::Values([](TVariableRec& r, TVariable&) { r.Color = 0x00FF01; },
                      [](TVariableRec& r, TVariable&) { r.RangeMin = -1.0000001; },
                      [](TVariableRec& r, TVariable&) { r.RangeMax = 4; },
                      [](TVariableRec& r, TVariable&) { r.Recorded = true; },
                      [](TVariableRec& r, TVariable&) { r.Visible = false; },
                      [](TVariableRec& r, TVariable&) { r.Permanent = false; },
                      [](TVariableRec& r, TVariable&) { r.Category = "Other"; },
                      [](TVariableRec& r, TVariable& other) { r.Source = &other; }));

// Filling an empty list, taking a longer offer and taking no offer at all (nullptr, which empties
// the list) each set Changed.
TEST_F(VariableRecTest, ALongerOrShorterOfferOrNoneIsAChange) {
  TVariableRecList offer, kept;
  Fill(offer);
  kept.Assign(&offer);
  EXPECT_TRUE(kept.Changed());
  offer.Add(&Rpm, 0, 1, 0, true, true, false);
  kept.Assign(&offer);
  EXPECT_TRUE(kept.Changed());
  EXPECT_EQ(kept.Count(), 3u);
  kept.Assign(nullptr);
  EXPECT_TRUE(kept.Changed());
  EXPECT_EQ(kept.Count(), 0u);
}

// Equals gives false for a null record and true for the record itself.
TEST_F(VariableRecTest, EqualsNeedsAnotherRecord) {
  const TVariableRec rec(&Rpm, 0, 1, 0, true, true, false);
  EXPECT_FALSE(rec.Equals(nullptr));
  EXPECT_TRUE(rec.Equals(&rec));
}

}  // namespace
}  // namespace trel
