/*
 * Tests the adapter that lets the binding layer reach a Qt object's properties, children and
 * signals by name, using a fixture page of widgets. Each case finds a named object on the page and
 * takes its single adapter from the owning TQtBindControls. The cases then check how names and
 * aliases resolve to Qt properties and kinds, how values round-trip through the widgets, how
 * dotted paths walk children and object-valued properties, and what item lists report. The event
 * cases show the window first, install one handler per event, fire it through a widget change and
 * clear it again.
 */
#include <gtest/gtest.h>

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

#include "ControlPage.h"
#include "ui/widgets/QtBindControl.h"
#include "ui/widgets/QtBindControls.h"

namespace trel::ui {
namespace {

using test::TControlPage;

class QtBindControlTest : public testing::Test {
 protected:
  // Looks the object up through the page's name index. It throws logic_error for an unknown name,
  // so a misspelt fixture name fails the case here instead of reaching Controls.Of, which rejects
  // a null object with invalid_argument.
  TQtBindControl& Of(const char* Name) {
    QObject* object = Page[Name];
    if (!object) throw std::logic_error(std::string("no object ") + Name);
    return Controls.Of(object);
  }
  // The Qt property an index stands for, to see which one an alias chose.
  static std::string QtName(const TQtBindControl& Control, int Index) {
    // Only indexes below the meta-object's propertyCount are real Qt properties; child indexes lie
    // at or past it, so this must not be given one of those.
    return Control.Object().metaObject()->property(Index).name();
  }

