/*
 * Tests the binding event engine, where one events container serves every page that holds the
 * controls it names. The container's constructor registers handlers by control name, class and
 * event, and binds a variable to a control; WireEvents then attaches those handlers to each page's
 * matching fields. A handler runs between BeginEvent and EndEvent, which set the current target
 * page, so Find resolves sibling controls on the page the event came from. Declaration faults
 * throw EBindingError with fixed messages, checked word for word here.
 */
#include <gtest/gtest.h>

#include "FakeBindControl.h"
#include "app/bindings/BindingRegistry.h"
#include "app/bindings/EventEngine.h"
#include "model/OrdinalVariable.h"
#include "model/VariableList.h"

namespace trel {
namespace {

using test::TFakeControl;

// A page with the controls the container serves, by the same names.
struct TTargetPage {
  // The page control parents both fields, and each field gets Value plus OnChange and OnExit, so
  // handlers for either event can be wired.
  explicit TTargetPage(const std::string& Name) : Page(Name, "TPage", TControlKind::ckPage) {
    for (TFakeControl* c : {&Injectors, &Cylinders}) {
      c->AddProperty("Value", TPropertyKind::pkInteger);
      c->AddEvent("OnChange");
      c->AddEvent("OnExit");
    }
  }
  std::vector<IBindControl*> Fields() { return {&Injectors, &Cylinders}; }
  TFakeControl Page;
  TFakeControl Injectors{"SpinInjectors", "TSpinEdit", TControlKind::ckOther, &Page};
  TFakeControl Cylinders{"SpinCylinders", "TSpinEdit", TControlKind::ckOther, &Page};
};

// The shared handlers: a change of the injector count copies it to the
// cylinder count of the same page.
class TConfigEvents : public TBaseEvents {
 public:
  // Registers two handlers for SpinInjectors, then binds the variable to its Value, written back
  // on OnChange.
  TConfigEvents(TEventEngine& Engine, TVariable& Injectors) : TBaseEvents(Engine, "ConfigEvents") {
    Handle("SpinInjectors", "TSpinEdit", "OnChange", [this](IBindControl& Sender, int) {
      // Find searches the current target page, so the copy reaches the cylinder field of whichever
      // page sent the change.
      IBindControl* cylinders = Find("SpinCylinders");
      // A failing ASSERT inside the lambda returns only from the handler, not from the test.
      ASSERT_NE(cylinders, nullptr);
      cylinders->SetInt(cylinders->PropertyIndex("Value"),
                        Sender.GetInt(Sender.PropertyIndex("Value")));
      ++Changes;
    });
    Handle("SpinInjectors", "TSpinEdit", "OnExit", [this](IBindControl&, int) { ++Exits; });
    Engine.Bind(Injectors, "SpinInjectors", "TSpinEdit", "Value", {boReadWrite, boIntValue},
                "OnChange");
  }
  int Changes = 0;
  int Exits = 0;
};

class EventEngineTest : public ::testing::Test {
 protected:
  EventEngineTest() {
    // An empty sink keeps registry messages out of the test output.
    registry.SetLog([](const std::string&) {});
  }
  TVariableList vars;
  // Declared after vars, because members are built in declaration order and the parameter is
  // created inside vars; likewise registry comes before engine, which takes it by reference.
  TByteVariable& injectors = *TByteVariable::CreateParam(&vars, "Injectors", 4, "");
  TBindingRegistry registry;
  TEventEngine engine{registry};
};

TEST_F(EventEngineTest, OneContainerServesEveryTargetPage) {
  TConfigEvents events(engine, injectors);
  TTargetPage basic("PageBasic"), advanced("PageAdvanced");
  engine.WireEvents(basic.Page, basic.Fields());
  engine.WireEvents(advanced.Page, advanced.Fields());

  // An empty name pushes every bound value out, so both pages' injector fields show the variable's
  // 4.
  registry.ForceBindingEvents("");
  EXPECT_EQ(basic.Injectors.Prop("Value").Int, 4);
  EXPECT_EQ(advanced.Injectors.Prop("Value").Int, 4);

  // The handler finds the cylinder count on the page the change came from.
  advanced.Injectors.UserSetInt("Value", 6, "OnChange");
  EXPECT_EQ(injectors.IntValue(), 6);
  EXPECT_EQ(advanced.Cylinders.Prop("Value").Int, 6);
  EXPECT_EQ(basic.Cylinders.Prop("Value").Int, 0);
  basic.Injectors.UserSetInt("Value", 3, "OnChange");
  EXPECT_EQ(basic.Cylinders.Prop("Value").Int, 3);
  EXPECT_EQ(events.Changes, 2);
  // No target page is left once the handler has returned.
  EXPECT_EQ(engine.CurrentTarget(), nullptr);
  // Both handlers of the control are wired, not only the first.
  basic.Injectors.Fire("OnExit");
  EXPECT_EQ(events.Exits, 1);
}

TEST_F(EventEngineTest, DeclarationFaultsAreRefused) {
  const auto message = [](const std::function<void()>& Run) {
    try {
      Run();
    } catch (const EBindingError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  TTargetPage page("PageBasic");
  // WireEvents before any Bind is refused.
  EXPECT_EQ(message([&] { engine.WireEvents(page.Page, page.Fields()); }),
            "Programming error - EventEngine.Bind has never been called or list of engines is "
            "empty.");
  // No container is registered yet, so Bind is refused.
  EXPECT_EQ(message([&] { engine.Bind(injectors, "X", "TEdit", "Text", {boReadOnly}); }),
            "Unknown event engine, please call RegisterEvent() first");

  // Constructing the container registers it, so registering it again is refused.
  TConfigEvents events(engine, injectors);
  EXPECT_EQ(message([&] { engine.RegisterEvents(events); }),
            "Event engine: ConfigEvents is already registered");
  // Same name as the handler's control but class TEdit instead of TSpinEdit.
  TFakeControl wrongClass("SpinInjectors", "TEdit", TControlKind::ckOther, &page.Page);
  wrongClass.AddProperty("Value", TPropertyKind::pkInteger);
  const std::vector<IBindControl*> fields{&wrongClass};
  EXPECT_EQ(message([&] { engine.WireEvents(page.Page, fields); }),
            "Found component SpinInjectors: TEdit, but it differs from SpinInjectors: TSpinEdit");
  // This binding declares SpinCylinders as a TEdit, while the page's control is a TSpinEdit.
  engine.Bind(injectors, "SpinCylinders", "TEdit", "Value", {boReadOnly, boIntValue});
  EXPECT_EQ(message([&] { engine.WireEvents(page.Page, page.Fields()); }),
            "Found control SpinCylinders: TSpinEdit, but it differs from SpinCylinders: TEdit");

  // BeginEvent needs a sender that has wired handlers; SpinCylinders has none, and EndEvent
  // without a BeginEvent is refused.
  EXPECT_EQ(message([&] { engine.BeginEvent(events, nullptr); }),
            "BeginEvent called with incorrect parameters");
  EXPECT_EQ(message([&] { engine.BeginEvent(events, &page.Cylinders); }),
            "BeginEvent was unable to find TEventInfo for SpinCylinders");
  EXPECT_EQ(message([&] { engine.EndEvent(events, &page.Cylinders); }),
            "CurrentEngine not assigned - EndEvent called without calling BeginEvent?");

  // The target page can be set once; setting it again, even to the same page, is refused, while
  // null clears it.
  events.SetTargetPage(&page.Page);
  EXPECT_EQ(message([&] { events.SetTargetPage(&page.Page); }),
            "Unable to change TargetPage, it can only be set once or set to nil");
  events.SetTargetPage(nullptr);
  // The base class throws for both, so a container that calls them must override them.
  EXPECT_EQ(message([&] { events.UpdateUI(true); }), "Do not use TBaseEvents.UpdateUI");
  EXPECT_EQ(message([&] { events.WriteSettings(); }), "Do not use TBaseEvents.WriteSettings");
}

TEST_F(EventEngineTest, AHandlerRunByHandIsFramedOnce) {
  TConfigEvents events(engine, injectors);
  TTargetPage page("PageBasic");
  engine.WireEvents(page.Page, page.Fields());
  // A manual BeginEvent sets the sender's page as target, a second one before EndEvent throws, and
  // EndEvent clears the target so Find returns null again.
  engine.BeginEvent(events, &page.Injectors);
  EXPECT_EQ(engine.CurrentTarget(), &page.Page);
  EXPECT_EQ(events.Find("SpinCylinders"), &page.Cylinders);
  EXPECT_THROW(engine.BeginEvent(events, &page.Injectors), EBindingError);
  engine.EndEvent(events, &page.Injectors);
  EXPECT_EQ(events.Find("SpinCylinders"), nullptr);
}

}  // namespace
}  // namespace trel
