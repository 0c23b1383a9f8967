/*
 * Exercises the binding registry that ties model variables to user-interface controls, using fake
 * controls whose properties, events and write counts the tests set and read directly. The fixture
 * builds four variables in one list and a window holding one page, and collects the registry's log
 * in a vector. Values go to controls through ForceBindingEvents, or by marking bindings and then
 * calling ProcessBindingEvents. User edits come back through the fakes' UserSet calls, which fire
 * the named event. The tests also pin the exact EBindingError messages for faulty definitions and
 * check that a refused Bind leaves no binding behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakeBindControl.h"
#include "app/bindings/BindingRegistry.h"
#include "app/bindings/BindingTable.h"
#include "model/BoolVariable.h"
#include "model/ConversionMark.h"
#include "model/DoubleVariable.h"
#include "model/OrdinalVariable.h"
#include "model/StringVariable.h"
#include "model/VariableList.h"

namespace trel {
namespace {

using test::TFakeControl;
using test::TFakeObject;

class BindingTest : public ::testing::Test {
 protected:
  // The log lambda captures this, so it may only run while the fixture lives; the double variable
  // gets its conversion mark before any test binds it.
  BindingTest() {
    registry.SetLog([this](const std::string& text) { log.push_back(text); });
    InstallConversion(dbl, TConversionMark::C);
  }
  TVariableList vars;
  // Word starts at 2, which several tests rely on: it matches item index 1 of {"1","2","3"} and
  // shows as the caption "2".
  TWordVariable& word = *TWordVariable::CreateParam(&vars, "Word", 2, "rpm");
  TDoubleVariable& dbl = *TDoubleVariable::CreateParam(&vars, "Dbl", 0.5, "bar", 2);
  TBoolVariable& flag = *TBoolVariable::CreateParam(&vars, "Flag", 0, "", 1);
  TStringVariable& text = *TStringVariable::CreateParam(&vars, "Name", "abc", "", 8);
  TFakeControl window{"FormMain", "TFormMain", TControlKind::ckMainWindow};
  // Controls placed under this page get the category PageReadings; controls placed directly on the
  // window get FormMain.
  TFakeControl page{"PageReadings", "TTabSheet", TControlKind::ckPage, &window};
  TBindingRegistry registry;
  std::vector<std::string> log;
};

// --- Variable to control and back, the cases that matter on the screen.

TEST_F(BindingTest, FormattedComboAndListShowNoSelectionWithoutMatch) {
  // Each kind is bound, checked and unbound in turn, and Word is reset to 2 so the next kind
  // starts from the same state with no binding left.
  for (const TControlKind kind : {TControlKind::ckComboBox, TControlKind::ckListBox}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TFakeControl list("List", "TList", kind, &page);
    list.Items = {"1", "2", "3"};
    registry.Bind(word, list, "ItemIndex", {boReadOnly, boFormatted});
    registry.ForceBindingEvents("");
    EXPECT_EQ(list.ItemIndex(), 1);
    word.SetIntValue(7);
    registry.ForceBindingEvents("");
    // No item reads "7", so the selection is cleared to -1 instead of staying on the old item.
    EXPECT_EQ(list.ItemIndex(), -1);
    registry.Unbind(list);
    word.SetIntValue(2);
  }
}

TEST_F(BindingTest, FormattedComboStoresItsTextAndEmptyTextAsZero) {
  TFakeControl combo("Combo", "TComboBox", TControlKind::ckComboBox, &page);
  combo.AddEvent("OnChange");
  // A read-write formatted combo parses the text the user types into the variable on OnChange.
  registry.Bind(word, combo, "ItemIndex", {boReadWrite, boFormatted}, "OnChange");
  combo.UserSetText("Text", "42", "OnChange");
  EXPECT_EQ(word.IntValue(), 42);
  combo.UserSetText("Text", "", "OnChange");
  // Empty text is stored as 0 rather than being refused.
  EXPECT_EQ(word.IntValue(), 0);
}

// What a control shows is the variable of its value binding; a hint or a
// description says something about a variable but does not show it.
TEST_F(BindingTest, TheVariableOfAControlIsTheOneWhoseValueItShows) {
  TFakeControl hinted("Hinted", "TLabel", TControlKind::ckOther, &page);
  TFakeControl shown("Shown", "TLabel", TControlKind::ckOther, &page);
  TFakeControl unbound("Unbound", "TLabel", TControlKind::ckOther, &page);
  registry.Bind(dbl, hinted, "Hint", {boReadOnly, boVarHint});
  // Shown gets both a hint binding and, below, a value binding; only the value binding decides
  // VariableOf, so Hinted alone gives null.
  registry.Bind(dbl, shown, "Hint", {boReadOnly, boVarHint});
  registry.BindReadOnly(word, shown, [](const TVariableChange&) {});
  EXPECT_EQ(registry.VariableOf(hinted), nullptr);
  EXPECT_EQ(registry.VariableOf(shown), &word);
  EXPECT_EQ(registry.VariableOf(unbound), nullptr);
}

// A page binds its table in one call; a row it cannot bind is a fault of
// the page, named when the page is built.
TEST_F(BindingTest, ATableBindsEveryRowAndNamesTheRowItCannot) {
  TFakeControl combo("ComboWord", "TComboBox", TControlKind::ckComboBox, &page);
  combo.AddEvent("OnChange");
  // The finder resolves only ComboWord; any other name gives null, which is how BindRows learns
  // that a control is missing.
  const TControlFinder find = [&combo](std::string_view Name) -> IBindControl* {
    return Name == "ComboWord" ? &combo : nullptr;
  };
  const TBindingRow rows[] = {
      {"Word", "ComboWord", "ItemIndex", {boReadWrite, boIntValue}, "OnChange"}};
  // The row names the variable and the control; BindRows looks them up in vars and through the
  // finder and then binds as Bind would.
  BindRows(rows, vars, find, registry);
  EXPECT_EQ(registry.VariableOf(combo), &word);
  const struct {
    TBindingRow Row;
    const char* Message;
  } faults[] = {
      {{"Nothing", "ComboWord", "ItemIndex", {boReadOnly, boIntValue}},
       "No variable Nothing for the control ComboWord"},
      {{"Word", "ComboGone", "ItemIndex", {boReadOnly, boIntValue}},
       "No control ComboGone for the variable Word"},
  };
  for (const auto& fault : faults) {
    try {
      // Each faulty row is bound on its own so its message can be matched. A missing variable and
      // a missing control each throw EBindingError naming both sides.
      BindRows({&fault.Row, 1}, vars, find, registry);
      ADD_FAILURE() << fault.Message;
    } catch (const EBindingError& error) {
      EXPECT_STREQ(error.what(), fault.Message);
    }
  }
}

TEST_F(BindingTest, OneBasedItemsCountFromZero) {
  TFakeControl combo("Combo", "TComboBox", TControlKind::ckComboBox, &page);
  combo.AddEvent("OnChange");
  word.SetIntValue(1);
  // With boOneBased the item index is the value minus one: value 1 shows as index 0, and picking
  // index 2 stores 3.
  registry.Bind(word, combo, "ItemIndex", {boReadWrite, boIntValue, boOneBased}, "OnChange");
  registry.ForceBindingEvents("");
  EXPECT_EQ(combo.ItemIndex(), 0);
  combo.UserSetInt("ItemIndex", 2, "OnChange");
  EXPECT_EQ(word.IntValue(), 3);
}

TEST_F(BindingTest, DisabledItemIsRawBytesAllFF) {
  TFakeControl combo("Combo", "TComboBox", TControlKind::ckComboBox, &page);
  int pageHandlerCalls = 0;
  combo.AddEvent("OnChange");
  combo.SetEvent("OnChange", [&](IBindControl&, int) { ++pageHandlerCalls; });
  registry.Bind(word, combo, "ItemIndex", {boReadWrite, boIntValue, boDisabledItem}, "OnChange");

  // Raw bytes that are all 0xFF mark the disabled state, which shows as item 0 whatever index the
  // combo held before (3 here).
  word.RawDataFillWith(0xFF);
  combo.Prop("ItemIndex").Int = 3;
  registry.ForceBindingEvents("");
  EXPECT_EQ(combo.ItemIndex(), 0);

  word.SetIntValue(5);
  // Choosing item 0 writes all 0xFF back instead of a number, and the page's own OnChange handler
  // still runs once.
  combo.UserSetInt("ItemIndex", 0, "OnChange");
  EXPECT_TRUE(word.RawDataContainsOnly(0xFF));
  EXPECT_EQ(pageHandlerCalls, 1);

  // Any other index is stored as the plain integer, 4 here, with no offset, and the page handler
  // runs again.
  combo.UserSetInt("ItemIndex", 4, "OnChange");
  EXPECT_EQ(word.IntValue(), 4);
  EXPECT_EQ(pageHandlerCalls, 2);
}

TEST_F(BindingTest, DoubleTablePositionsRoundToOneDecimal) {
  const double table[] = {0.5, 1.0};
  struct TCase {
    double Value;
    TControlKind Kind;
    int Position;
  };
  // The value is rounded to one decimal and looked up in {0.5, 1.0}. 1.04 becomes 1.0, position 1.
  // 1.06 becomes 1.1, which is not in the table, so a combo gets -1 while a Position property gets
  // 0. 0.45 gives 0 the same way.
  const TCase cases[] = {
      {1.04, TControlKind::ckComboBox, 1},
      {1.06, TControlKind::ckComboBox, -1},
      {1.06, TControlKind::ckOther, 0},
      {0.45, TControlKind::ckOther, 0},  // ties go to the even neighbour: 0.4
      {0.5, TControlKind::ckComboBox, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    TFakeControl control("Ctl", "TCtl", c.Kind, &page);
    if (c.Kind == TControlKind::ckOther) control.AddProperty("Position", TPropertyKind::pkInteger);
    const char* property = c.Kind == TControlKind::ckOther ? "Position" : "ItemIndex";
    // 99 is overwritten in every case, which proves each expected position came from the update.
    control.Prop(property).Int = 99;
    registry.Bind(dbl, control, property, {boReadOnly, boDoubleArray}).SetArray(table, 1.0);
    dbl.SetDoubleValue(c.Value);
    registry.ForceBindingEvents("");
    EXPECT_EQ(control.Prop(property).Int, c.Position);
    registry.Unbind(control);
  }
}

TEST_F(BindingTest, TablePositionOutsideTheTableStoresTheDefaultEntry) {
  TFakeControl combo("Combo", "TComboBox", TControlKind::ckComboBox, &page);
  combo.AddEvent("OnChange");
  const std::int32_t table[] = {10, 20, 30};
  // The default entry is 20, so an index outside 0..2, either 7 or -1, stores 20 rather than
  // failing; index 2 stores 30.
  registry.Bind(word, combo, "ItemIndex", {boReadWrite, boIntArray}, "OnChange")
      .SetArray(table, 20);
  for (const int position : {7, -1}) {
    word.SetIntValue(10);
    combo.UserSetInt("ItemIndex", position, "OnChange");
    EXPECT_EQ(word.IntValue(), 20) << position;
  }
  combo.UserSetInt("ItemIndex", 2, "OnChange");
  EXPECT_EQ(word.IntValue(), 30);
  word.SetIntValue(11);
  registry.ForceBindingEvents("");
  // 11 is not in the table, so the combo shows no item.
  EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST_F(BindingTest, TablesRefuseADefaultTheyDoNotHold) {
  TFakeControl combo("Combo", "TComboBox", TControlKind::ckComboBox, &page);
  const std::int32_t ints[] = {1, 2};
  const double doubles[] = {0.5};
  TBinding& intBinding = registry.Bind(word, combo, "ItemIndex", {boReadOnly, boIntArray});
  // 3 is not in {1, 2}, and a double table does not fit a boIntArray binding; both are refused.
  EXPECT_THROW(intBinding.SetArray(ints, 3), EBindingError);
  EXPECT_THROW(intBinding.SetArray(doubles, 0.5), EBindingError);
  TBinding& plain = registry.Bind(dbl, combo, "ItemIndex", {boReadOnly, boIntValue});
  try {
    // A binding without boIntArray refuses any integer table, with a message naming the option
    // that would allow it.
    plain.SetArray(ints, 1);
    FAIL();
  } catch (const EBindingError& e) {
    EXPECT_STREQ(e.what(),
                 "Unable to set Integer array-index information for TBinding, use boIntArray if "
                 "you need this");
  }
}

TEST_F(BindingTest, CheckBoxClickHandlerRunsOnlyForTheUsersClick) {
  TFakeControl box("Box", "TCheckBox", TControlKind::ckCheckBox, &page);
  int clicks = 0;
  box.SetEvent("OnClick", [&](IBindControl&, int) { ++clicks; });
  registry.Bind(flag, box, "Checked", {boReadWrite, boBoolValue}, "OnClick");
  flag.SetEnabled(true);
  // The flag's enabled state shows as checked, and pushing it to the box does not call the page's
  // OnClick; only the user's click below does.
  registry.ForceBindingEvents("");
  EXPECT_EQ(box.Prop("Checked").Int, 1);
  EXPECT_EQ(clicks, 0);

  box.UserSetInt("Checked", 0, "OnClick");
  // Unchecking stores false into the flag's Enabled, and the page handler runs exactly once.
  EXPECT_FALSE(flag.Enabled());
  EXPECT_EQ(clicks, 1);
}

TEST_F(BindingTest, CustomBindingsForwardWithTheirReasons) {
  TFakeControl edit("Edit", "TEdit", TControlKind::ckOther, &page);
  edit.AddEvent("OnExit");
  std::vector<TChangeReasons> reasons;
  int previous = 0;
  edit.SetEvent("OnExit", [&](IBindControl&, int) { ++previous; });
  // Custom callbacks get the reason for each change: the read side sees crInternal when the
  // registry pushes, the write side sees crUserChange when OnExit fires, and the control's
  // previous OnExit handler still runs.
  registry.BindReadWrite(
      word, edit, [&](const TVariableChange& c) { reasons.push_back(c.Reason); },
      [&](const TVariableChange& c) { reasons.push_back(c.Reason); }, "OnExit");
  registry.ForceBindingEvents("");
  edit.Fire("OnExit");
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_EQ(reasons[0], TChangeReasons{crInternal});
  EXPECT_EQ(reasons[1], TChangeReasons{crUserChange});
  EXPECT_EQ(previous, 1);
}

TEST_F(BindingTest, TextPropertiesShowTheChosenText) {
  // The unit set here appears under boDblUnit, while boVarUnit keeps the variable's own unit, rpm.
  word.SetDblUnit("kPa");
  struct TCase {
    TBindOption Option;
    std::string Expected;
  };
  const TCase cases[] = {
      {boFormatted, "2"},   {boVarUnit, "[rpm]"}, {boDblUnit, "[kPa]"},
      {boIntAsString, "2"}, {boVarDesc, "Word"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Option);
    TFakeControl label("Label", "TLabel", TControlKind::ckOther, &page);
    // The caption starts as "x" so every expected text is known to have been written.
    label.AddProperty("Caption", TPropertyKind::pkText).Text = "x";
    registry.Bind(word, label, "Caption", {boReadOnly, c.Option});
    registry.ForceBindingEvents("");
    EXPECT_EQ(label.Prop("Caption").Text, c.Expected);
    registry.Unbind(label);
  }
  TFakeControl edit("Edit", "TEdit", TControlKind::ckOther, &page);
  edit.AddProperty("Text", TPropertyKind::pkText);
  edit.AddEvent("OnChange");
  // A read-write string binding sends the text out as it is and stores an edit back unchanged.
  registry.Bind(text, edit, "Text", {boReadWrite, boStringValue}, "OnChange");
  registry.ForceBindingEvents("");
  EXPECT_EQ(edit.Prop("Text").Text, "abc");
  edit.UserSetText("Text", "xyz", "OnChange");
  EXPECT_EQ(text.StringValue(), "xyz");
}

TEST_F(BindingTest, DottedPathReachesASubObject) {
  TFakeObject font("TFont");
  font.AddProperty("Size", TPropertyKind::pkInteger);
  TFakeControl label("Label", "TLabel", TControlKind::ckOther, &page);
  label.AddProperty("Font", TPropertyKind::pkOther).Object = &font;
  label.AddProperty("Empty", TPropertyKind::pkOther);
  // The path is split at the dot: Font names the sub-object and Size a property on it.
  registry.Bind(word, label, "Font.Size", {boReadOnly, boIntValue});
  registry.ForceBindingEvents("");
  EXPECT_EQ(font.Property("Size").Int, 2);
  // Empty has no object behind it, and a space before the dot makes the name unknown; both are
  // refused when Bind is called.
  EXPECT_THROW(registry.Bind(dbl, label, "Empty.Size", {boReadOnly, boIntValue}), EBindingError);
  EXPECT_THROW(registry.Bind(dbl, label, "Font .Size", {boReadOnly, boIntValue}), EBindingError);
}

// --- Programming faults of page definitions: one message each, and no
// binding left behind.

TEST_F(BindingTest, BindRefusesOptionsThatDoNotFit) {
  struct TCase {
    const char* Name;
    TPropertyKind Kind;
    TBindOptions Options;
    const char* Event;
    bool StringVariable;
    const char* Message;
  };
  using K = TPropertyKind;
  // Each case is one misconfiguration with its exact message. The property P, the control Ctl and
  // the variable Word fill the names in the text, and the option sets name the rule that was
  // broken: a missing value option, a wrong kind for the property, a read-write binding without an
  // event, or a read-only binding with one.
  const TCase cases[] = {
      {"int no option",
       K::pkInteger,
       {boReadOnly},
       "",
       false,
       "No required binding option specified for Integer property, use one of: boFormatted, "
       "boIntValue, boBoolValue"},
      {"float no option",
       K::pkFloat,
       {boReadOnly, boIntValue},
       "",
       false,
       "No required binding option specified for Float property, use one of: boDoubleValue"},
      {"enum no option",
       K::pkEnumeration,
       {boReadOnly, boFormatted},
       "",
       false,
       "No required binding option specified for Enumeration property, use one of: boIntValue, "
       "boBoolValue"},
      {"text int",
       K::pkText,
       {boReadOnly, boIntValue},
       "",
       false,
       "Unable to bind IntValue to property P (string), use boFormatted instead"},
      {"text other",
       K::pkText,
       {boReadOnly, boDoubleValue},
       "",
       false,
       "Unsupported combination of binding options"},
      {"string on word",
       K::pkText,
       {boReadOnly, boStringValue},
       "",
       false,
       "Unable to bind StringValue (read mode) for variable Word (TWordVariable), it is not a "
       "TStringVariable"},
      {"object",
       K::pkOther,
       {boReadOnly, boIntValue},
       "",
       false,
       "Binding not implemented for property: P of type: TFont"},
      {"rw no event",
       K::pkInteger,
       {boReadWrite, boIntValue},
       "",
       false,
       "Error while binding Word to Ctl, with [boReadWrite] option and unknown control OnChange "
       "event"},
      {"ro with event",
       K::pkInteger,
       {boReadOnly, boIntValue},
       "OnChange",
       false,
       "Error while binding Word to Ctl, with [boReadOnly] option and non-empty control OnChange "
       "event (OnChange)"},
      {"formatted back",
       K::pkInteger,
       {boReadWrite, boFormatted},
       "OnChange",
       false,
       "Unable to bind Formatted to property P (Integer), use boIntValue instead"},
      {"text back",
       K::pkText,
       {boReadWrite, boFormatted},
       "OnChange",
       false,
       "Unable to bind property P for variable Word (TWordVariable), use boStringValue instead"},
      {"updown float",
       K::pkFloat,
       {boReadWrite, boDoubleValue},
       "OnOther",
       false,
       "Unsupported event type other (OnOther)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakeControl control("Ctl", "TCtl", TControlKind::ckOther, &page);
    control.AddProperty("P", c.Kind);
    control.AddEvent("OnChange");
    // OnOther is registered with the ekOther kind, which the registry does not handle; the last
    // case depends on it.
    control.AddEvent("OnOther", TEventKind::ekOther);
    TVariable& variable = c.StringVariable ? static_cast<TVariable&>(text) : word;
    try {
      registry.Bind(variable, control, "P", c.Options, c.Event);
      ADD_FAILURE() << "bound";
    } catch (const EBindingError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
    // A refused Bind leaves the registry empty, so no case sees the bindings of an earlier one.
    EXPECT_EQ(registry.BindingCount(), 0u);
  }
}

TEST_F(BindingTest, OneVariableDrivesSeveralPropertiesButNotOneTwice) {
  TFakeControl edit("Edit", "TEdit", TControlKind::ckOther, &page);
  edit.AddProperty("Text", TPropertyKind::pkText);
  registry.Bind(word, edit, "Text", {boReadOnly, boFormatted});
  try {
    // The same variable cannot drive the same property twice; a second property such as Hint is
    // allowed.
    registry.Bind(word, edit, "Text", {boReadOnly, boFormatted});
    FAIL();
  } catch (const EBindingError& e) {
    EXPECT_STREQ(e.what(), "Control Edit has been already bound to Word");
  }
  EXPECT_NO_THROW(registry.Bind(word, edit, "Hint", {boReadOnly, boVarHint}));
  // A custom read-only binding and a value-property binding exclude each other on one control,
  // whichever comes first.
  EXPECT_THROW(registry.BindReadOnly(word, edit, [](const TVariableChange&) {}), EBindingError);

  TFakeControl other("Other", "TEdit", TControlKind::ckOther, &page);
  other.AddProperty("Text", TPropertyKind::pkText);
  registry.BindReadOnly(dbl, other, [](const TVariableChange&) {});
  EXPECT_THROW(registry.Bind(dbl, other, "Text", {boReadOnly, boFormatted}), EBindingError);
  EXPECT_NO_THROW(registry.Bind(dbl, other, "Hint", {boReadOnly, boVarHint}));
  // An unknown property name and an empty one are both refused.
  EXPECT_THROW(registry.Bind(dbl, other, "Missing", {boReadOnly, boFormatted}), EBindingError);
  EXPECT_THROW(registry.Bind(flag, other, "", {boReadOnly}), EBindingError);
}

// --- The registry: categories, update errors, threads, hints.

TEST_F(BindingTest, CategoriesComeFromThePageAndFilterUpdates) {
  TFakeControl onPage("OnPage", "TLabel", TControlKind::ckOther, &page);
  TFakeControl onWindow("OnWindow", "TLabel", TControlKind::ckOther, &window);
  TFakeControl elsewhere("Elsewhere", "TLabel");
  for (TFakeControl* c : {&onPage, &onWindow, &elsewhere})
    c->AddProperty("Caption", TPropertyKind::pkText);
  EXPECT_EQ(registry.Bind(word, onPage, "Caption", {boReadOnly, boFormatted}).Category(),
            "PageReadings");
  EXPECT_EQ(registry.Bind(word, onWindow, "Caption", {boReadOnly, boFormatted}).Category(),
            "FormMain");
  EXPECT_EQ(registry.Bind(word, elsewhere, "Caption", {boReadOnly, boFormatted}).Category(), "");

  // After marking, processing for a page writes only the bindings in that category, plus the ones
  // with an empty category. The window's FormMain matches neither page name here.
  registry.MarkBindingsForUpdate(&word);
  registry.ProcessBindingEvents("OtherPage");
  EXPECT_EQ(onPage.Writes, 0);
  EXPECT_EQ(onWindow.Writes, 0);
  EXPECT_EQ(elsewhere.Writes, 1);
  registry.ProcessBindingEvents("PageReadings");
  EXPECT_EQ(onPage.Writes, 1);
  registry.ProcessBindingEvents("PageReadings");  // nothing marked any more
  EXPECT_EQ(onPage.Writes, 1);
}

TEST_F(BindingTest, ASectionRefreshMarksOnlyThatSectionsBindings) {
  // The variable's name carries a section prefix before the colon, and marking the section
  // AppBasic marks only bindings of variables named that way.
  TWordVariable& idle = *TWordVariable::CreateParam(&vars, "AppBasic:IdleRpm", 800, "rpm");
  TFakeControl a("A", "TLabel", TControlKind::ckOther, &page);
  TFakeControl b("B", "TLabel", TControlKind::ckOther, &page);
  a.AddProperty("Caption", TPropertyKind::pkText);
  b.AddProperty("Caption", TPropertyKind::pkText);
  TBinding& basic = registry.Bind(idle, a, "Caption", {boReadOnly, boFormatted});
  TBinding& other = registry.Bind(word, b, "Caption", {boReadOnly, boFormatted});
  registry.MarkSectionBindingsForUpdate("AppBasic");
  EXPECT_TRUE(basic.RequiresUpdate());
  EXPECT_FALSE(other.RequiresUpdate());
}

TEST_F(BindingTest, UpdateErrorsAreCountedLoggedAndRaisedOnlyWhenAsked) {
  TFakeControl label("Label", "TLabel", TControlKind::ckOther, &page);
  label.AddProperty("Caption", TPropertyKind::pkText);
  TBinding& binding = registry.Bind(word, label, "Caption", {boReadOnly, boFormatted});
  EXPECT_FALSE(registry.BindingErrorsVisible());

  // An empty control name makes each update fail. Every failure is counted and logged, and the
  // mark is still cleared, so a failing binding is not retried on every pass.
  label.SetName("");
  registry.MarkBindingsForUpdate(&word);
  registry.ProcessBindingEvents("");
  registry.MarkBindingsForUpdate(&word);
  registry.ProcessBindingEvents("");
  EXPECT_EQ(registry.BindingErrorsCount(), 2);
  EXPECT_FALSE(binding.RequiresUpdate());
  EXPECT_TRUE(registry.BindingErrorsVisible());
  // The caption shows the error count, and Raise shows whether raising is switched on: 0 here and
  // 1 after SetRaiseBindingErrors.
  EXPECT_EQ(registry.BindingErrorsCaption(), "EBindingError : 2 (+0)  Raise : 0");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(),
            "[UpdateBoundControl] EBindingError: UpdateControl --- Control.Name is empty  "
            "[Binding.DebugInfo]  Control = Label:TLabel  Parent = PageReadings:TTabSheet  "
            "Variable = Word:TWordVariable");

  // With raising on, a direct update throws as well as counting the error.
  label.NameUnreadable = true;
  registry.SetRaiseBindingErrors(true);
  EXPECT_THROW(registry.UpdateBoundControl(binding), EBindingError);
  EXPECT_EQ(registry.BindingErrorsCount(), 3);
  EXPECT_EQ(registry.BindingErrorsCaption(), "EBindingError : 3 (+0)  Raise : 1");
}

TEST_F(BindingTest, AChangeOnAnotherThreadWaitsForTheUserInterfaceThread) {
  TFakeControl label("Label", "TLabel", TControlKind::ckOther, &page);
  label.AddProperty("Caption", TPropertyKind::pkText);
  TBinding& binding = registry.Bind(word, label, "Caption", {boReadOnly, boFormatted});
  // On a thread other than the test's own, updates and processing leave the control untouched and
  // keep the mark; the next processing on the test's thread writes "9" and clears it.
  std::thread worker([&] {
    word.SetIntValue(9);
    registry.MarkBindingsForUpdate(&word);
    // Not the user-interface thread: the control stays untouched, the mark stays.
    registry.UpdateBoundControl(binding);
    registry.ProcessBindingEvents("");
  });
  worker.join();
  EXPECT_EQ(label.Writes, 0);
  EXPECT_TRUE(binding.RequiresUpdate());
  registry.ProcessBindingEvents("");
  EXPECT_EQ(label.Prop("Caption").Text, "9");
  EXPECT_FALSE(binding.RequiresUpdate());
}

TEST_F(BindingTest, EchoesOfAnUpdateAreNotEditsAndRefusedValuesComeBack) {
  TFakeControl spin("Spin", "TSpinEdit", TControlKind::ckOther, &page);
  spin.AddProperty("Value", TPropertyKind::pkInteger);
  spin.AddEvent("OnChange");
  int edits = 0;
  // EditVariable wraps each user edit, so counting its calls shows that the echo of
  // ForceBindingEvents is not treated as one.
  registry.Context().EditVariable = [&](TVariable& v, const std::function<void(TVariable&)>& w) {
    ++edits;
    w(v);
  };
  int refused = 0;
  registry.Context().OnRefusedValue = [&](TBinding&, const std::exception&) { ++refused; };
  TBinding& binding = registry.Bind(word, spin, "Value", {boReadWrite, boIntValue}, "OnChange");
  // The fake fires OnChange whenever the registry writes Value, as a real spin edit would; the
  // registry must ignore that echo.
  spin.EventOnSet = "OnChange";
  registry.ForceBindingEvents("");
  EXPECT_EQ(spin.Prop("Value").Int, 2);
  EXPECT_EQ(edits, 0);
  spin.UserSetInt("Value", 3, "OnChange");
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(word.IntValue(), 3);

  word.SetLimits(0, 100);
  // 500 is above the limit of 100: the value is refused and reported, the variable keeps 3, and
  // the binding is marked so the control is set back to 3.
  spin.UserSetInt("Value", 500, "OnChange");
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(word.IntValue(), 3);
  EXPECT_TRUE(binding.RequiresUpdate());
  registry.ProcessBindingEvents("");
  EXPECT_EQ(spin.Prop("Value").Int, 3);
}

TEST_F(BindingTest, UnbindGivesTheControlsTheirHandlersBack) {
  TFakeControl panel("Panel", "TPanel", TControlKind::ckOther, &page);
  TFakeControl a("A", "TSpinEdit", TControlKind::ckOther, &panel);
  TFakeControl b("B", "TSpinEdit", TControlKind::ckOther, &page);
  int pageCalls = 0;
  for (TFakeControl* c : {&a, &b}) {
    c->AddProperty("Value", TPropertyKind::pkInteger);
    c->AddEvent("OnChange");
    c->SetEvent("OnChange", [&](IBindControl&, int) { ++pageCalls; });
    registry.Bind(word, *c, "Value", {boReadWrite, boIntValue}, "OnChange");
    registry.Bind(dbl, *c, "Value", {boReadWrite, boIntValue}, "OnChange");
  }
  // Unbinding the panel drops the two bindings of its child A and leaves B's two.
  registry.UnbindControls(panel);
  EXPECT_EQ(registry.BindingCount(), 2u);
  // A's edit no longer reaches Word, but A's own handler is back and runs.
  a.UserSetInt("Value", 7, "OnChange");
  EXPECT_EQ(word.IntValue(), 2);
  EXPECT_EQ(pageCalls, 1);
  b.UserSetInt("Value", 8, "OnChange");
  EXPECT_EQ(word.IntValue(), 8);
  EXPECT_EQ(pageCalls, 2);
  registry.Unbind(b);
  // After B is unbound, its handler still runs and Word stays at 8.
  b.UserSetInt("Value", 9, "OnChange");
  EXPECT_EQ(word.IntValue(), 8);
  EXPECT_EQ(pageCalls, 3);
}

TEST_F(BindingTest, ExtraHintsSkipTaggedAndAlreadyHintedControls) {
  // The bars split the extra text into a bold title, a description and a note.
  word.SetVarExtra("Idle speed|Engine speed at idle|Set by the auto-setup");
  TFakeControl plain("Plain", "TLabel", TControlKind::ckOther, &page);
  TFakeControl tagged("Tagged", "TLabel", TControlKind::ckOther, &page);
  TFakeControl hinted("Hinted", "TLabel", TControlKind::ckOther, &page);
  tagged.TagValue = -1;
  for (TFakeControl* c : {&plain, &tagged, &hinted}) {
    c->AddProperty("Caption", TPropertyKind::pkText);
    registry.Bind(word, *c, "Caption", {boReadOnly, boFormatted});
  }
  registry.Bind(dbl, hinted, "Hint", {boReadOnly, boDblHint});
  // A Tag of -1 opts a control out, and a control with its own hint binding keeps that hint, so
  // only Plain gets the extra one. Switching extra hints off clears it again.
  registry.PrepareBindingsForExtraHints();
  registry.UpdateBindingsForExtraHints(true, [](const std::string& s) { return s; });
  registry.ProcessBindingEvents("");
  EXPECT_EQ(plain.Prop("Hint").Text,
            "<p><b>Idle speed</b><br></p><p>Engine speed at idle</p><p>Set by the auto-setup</p>");
  EXPECT_EQ(tagged.Prop("Hint").Text, "");
  EXPECT_EQ(hinted.Prop("Hint").Text, "");
  registry.UpdateBindingsForExtraHints(false, [](const std::string& s) { return s; });
  registry.ProcessBindingEvents("");
  EXPECT_EQ(plain.Prop("Hint").Text, "");
}

TEST_F(BindingTest, ComboTablesPickPositionsAndDefaults) {
  TFakeControl combo("Combo", "TComboBox", TControlKind::ckComboBox, &page);
  const double doubles[] = {0.5, 1.0, 1.5};
  dbl.SetDoubleValue(1.0);
  // 1.0 is the table's second entry; 1.2 matches no entry and gives -1.
  TBindingRegistry::UpdateComboUsingTabIndex(combo, dbl, doubles);
  EXPECT_EQ(combo.ItemIndex(), 1);
  dbl.SetDoubleValue(1.2);
  TBindingRegistry::UpdateComboUsingTabIndex(combo, dbl, doubles);
  EXPECT_EQ(combo.ItemIndex(), -1);

  const std::int32_t ints[] = {100, 200};
  struct TCase {
    int ItemIndex, DefaultIndex;
    std::int32_t Stored;
  };
  // An index in range stores that entry; an index out of range falls back to the default index;
  // with no valid default either, 0 is stored.
  for (const TCase c : {TCase{1, 0, 200}, TCase{5, 0, 100}, TCase{-1, 1, 200}, TCase{-1, -1, 0}}) {
    combo.Prop("ItemIndex").Int = c.ItemIndex;
    registry.ChangeVariableUsingComboIndex(combo, word, c.DefaultIndex, ints);
    EXPECT_EQ(word.IntValue(), c.Stored) << c.ItemIndex << " " << c.DefaultIndex;
  }
}

TEST(FormatHTMLHintTest, EscapesAndSplitsAtBars) {
  struct TCase {
    const char* Text;
    const char* Html;
  };
  // Text without a bar is only escaped. With bars, the first part becomes a bold paragraph and
  // each further part its own paragraph, even an empty trailing one.
  const TCase cases[] = {
      {"a < b", "a &lt; b"},
      {"plain", "plain"},
      {"T|one", "<p><b>T</b><br></p><p>one</p>"},
      {"T|<x>|", "<p><b>T</b><br></p><p>&lt;x&gt;</p><p></p>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(FormatHTMLHint(c.Text), c.Html) << c.Text;
}

}  // namespace
}  // namespace trel