  // Declared before Page, so Page is destroyed first while the owner still exists to drop its
  // adapters.
  TQtBindControls Controls;
  TControlPage Page;
};

// One expectation: the control, the name asked for, the Qt property it must resolve to, and that
// property's kind and type name.
struct TPropertyCase {
  const char* Control;
  const char* Name;
  const char* QtName;
  TPropertyKind Kind;
  const char* TypeName;
};

// An alias maps to a different Qt property per class: Caption becomes text on a check box or
// label, title on a group box and windowTitle on the main window. Bool properties are reported as
// enumerations.
TEST_F(QtBindControlTest, PropertiesAndAliasesResolveToQtPropertiesOfTheirKind) {
  const TPropertyCase cases[] = {
      {"CheckLpg", "checked", "checked", TPropertyKind::pkEnumeration, "bool"},
      {"CheckLpg", "Checked", "checked", TPropertyKind::pkEnumeration, "bool"},
      {"CheckLpg", "Caption", "text", TPropertyKind::pkText, "QString"},
      {"ComboFuel", "ItemIndex", "currentIndex", TPropertyKind::pkInteger, "int"},
      {"ComboFuel", "Text", "currentText", TPropertyKind::pkText, "QString"},
      {"ComboFuel", "count", "count", TPropertyKind::pkInteger, "int"},
      {"ListInjectors", "ItemIndex", "currentRow", TPropertyKind::pkInteger, "int"},
      {"EditVin", "Text", "text", TPropertyKind::pkText, "QString"},
      {"EditVin", "Hint", "toolTip", TPropertyKind::pkText, "QString"},
      {"EditVin", "Enabled", "enabled", TPropertyKind::pkEnumeration, "bool"},
      {"EditVin", "Visible", "visible", TPropertyKind::pkEnumeration, "bool"},
      {"EditVin", "maxLength", "maxLength", TPropertyKind::pkInteger, "int"},
      {"EditVin", "echoMode", "echoMode", TPropertyKind::pkEnumeration, "QLineEdit::EchoMode"},
      {"SpinCylinders", "Position", "value", TPropertyKind::pkInteger, "int"},
      {"SpinRatio", "Position", "value", TPropertyKind::pkFloat, "double"},
      {"LabelInjectors", "Caption", "text", TPropertyKind::pkText, "QString"},
      {"LabelInjectors", "font", "font", TPropertyKind::pkOther, "QFont"},
      {"GroupTiming", "Caption", "title", TPropertyKind::pkText, "QString"},
      {"FormMain", "Caption", "windowTitle", TPropertyKind::pkText, "QString"},
      {"FormMain", "windowOpacity", "windowOpacity", TPropertyKind::pkFloat, "double"},
  };
  // SCOPED_TRACE labels each failure with Control.Name, so the failing row in the table can be
  // told apart.
  for (const TPropertyCase& c : cases) {
    SCOPED_TRACE(std::string(c.Control) + "." + c.Name);
    TQtBindControl& control = Of(c.Control);
    const int index = control.PropertyIndex(c.Name);
    ASSERT_GE(index, 0);
    EXPECT_EQ(QtName(control, index), c.QtName);
    EXPECT_EQ(control.PropertyKind(index), c.Kind);
    EXPECT_EQ(control.PropertyTypeName(index), c.TypeName);
  }
}

// Each name is one that the adapter must refuse for that control, with -1 as the not-found result.
TEST_F(QtBindControlTest, NamesThatMeanNothingForTheControlAreNotFound) {
  const std::pair<const char*, const char*> cases[] = {
      {"CheckLpg", "Nonsense"},
      {"CheckLpg", "CHECKED"},          // Qt names are matched exactly
      {"EditVin", "Position"},          // no value to a line edit
      {"EditVin", "ItemIndex"},         // only combo and list boxes have one
      {"PageInjection", "Caption"},     // a page inside the window has no caption
      {"LabelInjectors", "tag"},        // a dynamic property is no bindable property
      {"PageInjection", "ComboBogus"},  // no such child either
      {"Pages", "CheckLpg"},            // a grandchild is not a direct child
      {"CheckLpg", ""},
  };
  // PropertyIndex returns -1 for the name rather than throwing, which is why Of's result can be
  // used directly.
  for (const auto& [name, property] : cases) {
    SCOPED_TRACE(std::string(name) + "." + property);
    EXPECT_EQ(Of(name).PropertyIndex(property), -1);
  }
}

// Value is written and ReadBack is expected. For example, 40 written to SpinCylinders reads back
// 12 because the spin box clamps to its range, and 7 written to Checked reads back 1.
TEST_F(QtBindControlTest, IntegerAndEnumerationValuesRoundTripThroughTheWidget) {
  struct TCase {
    const char* Control;
    const char* Name;
    std::int64_t Value;
    std::int64_t ReadBack;
  };
  const TCase cases[] = {
      {"CheckLpg", "Checked", 1, 1},
      {"CheckLpg", "Checked", 0, 0},
      {"CheckLpg", "Checked", 7, 1},  // any non-zero is true
      {"ComboFuel", "ItemIndex", 2, 2},
      {"ListInjectors", "ItemIndex", 1, 1},
      {"SpinCylinders", "Position", 6, 6},
      {"SpinCylinders", "Position", 40, 12},  // the widget keeps its range
      {"EditVin", "echoMode", QLineEdit::Password, QLineEdit::Password},
      {"EditVin", "maxLength", 17, 17},
      {"EditVin", "Enabled", 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Control) + "." + c.Name + " = " + std::to_string(c.Value));
    TQtBindControl& control = Of(c.Control);
    const int index = control.PropertyIndex(c.Name);
    // The names are the ones the first test proved resolvable, so the index is not checked again
    // here.
    control.SetInt(index, c.Value);
    EXPECT_EQ(control.GetInt(index), c.ReadBack);
  }
  // And the widgets themselves hold what was written.
  EXPECT_EQ(Page.Combo->currentText(), "CNG");
  // Index 1 written to ListInjectors is the row whose text is "Bank B".
  EXPECT_EQ(Page.List->currentItem()->text(), "Bank B");
  EXPECT_EQ(Page.Edit->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(Page.Edit->isEnabled());
}

// Floats and text go through SetFloat/SetText, and each value is checked again on the widget
// itself, not only through the adapter.
TEST_F(QtBindControlTest, FloatAndTextValuesRoundTripThroughTheWidget) {
  TQtBindControl& ratio = Of("SpinRatio");
  const int value = ratio.PropertyIndex("value");
  ratio.SetFloat(value, 0.75);
  EXPECT_DOUBLE_EQ(ratio.GetFloat(value), 0.75);
  EXPECT_DOUBLE_EQ(Page.Ratio->value(), 0.75);

  // Text is UTF-8 on this side of the adapter.
  TQtBindControl& edit = Of("EditVin");
  const int text = edit.PropertyIndex("Text");
  // The string ends in multibyte UTF-8 sequences, so the round trip exercises encoding conversion
  // and not only ASCII.
  const std::string vin = "WVWZZZ1JZ\xC5\xBB\xC3\xB3\xC5\x82w";
  edit.SetText(text, vin);
  EXPECT_EQ(edit.GetText(text), vin);
  // The widget must hold exactly what fromUtf8 yields, so the adapter decodes UTF-8 on the way in
  // and encodes it on the way out.
  EXPECT_EQ(Page.Edit->text(), QString::fromUtf8(vin.c_str()));

  // A combo box's text chooses the item of that text.
  TQtBindControl& combo = Of("ComboFuel");
  // Setting a combo box's text selects the item with that text; "LPG" is item 1.
  combo.SetText(combo.PropertyIndex("Text"), "LPG");
  EXPECT_EQ(Page.Combo->currentIndex(), 1);

  TQtBindControl& window = Of("FormMain");
  window.SetText(window.PropertyIndex("Caption"), "Trel");
  EXPECT_EQ(Page.Window->windowTitle(), "Trel");
}

// count is readable but not writable. Writing it throws invalid_argument and leaves the widget
// unchanged, while indexes outside the range the adapter knows throw out_of_range.
TEST_F(QtBindControlTest, BadIndexesAndReadOnlyPropertiesThrow) {
  TQtBindControl& combo = Of("ComboFuel");
  const int count = combo.PropertyIndex("count");
  EXPECT_EQ(combo.GetInt(count), 3);
  EXPECT_THROW(combo.SetInt(count, 5), std::invalid_argument);
  EXPECT_EQ(Page.Combo->count(), 3);

  const int past = combo.Object().metaObject()->propertyCount();
  EXPECT_THROW(combo.GetInt(-1), std::out_of_range);
  EXPECT_THROW(combo.PropertyKind(past), std::out_of_range);
  EXPECT_THROW(combo.SetText(past + 3, "x"), std::out_of_range);
}

// Each part resolves to a child seen as a pkOther property. Reading it as an integer throws
// invalid_argument, and PropertyObject steps to that child's adapter.
TEST_F(QtBindControlTest, DottedPathsGoThroughChildrenAndObjectProperties) {
  // Window.Pages.PageInjection.CheckLpg.Checked, one part at a time.
  IBindObject* object = &Of("FormMain");
  for (const char* part : {"Pages", "PageInjection", "CheckLpg"}) {
    SCOPED_TRACE(part);
    const int index = object->PropertyIndex(part);
    ASSERT_GE(index, 0);
    EXPECT_EQ(object->PropertyKind(index), TPropertyKind::pkOther);
    EXPECT_THROW(object->GetInt(index), std::invalid_argument);
    object = object->PropertyObject(index);
    ASSERT_NE(object, nullptr);
  }
  // The path ends at the same adapter that Of returns, since the owner keeps one adapter per
  // object.
  EXPECT_EQ(object, &Of("CheckLpg"));  // the owner's one adapter, not a copy
  object->SetInt(object->PropertyIndex("Checked"), 1);
  EXPECT_TRUE(Page.Check->isChecked());

  // A property that holds an object leads to that object's adapter.
  auto* blink = new QPropertyAnimation(Page.Page);
  blink->setObjectName("AnimBlink");
  TQtBindControl& page = Of("PageInjection");
  IBindObject* animation = page.PropertyObject(page.PropertyIndex("AnimBlink"));
  ASSERT_EQ(animation, &Of("AnimBlink"));
  const int target = animation->PropertyIndex("targetObject");
  ASSERT_GE(target, 0);
  EXPECT_EQ(animation->PropertyKind(target), TPropertyKind::pkOther);
  // With no target set, the pointer property is null, so no adapter is returned.
  EXPECT_EQ(animation->PropertyObject(target), nullptr);  // none held yet
  blink->setTargetObject(Page.Label);
  // Once the target is set, the same index now leads to the label's adapter.
  EXPECT_EQ(animation->PropertyObject(target), &Of("LabelInjectors"));
  // A property of a plain value holds no object.
  EXPECT_EQ(animation->PropertyObject(animation->PropertyIndex("duration")), nullptr);
}

// Child indexes sit at or past propertyCount, so they never collide with Qt property indexes, and
// the same name gives the same index each time.
TEST_F(QtBindControlTest, ChildIndexesStayPutAndFollowTheChildByName) {
  TQtBindControl& page = Of("PageInjection");
  const int combo = page.PropertyIndex("ComboFuel");
  const int list = page.PropertyIndex("ListInjectors");
  EXPECT_NE(combo, list);
  EXPECT_EQ(page.PropertyIndex("ComboFuel"), combo);
  EXPECT_GE(std::min(combo, list), page.Object().metaObject()->propertyCount());
  EXPECT_EQ(page.PropertyTypeName(combo), "QObject*");

  // The index names the child, not the object that had the name then.
  Page.Combo->setObjectName("ComboOld");
  EXPECT_EQ(page.PropertyObject(combo), nullptr);
  auto* fresh = new QComboBox(Page.Page);
  fresh->setObjectName("ComboFuel");
  EXPECT_EQ(page.PropertyObject(combo), &Controls.Of(fresh));

  // A property keeps its name even when a child is called the same.
  auto* clash = new QObject(Page.Page);
  // The child named "enabled" does not shadow the Qt property; property names are resolved before
  // child names.
  clash->setObjectName("enabled");
  EXPECT_EQ(QtName(page, page.PropertyIndex("enabled")), "enabled");
}

// Each row gives the expected class name, control kind and Tag. Note that PageInjection is ckPage
// while the plain QWidget Pages is ckOther.
TEST_F(QtBindControlTest, ControlsKnowTheirNameClassParentKindAndTag) {
  struct TCase {
    const char* Control;
    const char* ClassName;
    TControlKind Kind;
    int Tag;
  };
  const TCase cases[] = {
      {"FormMain", "QMainWindow", TControlKind::ckMainWindow, 0},
      {"Pages", "QWidget", TControlKind::ckOther, 0},
      {"PageInjection", "QWidget", TControlKind::ckPage, 0},
      {"CheckLpg", "QCheckBox", TControlKind::ckCheckBox, 5},
      {"ComboFuel", "QComboBox", TControlKind::ckComboBox, 0},
      {"ListInjectors", "QListWidget", TControlKind::ckListBox, 0},
      {"EditVin", "QLineEdit", TControlKind::ckOther, 0},
      {"LabelInjectors", "QLabel", TControlKind::ckOther, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Control);
    const TQtBindControl& control = Of(c.Control);
    EXPECT_EQ(control.Name(), c.Control);
    EXPECT_EQ(control.ClassName(), c.ClassName);
    EXPECT_EQ(control.Kind(), c.Kind);
    EXPECT_EQ(control.Tag(), c.Tag);
  }

  // A page marked false is an ordinary widget.
  Page.Page->setProperty(TQtBindControl::kPageProperty, false);
  EXPECT_EQ(Of("PageInjection").Kind(), TControlKind::ckOther);

  std::vector<std::string> chain;
  // Walks Parent until it returns null, which ends the chain at the top-level window FormMain.
  for (const IBindControl* c = &Of("CheckLpg"); c; c = c->Parent()) chain.push_back(c->Name());
  EXPECT_EQ(chain, (std::vector<std::string>{"CheckLpg", "PageInjection", "Pages", "FormMain"}));
  EXPECT_EQ(Of("CheckLpg").Parent(), &Of("PageInjection"));
}

TEST_F(QtBindControlTest, ComboAndListBoxesShowTheirItems) {
  Page.Combo->setCurrentIndex(1);
  Page.List->setCurrentRow(0);
  for (const char* name : {"ComboFuel", "ListInjectors"}) {
    SCOPED_TRACE(name);
    const TQtBindControl& control = Of(name);
    const int count = control.ItemCount();
    ASSERT_GT(count, 0);
    // Out-of-range item indexes on either side return an empty string rather than throwing.
    EXPECT_EQ(control.ItemText(-1), "");
    EXPECT_EQ(control.ItemText(count), "");
  }
  const TQtBindControl& combo = Of("ComboFuel");
  EXPECT_EQ(combo.ItemCount(), 3);
  EXPECT_EQ(combo.ItemText(2), "CNG");
  EXPECT_EQ(combo.ItemIndex(), 1);
  // For a non-editable combo box, the edit text is the current item's text, so index 1 gives
  // "LPG".
  EXPECT_EQ(combo.EditText(), "LPG");

  const TQtBindControl& list = Of("ListInjectors");
  EXPECT_EQ(list.ItemCount(), 2);
  EXPECT_EQ(list.ItemText(1), "Bank B");
  EXPECT_EQ(list.ItemIndex(), 0);
  Page.List->setCurrentRow(-1);
  // No current row is reported as -1.
  EXPECT_EQ(list.ItemIndex(), -1);

  // An editable combo box's edit text is what was typed, no item at all.
  Page.Combo->setEditable(true);
  Page.Combo->setEditText("Diesel");
  // An editable combo box reports the typed text even though it matches no item.
  EXPECT_EQ(combo.EditText(), "Diesel");

  const TQtBindControl& edit = Of("EditVin");
  // A line edit has no items: 0 items, index -1 and empty edit text.
  EXPECT_EQ(edit.ItemCount(), 0);
  EXPECT_EQ(edit.ItemIndex(), -1);
  EXPECT_EQ(edit.EditText(), "");
}

// An event resolves by signal name, by a full signature with or without spaces, or by
// OnClick/OnChange. It is ekNone for slots, properties, an unmatched signature, and an old name
// the control has no signal for.
TEST_F(QtBindControlTest, EventsAreSignalsByNameOrByTheOldNames) {
  struct TCase {
    const char* Control;
    const char* Event;
    TEventKind Kind;
  };
  const TCase cases[] = {
      {"CheckLpg", "toggled", TEventKind::ekNotify},
      {"CheckLpg", "clicked", TEventKind::ekNotify},
      {"CheckLpg", "OnClick", TEventKind::ekNotify},
      {"CheckLpg", "OnChange", TEventKind::ekNotify},
      {"ComboFuel", "OnChange", TEventKind::ekNotify},
      {"ComboFuel", "currentIndexChanged", TEventKind::ekNotify},
      {"EditVin", "textEdited", TEventKind::ekNotify},
      {"EditVin", "OnChange", TEventKind::ekNotify},
      {"SpinCylinders", "valueChanged", TEventKind::ekNotify},
      {"SpinCylinders", "valueChanged(int)", TEventKind::ekNotify},
      {"SpinCylinders", "valueChanged( int )", TEventKind::ekNotify},
      {"SpinCylinders", "valueChanged(QString)", TEventKind::ekNone},
      {"ListInjectors", "OnChange", TEventKind::ekNotify},
      {"LabelInjectors", "OnChange", TEventKind::ekNone},  // a label has no value
      {"LabelInjectors", "OnClick", TEventKind::ekNone},
      {"LabelInjectors", "linkActivated", TEventKind::ekNotify},
      {"EditVin", "setText", TEventKind::ekNone},  // a slot is no event
      {"EditVin", "text", TEventKind::ekNone},     // nor is a property
      {"EditVin", "", TEventKind::ekNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Control) + "." + c.Event);
    EXPECT_EQ(Of(c.Control).EventKind(c.Event), c.Kind);
  }
}

// Counts the calls of one handler and remembers the last sender.
struct TCalls {
  // Count of calls, the last sender, and the last button.
  int Count = 0;
  IBindControl* Sender = nullptr;
  // Starts at -1 so a test can see that the handler wrote 0.
  int Button = -1;

