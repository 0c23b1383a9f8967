/*
 * Tests how a variable tells its listeners about changes. A variable has its own OnChange and
 * OnAfterChange handlers, any number of change and after-change subscriptions, and one
 * after-change rule per TAfterChangeSide. Change listeners hear each change first, with its
 * reason, in the order they were registered, then after-change listeners run in theirs.
 * Subscriptions are handles that end on Unsubscribe, assignment or destruction. Further tests
 * cover edits made during a notification, subscribing from another thread, and variables whose
 * device and user-interface states TGlobalUIState merges, where the global state's own callback is
 * told after every listener.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "model/GlobalUIState.h"
#include "model/ModelTestSupport.h"
#include "model/SectionName.h"

namespace trel {
namespace {

using test::Own;
using test::ReasonText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A word parameter with every kind of listener, subscribed interleaved:
// the change ones must come first, each group in the order they came.
struct TListenedVariable : ::testing::Test {
  // Registration is interleaved so the expected log proves that order comes from each group's
  // registration, not from the kind of listener.
  TListenedVariable() {
    Var->SetOnAfterChange(After("own"));
    Subs.push_back(Var->SubscribeChange(Change("binding")));
    Var->SetAfterChangeRule(TAfterChangeSide::DevState, After("dev-rule"));
    Var->SetOnChange(Change("own"));
    Subs.push_back(Var->SubscribeAfterChange(After("recorder")));
    Var->SetAfterChangeRule(TAfterChangeSide::UIState, After("ui-rule"));
    Subs.push_back(Var->SubscribeChange(Change("recorder")));
  }
  // Returns a change listener that logs "who:reason". It captures the fixture, so it must not
  // outlive Log.
  TVariableReasonEvent Change(std::string Who) {
    return [this, Who](TVariable&, TVariableReasonChange R) {
      Log.push_back(Who + ":" + ReasonText(R));
    };
  }
  // Returns an after-change listener that logs "who:after".
  TVariableEvent After(std::string Who) {
    return [this, Who](TVariable&) { Log.push_back(Who + ":after"); };
  }
  // Hands back the log and empties it, so each check sees only the events since the last Take.
  std::vector<std::string> Take() { return std::exchange(Log, {}); }

  std::vector<std::string> Log;
  // The variable is created without a list, so the fixture owns it. Subs is declared after Var, so
  // the subscriptions are destroyed before the variable.
  std::unique_ptr<TWordVariable> Var =
      Own(TWordVariable::CreateParam(nullptr, "Threshold", 10, ""));
  std::vector<TVariableSubscription> Subs;
};

TEST_F(TListenedVariable, EveryListenerHearsEachChangeOnceWithItsReasonInOrder) {
  // Two arrays with equal contents: once other has been stored, writing same changes no byte and
  // must stay silent.
  const std::uint8_t other[] = {0x00, 0x07};
  const std::uint8_t same[] = {0x00, 0x07};
  struct TCase {
    const char* Name;
    std::function<void(TVariable&)> Act;
    const char* Reason;  // nullptr: nobody is told
  };
  // After "raw bytes" the word holds 00 07, so filling with 0 changes it. A forced copy of its own
  // bytes is reported with the copy reason even though nothing differs. Clear reports internal
  // only when asked to notify.
  const TCase cases[] = {
      {"value write", [](TVariable& V) { V.SetIntValue(42); }, "value"},
      {"same value again", [](TVariable& V) { V.SetIntValue(42); }, nullptr},
      {"raw bytes", [&](TVariable& V) { V.SetRawData(other, true); }, "raw"},
      {"same bytes again", [&](TVariable& V) { V.SetRawData(same, true); }, nullptr},
      {"every byte filled", [](TVariable& V) { V.RawDataFillWith(0); }, "raw"},
      {"forced copy of the same bytes",
       [&](TVariable& V) { V.SetRawData(V.RawData(), vcCopyRefresh, true); }, "copy"},
      {"clear", [](TVariable& V) { V.Clear(true); }, "internal"},
      {"clear without notification", [](TVariable& V) { V.Clear(false); }, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Act(*Var);
    if (!c.Reason) {
      EXPECT_THAT(Take(), IsEmpty());
      continue;
    }
    const std::string r = c.Reason;
    // All seven listeners hear the change: the three change listeners first, with the reason, then
    // the four after-change ones.
    EXPECT_THAT(Take(), ElementsAre("binding:" + r, "own:" + r, "recorder:" + r, "own:after",
                                    "dev-rule:after", "recorder:after", "ui-rule:after"));
  }
}

TEST_F(TListenedVariable, SettingOneListenerAgainReplacesOnlyItInItsPlace) {
  // The count includes both own handlers, the three subscriptions and both rules.
  EXPECT_EQ(Var->ListenerCount(), 7u);
  Var->SetOnChange(Change("own2"));
  Var->SetAfterChangeRule(TAfterChangeSide::UIState, After("ui-rule2"));
  // Passing nullptr removes only the own after handler; the subscriptions and rules around it keep
  // their places.
  Var->SetOnAfterChange(nullptr);  // removes the own handler only
  Var->SetIntValue(1);
  EXPECT_THAT(Take(), ElementsAre("binding:value", "own2:value", "recorder:value", "dev-rule:after",
                                  "recorder:after", "ui-rule2:after"));
  EXPECT_FALSE(Var->OnAfterChange());
  EXPECT_TRUE(Var->OnChange());
  EXPECT_TRUE(Var->AfterChangeRule(TAfterChangeSide::DevState));

  // Destroying the three handles ends their subscriptions. With the device rule also removed, only
  // own2 and ui-rule2 remain.
  Subs.clear();  // the subscriptions end with their objects
  Var->SetAfterChangeRule(TAfterChangeSide::DevState, nullptr);
  EXPECT_EQ(Var->ListenerCount(), 2u);
  Var->SetIntValue(2);
  EXPECT_THAT(Take(), ElementsAre("own2:value", "ui-rule2:after"));
}

TEST(VariableListeners, ListenersMayChangeTheListWhileTheyAreTold) {
  struct TCase {
    const char* Name;
    // What the second of three change listeners does while it is told.
    std::function<void(TVariable&, std::vector<TVariableSubscription>&)> Act;
    std::vector<std::string> First, Next;  // heard in this change, and in the next
  };
  // Ending C before it is reached silences it in this same change. Ending B itself or A, which has
  // already been told, takes effect from the next change. Assigning an empty handle ends the
  // subscription like Unsubscribe.
  const TCase cases[] = {
      {"ends itself", [](TVariable&, auto& S) { S[1].Unsubscribe(); }, {"A", "B", "C"}, {"A", "C"}},
      {"ends a later one", [](TVariable&, auto& S) { S[2].Unsubscribe(); }, {"A", "B"}, {"A", "B"}},
      {"ends an earlier one",
       [](TVariable&, auto& S) { S[0].Unsubscribe(); },
       {"A", "B", "C"},
       {"B", "C"}},
      {"ends all three", [](TVariable&, auto& S) { S.clear(); }, {"A", "B"}, {}},
      {"replaces itself by assignment",
       [](TVariable&, auto& S) { S[1] = TVariableSubscription(); },
       {"A", "B", "C"},
       {"A", "C"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> heard;
    auto var = Own(TWordVariable::Create(nullptr, "Rpm", ""));
    std::vector<TVariableSubscription> subs;
    // Makes the action run only on the first notification, so the second change shows the list as
    // the action left it.
    bool acted = false;
    // Each listener copies Who and refers to heard, which outlives the variable in every case.
    const auto listener = [&](const char* Who) {
      return [&heard, Who](TVariable&, TVariableReasonChange) { heard.push_back(Who); };
    };
    subs.push_back(var->SubscribeChange(listener("A")));
    subs.push_back(var->SubscribeChange([&](TVariable& V, TVariableReasonChange) {
      heard.push_back("B");
      if (!std::exchange(acted, true)) c.Act(V, subs);
    }));
    subs.push_back(var->SubscribeChange(listener("C")));
    var->SetIntValue(1);
    EXPECT_EQ(heard, c.First);
    heard.clear();
    var->SetIntValue(2);
    EXPECT_EQ(heard, c.Next);
  }
}

// A handler set or a subscription made while a notification is running does not hear the change in
// progress, only the changes after it.
TEST(VariableListeners, OneAddedOrReplacedDuringANotificationHearsFromTheNextChange) {
  std::vector<std::string> heard;
  auto var = Own(TWordVariable::Create(nullptr, "Rpm", ""));
  TVariableSubscription late;
  var->SetOnChange([&](TVariable& V, TVariableReasonChange) {
    heard.push_back("own");
    // The running handler replaces itself and adds a listener of each kind.
    V.SetOnChange([&](TVariable&, TVariableReasonChange) { heard.push_back("own2"); });
    // The handle is kept outside the handler so the subscription outlives the lambda that made it.
    late = V.SubscribeAfterChange([&](TVariable&) { heard.push_back("late"); });
  });
  var->SetIntValue(1);
  EXPECT_THAT(heard, ElementsAre("own"));
  heard.clear();
  var->SetIntValue(2);
  EXPECT_THAT(heard, ElementsAre("own2", "late"));
}

TEST(VariableListeners, ASubscriptionOutlivingItsVariableDoesNothing) {
  auto var = Own(TWordVariable::Create(nullptr, "Rpm", ""));
  int heard = 0;
  TVariableSubscription sub =
      var->SubscribeChange([&](TVariable&, TVariableReasonChange) { ++heard; });
  EXPECT_TRUE(sub.Active());
  // Moving hands the subscription to moved and leaves sub inactive, yet the listener still hears
  // the write.
  TVariableSubscription moved = std::move(sub);
  EXPECT_FALSE(sub.Active());
  var->SetIntValue(5);
  EXPECT_EQ(heard, 1);
  // Once the variable is destroyed, the handle reports inactive, and both the explicit Unsubscribe
  // and its destructor do nothing.
  var.reset();
  EXPECT_FALSE(moved.Active());
  moved.Unsubscribe();  // and again from its destructor: nothing to do
  EXPECT_FALSE(TVariableSubscription().Active());
}

TEST(VariableListeners, ListenersAreToldUnderTheVariablesSection) {
  auto var = Own(TWordVariable::Create(nullptr, "Rpm", ""));
  bool held = false;
  TVariableSubscription sub = var->SubscribeChange([&](TVariable&, TVariableReasonChange) {
    // Records whether the listener runs while this thread holds the atomic section shared by all
    // variables.
    held = TVariable::AtomicSection().HeldByCurrentThread();
  });
  ASSERT_FALSE(TVariable::AtomicSection().HeldByCurrentThread());
  var->SetIntValue(3);  // as an answer decoder on the worker does, without the section
  EXPECT_TRUE(held);
}

// A worker writes new values in a loop while this thread subscribes, unsubscribes and swaps the
// own after handler 2000 times.
TEST(VariableListeners, SubscribingOnAnotherThreadDoesNotRaceTheNotifications) {
  auto var = Own(TWordVariable::Create(nullptr, "Rpm", ""));
  std::atomic<int> heard{0};
  TVariableSubscription steady =
      var->SubscribeChange([&](TVariable&, TVariableReasonChange) { heard.fetch_add(1); });
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    std::int32_t value = 0;
    while (!stop.load()) var->SetIntValue(++value % 60000);
  });
  for (int i = 0; i < 2000; ++i) {
    // Both handles are destroyed at the end of each iteration, so each pass adds and removes two
    // listeners.
    TVariableSubscription a = var->SubscribeChange([](TVariable&, TVariableReasonChange) {});
    TVariableSubscription b = var->SubscribeAfterChange([](TVariable&) {});
    var->SetOnAfterChange(i % 2 ? TVariableEvent() : TVariableEvent([](TVariable&) {}));
  }
  stop = true;
  worker.join();
  EXPECT_GT(heard.load(), 0);
  // Only steady is left: the last iteration, i = 1999, is odd and sets an empty own after handler.
  EXPECT_EQ(var->ListenerCount(), 1u);
}

// A module whose user-interface state has its own handler and whose variables
// a binding and the recorder listen to before the merge.
struct TMergedStates : ::testing::Test {
  // Builds the same two variables in the device state and in the user-interface state paired with
  // it. Handlers and subscriptions are attached before MergeDevStates and SyncEvents, so the test
  // checks that the merge keeps them. The log is emptied at the end so each test sees only its own
  // events.
  TMergedStates() {
    for (TBaseDevState* s : {&Dev, &UI}) {
      TWordVariable::Create(s, InSection(snAppReadings, "Rpm"), "r/min");
      TByteVariable::CreateParam(s, InSection(snAppBasic, "Mode"), 1, "");
    }
    UiMode().SetOnChange([this](TVariable&, TVariableReasonChange R) {
      Heard.push_back(std::string("state:") + ReasonText(R));
    });
    Binding = UiMode().SubscribeChange([this](TVariable&, TVariableReasonChange R) {
      Heard.push_back(std::string("binding:") + ReasonText(R));
    });
    Recorder =
        Dev.VariableByName("Rpm")->SubscribeChange([this](TVariable& V, TVariableReasonChange) {
          Heard.push_back("recorder:" + V.Formatted());
        });
    GlobalUI->SetOnVariableChange(
        [this](TVariable* V) { Heard.push_back("ui-state:" + V->Name()); });
    GlobalUI->MergeDevStates();
    GlobalUI->SyncEvents(GlobalDev);
    Heard.clear();
  }
  TVariable& UiMode() { return *UI.VariableByName("Mode"); }

  std::vector<std::string> Heard;
  // Members are destroyed in reverse order: the handles first, then both module states, then the
  // global states they were built on.
  TAtomicSection Manager{"manager", TAtomicSection::RankManager};
  TGlobalDevState GlobalDev;
  std::unique_ptr<TGlobalUIState> GlobalUI = std::make_unique<TGlobalUIState>(Manager);
  TBaseDevState Dev{&GlobalDev};
  TBaseDevState UI{GlobalUI.get(), &Dev};
  TVariableSubscription Binding, Recorder;
};

TEST_F(TMergedStates, TheMergeKeepsTheStatesOwnHandlerAndEveryListener) {
  // An edit through the global state reaches the state's own handler, then the binding, then the
  // global callback, and marks the global state modified.
  GlobalUI->EditVariable(UiMode(), 3);
  EXPECT_THAT(Heard, ElementsAre("state:value", "binding:value", "ui-state:Mode"));
  EXPECT_TRUE(GlobalUI->Modified());
  Heard.clear();

  // Aligned again (a module added later): still one report to the state.
  GlobalUI->SyncEvents(GlobalDev);
  // The log is emptied so the realignment's own events do not count.
  Heard.clear();
  GlobalUI->EditVariable(UiMode(), 4);
  EXPECT_THAT(Heard, ElementsAre("state:value", "binding:value", "ui-state:Mode"));
}

TEST_F(TMergedStates, ListenersOnBothSidesHearAPollAndItsCopy) {
  const std::uint8_t rpm[] = {0x03, 0x20};
  // The bytes 03 20 decode big-endian to 800. This poll is what the recorder reports first in the
  // expected log.
  Dev.VariableByName("Rpm")->SetRawData(rpm, true);
  TVariableSubscription screen =
      UI.VariableByName("Rpm")->SubscribeChange([this](TVariable& V, TVariableReasonChange R) {
        Heard.push_back("screen:" + V.Formatted() + ":" + ReasonText(R));
      });
  // Copying into the user-interface variable reaches the global callback and then the screen
  // listener with the copy reason, and it does not mark the global state modified.
  GlobalUI->CopyFromDevState(vcopyReadOnly);
  EXPECT_THAT(Heard, ElementsAre("recorder:800", "ui-state:Rpm", "screen:800:copy"));
  EXPECT_FALSE(GlobalUI->Modified());
}

TEST_F(TMergedStates, AUserInterfaceStateGoneFirstIsToldNothingMore) {
  // Destroying the global state first detaches its callback. The variable's own handler and the
  // binding still hear the next write.
  GlobalUI.reset();
  UiMode().SetIntValue(7);  // reached the destroyed state before
  EXPECT_THAT(Heard, ElementsAre("state:value", "binding:value"));
}

}  // namespace
}  // namespace trel