  // The lambda captures this, so the handler must be cleared or replaced before this TCalls goes
  // out of scope.
  TControlEvent Handler() {
    return [this](IBindControl& sender, int button) {
      ++Count;
      Sender = &sender;
      Button = button;
    };
  }
};

class QtBindControlEventTest : public QtBindControlTest {
 protected:
  void SetUp() override {
    // Waiting for exposure lets the simulated clicks and key presses reach visible widgets.
    Page.Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.Window.get()));
  }
};

// Each Change is one user-style or programmatic change, and each must run the handler exactly once
// with the adapter as sender and button 0.
TEST_F(QtBindControlEventTest, AUserChangeRunsTheInstalledHandlerOnceWithItsSender) {
  struct TCase {
    const char* Control;
    const char* Event;
    std::function<void(TControlPage&)> Change;
  };
  const TCase cases[] = {
      {"CheckLpg", "OnClick", [](TControlPage& p) { p.ClickCheck(); }},
      {"CheckLpg", "OnChange", [](TControlPage& p) { p.ClickCheck(); }},
      {"EditVin", "textEdited", [](TControlPage& p) { QTest::keyClicks(p.Edit, "W"); }},
      {"ComboFuel", "OnChange", [](TControlPage& p) { p.Combo->setCurrentIndex(2); }},
      {"SpinCylinders", "valueChanged", [](TControlPage& p) { p.Spin->setValue(4); }},
      {"SpinRatio", "OnChange", [](TControlPage& p) { p.Ratio->setValue(1.5); }},
      {"ListInjectors", "OnChange", [](TControlPage& p) { p.List->setCurrentRow(1); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Control) + "." + c.Event);
    TQtBindControl& control = Of(c.Control);
    TCalls calls;
    control.SetEvent(c.Event, calls.Handler());
    EXPECT_TRUE(control.Event(c.Event));
    c.Change(Page);
    EXPECT_EQ(calls.Count, 1);
    EXPECT_EQ(calls.Sender, &control);
    EXPECT_EQ(calls.Button, 0);
    // Clears the handler before calls is destroyed at the end of the iteration, so no later change
    // writes into it.
    control.SetEvent(c.Event, {});
  }
}

// Writing Checked through the adapter runs no click handler, but a real click does; that click
// unchecks the box that SetInt had checked.
TEST_F(QtBindControlEventTest, ACheckBoxClickHandlerIsNotRunBySettingTheValue) {
  TQtBindControl& check = Of("CheckLpg");
  TCalls calls;
  check.SetEvent(IBindControl::kClickEvent, calls.Handler());
  check.SetInt(check.PropertyIndex("Checked"), 1);
  EXPECT_TRUE(Page.Check->isChecked());
  EXPECT_EQ(calls.Count, 0);
  Page.ClickCheck();
  EXPECT_EQ(calls.Count, 1);
  EXPECT_FALSE(Page.Check->isChecked());
}

// OnClick and clicked name one event, so installing on clicked replaces the OnClick handler and
// only the second one runs.
TEST_F(QtBindControlEventTest, EachEventHasOneHandlerThatTheNextReplaces) {
  TQtBindControl& check = Of("CheckLpg");
  EXPECT_FALSE(check.Event("OnClick"));
  TCalls first, second;
  check.SetEvent("OnClick", first.Handler());
  // An old name and its signal are one event.
  EXPECT_TRUE(check.Event("clicked"));
  check.SetEvent("clicked", second.Handler());
  Page.ClickCheck();
  EXPECT_EQ(first.Count, 0);
  EXPECT_EQ(second.Count, 1);

  // An empty handler silences the event; a new one brings it back.
  check.SetEvent("OnClick", {});
  EXPECT_FALSE(check.Event("OnClick"));
  Page.ClickCheck();
  EXPECT_EQ(second.Count, 1);
  check.SetEvent("OnClick", first.Handler());
  Page.ClickCheck();
  EXPECT_EQ(first.Count, 1);

  // Other events of the same control are apart.
  EXPECT_FALSE(check.Event("toggled"));
}

// The handler clears its own event while running. The second index change therefore finds no
// handler, and runs stays at 1.
TEST_F(QtBindControlEventTest, AHandlerMayReplaceItselfWhileItRuns) {
  TQtBindControl& combo = Of("ComboFuel");
  int runs = 0;
  combo.SetEvent("OnChange", [&](IBindControl& sender, int) {
    ++runs;
    sender.SetEvent("OnChange", {});
  });
  Page.Combo->setCurrentIndex(1);
  Page.Combo->setCurrentIndex(2);
  EXPECT_EQ(runs, 1);
}

// A label has no OnClick signal, so installing a handler throws invalid_argument, while clearing
// with an empty handler is accepted and leaves no event.
TEST_F(QtBindControlEventTest, UnknownEventsTakeNoHandler) {
  TQtBindControl& label = Of("LabelInjectors");
  TCalls calls;
  EXPECT_THROW(label.SetEvent("OnClick", calls.Handler()), std::invalid_argument);
  EXPECT_NO_THROW(label.SetEvent("OnClick", {}));
  EXPECT_FALSE(label.Event("OnClick"));
}

}  // namespace
}  // namespace trel::ui
