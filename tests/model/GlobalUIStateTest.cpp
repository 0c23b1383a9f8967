#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "model/GlobalUIState.h"
#include "model/ModelTestSupport.h"
#include "model/ScaledConversion.h"
#include "model/SectionName.h"
#include "model/Translator.h"

namespace trel {
namespace {

using test::TEventLog;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A gas-ECU-like module: a reading, two parameter sections, and a local
// value on the user-interface side.
struct TEcuStates {
  TEcuStates(TGlobalDevState& GlobalDev, TGlobalUIState& GlobalUI)
      : Dev(&GlobalDev), UI(&GlobalUI, &Dev) {
    Build(Dev);
    Build(UI);
    TByteVariable::CreateLocal(&UI, InSection(snLocal, "Zoom"), "");
    Dev.VariableByName("Time")->SetDisplayFormat("%.3f");
  }
  static void Build(TBaseDevState& S) {
    TWordVariable::Create(&S, InSection(snAppReadings, "Rpm"), "r/min");
    auto* time = TDoubleVariable::Create(&S, InSection(snAppReadings, "Time"), "ms", 2);
    if (!S.MirroredDevState()) TScaledConversion{2, false, 187.0, true}.Install(*time);
    TWordVariable::CreateParam(&S, InSection(snAppBasic, "Threshold"), 1000, "");
    TByteVariable::CreateParam(&S, InSection(snAppBasic, "Mode"), 1, "");
    TByteVariable::CreateParam(&S, InSection(snAppPanel, "Brightness"), 5, "");
  }
  TBaseDevState Dev;
  TBaseDevState UI;
};

// An OBD-like module with a status word and a view of one of its bits.
struct TObdStates {
  TObdStates(TGlobalDevState& GlobalDev, TGlobalUIState& GlobalUI)
      : Dev(&GlobalDev), UI(&GlobalUI, &Dev) {
    Build(Dev);
    Build(UI);
    TByteVariable::CreateLocal(&UI, InSection(snLocal, "ObdView"), "");
  }
  static void Build(TBaseDevState& S) {
    auto* status = TBoolByteVariable::Create(&S, InSection(snOBDReadings, "Status"), "");
    TBoolByteVariable::CreateMasked(&S, InSection(snOBDReadings, "MilOn"), "", *status, 0x80);
    TBoolByteVariable::CreateParam(&S, InSection(snOBDSettings, "AutoClear"), false, "");
  }
  TBaseDevState Dev;
  TBaseDevState UI;
};

struct TStatesFixture : ::testing::Test {
  TStatesFixture() {
    GlobalUI.MergeDevStates();
    GlobalUI.CreateLocalVariables();
    GlobalUI.SyncEvents(GlobalDev);
    GlobalUI.PrepareTranslatableStrings();
  }
  TVariable& Dev(const char* Name) { return *GlobalDev.VariableByName(Name); }
  TVariable& UI(const char* Name) { return *GlobalUI.VariableByName(Name); }
  // A fitter's edit: the binding writes the value and marks it unsent.
  void Edit(const char* Name, std::int32_t Value) { GlobalUI.EditVariable(UI(Name), Value); }
  void WatchUI(TEventLog& Log) {
    GlobalUI.SetOnVariableChange(
        [&Log](TVariable* V) { Log.Events.push_back(V ? V->Name() : std::string("(all)")); });
  }

  TAtomicSection Manager{"manager", TAtomicSection::RankManager};
  TGlobalDevState GlobalDev;
  TGlobalUIState GlobalUI{Manager};
  TEcuStates Ecu{GlobalDev, GlobalUI};
  TObdStates Obd{GlobalDev, GlobalUI};
  std::vector<TUIStateChange> Modifications;
};

std::vector<std::string> Names(const TVariableList& List) {
  std::vector<std::string> names;
  for (const TVariable* v : List) names.push_back(v->Name());
  return names;
}

TEST_F(TStatesFixture, MergeAlignsMirrorsModuleByModuleAndLocalsLast) {
  EXPECT_THAT(Names(GlobalDev), ElementsAre("Rpm", "Time", "Threshold", "Mode", "Brightness",
                                            "Status", "MilOn", "AutoClear"));
  EXPECT_THAT(Names(GlobalUI), ElementsAre("Rpm", "Time", "Threshold", "Mode", "Brightness",
                                           "Status", "MilOn", "AutoClear", "Zoom", "ObdView"));
  EXPECT_EQ(GlobalUI.VariablesCountInDevState(), 8);
  EXPECT_EQ(GlobalUI.DevState(), &GlobalDev);
  EXPECT_EQ(GlobalUI.Variables(2), Ecu.UI.Variables(2));
  EXPECT_NE(GlobalUI.Variables(2), GlobalDev.Variables(2));
  EXPECT_THAT(GlobalUI.DevStateList(), ElementsAre(&Ecu.UI, &Obd.UI));
  EXPECT_THAT(GlobalDev.DevStateList(), ElementsAre(&Ecu.Dev, &Obd.Dev));
}

TEST_F(TStatesFixture, ANameUsedByTwoModulesStopsTheMerge) {
  TGlobalDevState dev;
  TGlobalUIState ui{Manager};
  TEcuStates first{dev, ui};
  TEcuStates second{dev, ui};
  try {
    ui.MergeDevStates();
    FAIL();
  } catch (const EVariableError& e) {
    EXPECT_STREQ(e.what(), "TWordVariable named \"Rpm\" already exists");
  }
}

TEST_F(TStatesFixture, SyncTakesOverConversionsAndFormats) {
  const std::uint8_t ticks[] = {0x01, 0x76};  // 374 ticks
  Dev("Time").SetRawData(ticks, true);
  GlobalUI.CopyFromDevState(vcopyReadOnly);
  EXPECT_DOUBLE_EQ(UI("Time").DoubleValue(), 2.0);
  EXPECT_EQ(UI("Time").Formatted(), "2.00");  // handlers travel; display formats do not
  EXPECT_EQ(Dev("Time").Formatted(), "2.000");
}

TEST_F(TStatesFixture, CopyFromDeviceNotifiesEachChangedVariableOnceInOrder) {
  TEventLog log;
  WatchUI(log);
  TEventLog after;
  for (TVariable* v : GlobalUI)
    v->SetOnAfterChange([&after](TVariable& V) { after.Events.push_back(V.Name()); });
  Dev("Brightness").SetIntValue(9);
  Dev("Rpm").SetIntValue(800);
  Dev("Threshold").SetIntValue(1200);

  GlobalUI.CopyFromDevState(vcopyReadOnly | vcopyWriteOnly);
  EXPECT_THAT(log.Take(), ElementsAre("Rpm", "Threshold", "Brightness"));
  EXPECT_THAT(after.Take(), ElementsAre("Rpm", "Threshold", "Brightness"));
  EXPECT_EQ(UI("Threshold").IntValue(), 1200);
  EXPECT_FALSE(GlobalUI.Modified());

  GlobalUI.CopyFromDevState(vcopyReadOnly | vcopyWriteOnly);  // nothing changed: quiet
  EXPECT_THAT(log.Take(), IsEmpty());

  GlobalUI.SetRefreshAllVariables(true);  // every variable decodes and reports
  GlobalUI.CopyFromDevState(SectionName(snAppBasic), vcopyWriteOnly);
  EXPECT_THAT(log.Take(), ElementsAre("Threshold", "Mode"));
  EXPECT_FALSE(GlobalUI.Modified());
}

TEST_F(TStatesFixture, CopyOptionsSelectReadingsParametersAndSection) {
  Dev("Rpm").SetIntValue(800);
  Dev("Threshold").SetIntValue(1200);
  Dev("Brightness").SetIntValue(9);
  GlobalUI.CopyFromDevState(vcopyReadOnly);
  EXPECT_EQ(UI("Rpm").IntValue(), 800);
  EXPECT_EQ(UI("Threshold").IntValue(), 1000);
  GlobalUI.CopyFromDevState("AppPanel", vcopyWriteOnly);
  EXPECT_EQ(UI("Brightness").IntValue(), 9);
  EXPECT_EQ(UI("Threshold").IntValue(), 1000);
}

TEST_F(TStatesFixture, DirtyEditsSurviveCopiesFromTheDeviceUnlessRefreshing) {
  Edit("Threshold", 1500);
  Dev("Threshold").SetIntValue(1200);
  GlobalUI.CopyFromDevState(vcopyWriteOnly);
  EXPECT_EQ(UI("Threshold").IntValue(), 1500);
  EXPECT_TRUE(UI("Threshold").Dirty());
  GlobalUI.SetRefreshAllVariables(true);
  GlobalUI.CopyFromDevState(vcopyWriteOnly);
  EXPECT_EQ(UI("Threshold").IntValue(), 1200);
}

// What a copy from the device leaves on screen and in the unsent mark, for a
// value the fitter edited or not, by a plain copy and by a refreshing one;
// then whether the next plain copy still reaches the variable. A refresh
// writes over the edit, so the edit is gone and must not stay marked: a
// marked variable is skipped by every plain copy after it.
TEST_F(TStatesFixture, CopiesFromTheDeviceAndTheUnsentMark) {
  struct TCase {
    bool Edited, Refresh;
    std::int32_t Shown;
    bool DirtyAfter;
    std::int32_t ShownAfterNextPlainCopy;
  };
  const std::string_view panel = SectionName(snAppPanel);
  for (const TCase& c : {TCase{false, false, 9, false, 10}, TCase{true, false, 7, true, 7},
                         TCase{false, true, 9, false, 10}, TCase{true, true, 9, false, 10}}) {
    SCOPED_TRACE(std::string(c.Refresh ? "refresh" : "plain") + " copy, " +
                 (c.Edited ? "edited" : "not edited"));
    GlobalUI.SetRefreshAllVariables(false);
    UI("Brightness").SetDirty(false);
    Dev("Brightness").SetIntValue(5);
    GlobalUI.CopyFromDevState(panel, vcopyWriteOnly);
    if (c.Edited) Edit("Brightness", 7);

    Dev("Brightness").SetIntValue(9);
    GlobalUI.SetRefreshAllVariables(c.Refresh);
    GlobalUI.CopyFromDevState(panel, vcopyWriteOnly);
    EXPECT_EQ(UI("Brightness").IntValue(), c.Shown);
    EXPECT_EQ(UI("Brightness").Dirty(), c.DirtyAfter);

    GlobalUI.SetRefreshAllVariables(false);
    Dev("Brightness").SetIntValue(10);
    GlobalUI.CopyFromDevState(panel, vcopyWriteOnly);
    EXPECT_EQ(UI("Brightness").IntValue(), c.ShownAfterNextPlainCopy);
  }
}

// The worker copies a section from the device while the fitter edits a value
// of it. The copy is made to reach the variables' section just while the
// user-interface thread holds it, and the edit lands then: the copy must
// spare the edit, not store the device's older value over it and leave the
// variable marked (the edit would be lost, and the old value never read
// again).
TEST_F(TStatesFixture, AnEditMadeWhileACopyWaitsForTheSectionIsKept) {
  TAtomicSection& variables = TVariable::AtomicSection();
  const std::string_view panel = SectionName(snAppPanel);
  for (std::int32_t edit = 1; edit <= 20; ++edit) {
    SCOPED_TRACE(edit);
    UI("Brightness").SetDirty(false);  // the previous edit was sent
    Dev("Brightness").SetIntValue(100 + edit);
    std::unique_lock held(variables);
    std::thread worker([&] { GlobalUI.CopyFromDevState(panel, vcopyWriteOnly); });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (variables.Waiting() == 0 && std::chrono::steady_clock::now() < limit)
      std::this_thread::yield();
    const bool copyWaited = variables.Waiting() == 1;
    Edit("Brightness", edit);
    held.unlock();
    worker.join();
    ASSERT_TRUE(copyWaited) << "the copy never reached the variables' section";
    EXPECT_EQ(UI("Brightness").IntValue(), edit);
    EXPECT_TRUE(UI("Brightness").Dirty());
  }
  GlobalUI.CopyToDevState(panel, vcopyWriteOnly);
  EXPECT_EQ(Dev("Brightness").IntValue(), 20);
}

// The same without forcing the moment, as it happens at the workshop: the
// worker polls and copies everything back while the fitter keeps editing.
// Every edit survives the copies that follow it (the ThreadSanitizer build
// also checks that the two threads share nothing outside the section).
TEST_F(TStatesFixture, EditsSurviveAWorkerCopyingAllTheTime) {
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    for (std::int32_t rpm = 0; !stop; rpm = (rpm + 1) % 8000) {
      Dev("Rpm").SetIntValue(rpm);
      Dev("Threshold").SetIntValue(rpm % 2 == 0 ? 1000 : 1001);
      GlobalUI.CopyFromDevState(vcopyReadOnly | vcopyWriteOnly);
    }
  });
  bool kept = true;
  for (std::int32_t edit = 2000; edit < 2500 && kept; ++edit) {
    Edit("Threshold", edit);
    std::this_thread::yield();
    const std::lock_guard variables(TVariable::AtomicSection());
    kept = UI("Threshold").IntValue() == edit && UI("Threshold").Dirty();
  }
  stop = true;
  worker.join();
  EXPECT_TRUE(kept) << "a copy from the device wrote over an edit";
}

// An edit the variable refuses changes nothing: no value, no mark, no
// modification.
TEST_F(TStatesFixture, ARefusedEditLeavesNoMark) {
  try {
    Edit("Mode", 300);
    FAIL() << "300 was taken by a byte";
  } catch (const EVariableError& e) {
    EXPECT_STREQ(e.what(), "Value (300) out of Byte range");
  }
  EXPECT_EQ(UI("Mode").IntValue(), 1);
  EXPECT_FALSE(UI("Mode").Dirty());
  EXPECT_FALSE(GlobalUI.Modified());
  EXPECT_FALSE(TVariable::AtomicSection().HeldByCurrentThread());

  GlobalUI.EditVariable(UI("Threshold"), 1234.5);  // a spin box's value, rounded half to even
  EXPECT_EQ(UI("Threshold").IntValue(), 1234);
  EXPECT_TRUE(UI("Threshold").Dirty());
  EXPECT_TRUE(GlobalUI.Modified());
}

// Writing one section must not lose the unsent edits of another: they stay
// Dirty and the next copy back from the device leaves them alone.
TEST_F(TStatesFixture, WritingOneSectionKeepsUnsentEditsOfOthers) {
  Edit("Threshold", 1500);  // AppBasic
  Edit("Brightness", 7);    // AppPanel, not written yet
  GlobalUI.CopyToDevState("AppBasic", vcopyWriteOnly);
  EXPECT_EQ(Dev("Threshold").IntValue(), 1500);
  EXPECT_FALSE(UI("Threshold").Dirty());
  EXPECT_EQ(Dev("Brightness").IntValue(), 5);
  EXPECT_TRUE(UI("Brightness").Dirty());

  GlobalUI.CopyFromDevState(vcopyReadOnly | vcopyWriteOnly);  // the device's answer comes back
  EXPECT_EQ(UI("Brightness").IntValue(), 7);
  EXPECT_TRUE(UI("Brightness").Dirty());

  GlobalUI.CopyToDevState(vcopyWriteOnly);
  EXPECT_EQ(Dev("Brightness").IntValue(), 7);
  EXPECT_FALSE(UI("Brightness").Dirty());
}

TEST_F(TStatesFixture, ViewsKeepTheirMasksThroughRefreshCopies) {
  const std::uint8_t status[] = {0x81};
  Dev("Status").SetRawData(status, true);
  GlobalUI.SetRefreshAllVariables(true);
  GlobalUI.CopyFromDevState(vcopyReadOnly);
  auto& mil = dynamic_cast<TBoolVariable&>(UI("MilOn"));
  EXPECT_EQ(mil.Mask(), 0x80);
  EXPECT_TRUE(mil.Enabled());
  EXPECT_EQ(mil.Source(), &UI("Status"));
}

TEST_F(TStatesFixture, UserEditsMarkModifiedOnceCopiesAndLocalsNever) {
  GlobalUI.SetOnModified([this](const TUIStateChange& C) { Modifications.push_back(C); });
  Dev("Threshold").SetIntValue(1200);
  GlobalUI.CopyFromDevState(vcopyWriteOnly);
  UI("Zoom").SetIntValue(3);
  EXPECT_FALSE(GlobalUI.Modified());
  EXPECT_TRUE(Modifications.empty());

  Edit("Mode", 2);
  Edit("Mode", 3);
  EXPECT_TRUE(GlobalUI.Modified());
  ASSERT_EQ(Modifications.size(), 1u);
  EXPECT_EQ(Modifications[0].Source, &GlobalUI);
  EXPECT_EQ(Modifications[0].Variable, &UI("Mode"));
  EXPECT_EQ(Modifications[0].Reason, "AppBasic");

  GlobalUI.SetNotifyAllChanges(true);
  Edit("Mode", 4);
  EXPECT_EQ(Modifications.size(), 2u);
}

TEST_F(TStatesFixture, ModificationSwitchesAndChecks) {
  GlobalUI.SetOnModified([this](const TUIStateChange& C) { Modifications.push_back(C); });
  GlobalUI.SetMonitorChanges(false);
  Edit("Mode", 2);
  EXPECT_FALSE(GlobalUI.Modified());

  GlobalUI.SetMonitorChanges(true);
  GlobalUI.SetCheckNotifyVariableChange([](bool, TVariable* V) { return V->Name() != "Mode"; });
  Edit("Mode", 3);
  EXPECT_TRUE(GlobalUI.Modified());  // stored, but not announced
  EXPECT_TRUE(Modifications.empty());
  Edit("Brightness", 1);
  EXPECT_EQ(Modifications.size(), 1u);

  GlobalUI.SetModificationState(true, std::string_view("Loaded"));  // no change: quiet
  EXPECT_EQ(Modifications.size(), 1u);
  GlobalUI.SetModificationState(false, std::string_view("Written"));
  ASSERT_EQ(Modifications.size(), 2u);
  EXPECT_EQ(Modifications[1].Variable, nullptr);
  EXPECT_EQ(Modifications[1].Reason, "Written");
}

TEST_F(TStatesFixture, SetModifiedTellsListenersOnceOrTwice) {
  TEventLog changes;
  WatchUI(changes);
  GlobalUI.SetOnModified([this](const TUIStateChange& C) { Modifications.push_back(C); });
  GlobalUI.SetModified(false);  // unchanged: nothing
  EXPECT_TRUE(Modifications.empty());
  GlobalUI.SetModified(true);
  GlobalUI.SetModified(false);
  EXPECT_EQ(Modifications.size(), 2u);
  EXPECT_THAT(changes.Take(), ElementsAre("(all)"));
  GlobalUI.SetDoubleNotifyChanges(true);
  GlobalUI.SetModified(false);
  EXPECT_EQ(Modifications.size(), 4u);
}

// A copy made by the worker marks its own changes only: an edit made on the
// user-interface thread at the same moment still counts.
TEST_F(TStatesFixture, CopiesSuppressModificationsOnTheirOwnThreadOnly) {
  bool duringCopyHere = false;
  bool duringCopyElsewhere = true;
  GlobalUI.SetOnVariableChange([&](TVariable*) {
    duringCopyHere = GlobalUI.PreventModifications();
    std::thread other([&] { duringCopyElsewhere = GlobalUI.PreventModifications(); });
    other.join();
  });
  Dev("Rpm").SetIntValue(800);
  GlobalUI.CopyFromDevState(vcopyReadOnly);
  EXPECT_TRUE(duringCopyHere);
  EXPECT_FALSE(duringCopyElsewhere);
  EXPECT_FALSE(GlobalUI.PreventModifications());

  GlobalUI.SetOnVariableChange(nullptr);
  GlobalUI.SetPreventModifications(true);  // the program's own change of a value
  Edit("Mode", 2);
  EXPECT_FALSE(GlobalUI.Modified());
  GlobalUI.SetPreventModifications(false);
  Edit("Mode", 3);
  EXPECT_TRUE(GlobalUI.Modified());
}

TEST_F(TStatesFixture, ClearingTouchesMirrorsOnlyAndIsNoUserChange) {
  Dev("Rpm").SetIntValue(800);
  GlobalUI.CopyFromDevState(vcopyReadOnly);
  UI("Zoom").SetIntValue(3);
  Edit("Mode", 2);
  GlobalUI.SetModified(false);
  GlobalUI.ClearValues();
  EXPECT_EQ(UI("Rpm").IntValue(), 0);
  EXPECT_EQ(UI("Mode").IntValue(), 0);
  EXPECT_FALSE(UI("Mode").Dirty());
  EXPECT_EQ(UI("Zoom").IntValue(), 3);
  EXPECT_FALSE(GlobalUI.Modified());

  Dev("Rpm").SetIntValue(800);
  GlobalUI.CopyFromDevState(vcopyReadOnly | vcopyWriteOnly);
  GlobalUI.ClearValues("AppBasic");
  EXPECT_EQ(UI("Threshold").IntValue(), 0);
  EXPECT_EQ(UI("Rpm").IntValue(), 800);
  EXPECT_FALSE(GlobalUI.Modified());
}

TEST_F(TStatesFixture, SingleVariableCopiesAndComparison) {
  Edit("Threshold", 1500);
  EXPECT_FALSE(GlobalUI.CompareRawDataFromDevState(UI("Threshold")));
  GlobalUI.CopyVariableToDevState(UI("Threshold"));
  EXPECT_EQ(Dev("Threshold").IntValue(), 1500);
  EXPECT_FALSE(UI("Threshold").Dirty());
  EXPECT_TRUE(GlobalUI.CompareRawDataFromDevState(UI("Threshold")));
  EXPECT_TRUE(GlobalUI.CompareRawDataFromDevState(UI("Zoom")));  // local: no counterpart

  Dev("Mode").SetIntValue(7);
  Edit("Mode", 2);
  GlobalUI.CopyVariableFromDevState(UI("Mode"));  // asked for: the device's value wins
  EXPECT_EQ(UI("Mode").IntValue(), 7);
  EXPECT_FALSE(UI("Mode").Dirty());
  EXPECT_EQ(UI("Threshold").IntValue(), 1500);
}

TEST_F(TStatesFixture, PreventFlagsSuspendCopies) {
  Dev("Rpm").SetIntValue(800);
  GlobalUI.SetPreventCopyFromDevState(true);
  GlobalUI.CopyFromDevState(vcopyReadOnly);
  GlobalUI.CopyVariableFromDevState(UI("Rpm"));
  EXPECT_EQ(UI("Rpm").IntValue(), 0);
  Edit("Mode", 3);
  GlobalUI.SetPreventCopyToDevState(true);
  GlobalUI.CopyToDevState(vcopyWriteOnly);
  GlobalUI.CopyVariableToDevState(UI("Mode"));
  EXPECT_EQ(Dev("Mode").IntValue(), 1);
  EXPECT_TRUE(UI("Mode").Dirty());
}

// Settings bits shown as views of their word in the user-interface state
// only (after the mirrors). A fitter's tick goes through the view into the
// word: the word must then count as an unsent edit, or the next read from
// the device takes the tick back.
TEST(GlobalUIStateAlone, AnEditThroughAFlagViewIsAnUnsentEditOfItsWord) {
  TAtomicSection manager("manager", TAtomicSection::RankManager);
  TGlobalDevState globalDev;
  TGlobalUIState globalUI(manager);
  TBaseDevState dev(&globalDev);
  TBaseDevState ui(&globalUI, &dev);
  for (TBaseDevState* state : {&dev, &ui}) {
    TBoolByteVariable::CreateParam(state, InSection(snOBDSettings, "Config"), 0, "");
    TByteVariable::CreateParam(state, InSection(snOBDSettings, "Delay"), 0, "");
  }
  auto& word = dynamic_cast<TBoolVariable&>(*ui.VariableByName("Config"));
  auto* autoConnect =
      TBoolByteVariable::CreateMasked(&ui, InSection(snOBDSettings, "AutoConnect"), "", word, 0x01);
  globalUI.MergeDevStates();
  globalUI.SyncEvents(globalDev);

  globalUI.EditVariable(*autoConnect, 1);  // the binding writes the view and marks it
  EXPECT_TRUE(word.Dirty());
  globalDev.VariableByName("Delay")->SetIntValue(3);
  globalUI.CopyFromDevState(vcopyReadOnly | vcopyWriteOnly);  // a poll reads the section back
  EXPECT_TRUE(autoConnect->Enabled());
  EXPECT_EQ(ui.VariableByName("Delay")->IntValue(), 3);

  autoConnect->SetDirty(false);  // a view cannot unmark what it did not send
  EXPECT_TRUE(word.Dirty());
  globalUI.CopyToDevState(SectionName(snOBDSettings), vcopyWriteOnly);
  EXPECT_EQ(globalDev.VariableByName("Config")->IntValue(), 0x01);
  EXPECT_FALSE(autoConnect->Dirty());
  EXPECT_FALSE(word.Dirty());
}

TEST(GlobalUIStateAlone, CopiesNeedADeviceState) {
  TAtomicSection manager("manager", TAtomicSection::RankManager);
  TGlobalUIState ui(manager);
  auto* v = TByteVariable::Create(nullptr, "V", "");
  std::unique_ptr<TVariable> owned(v);
  const auto message = [](const std::function<void()>& Body) {
    try {
      Body();
    } catch (const std::runtime_error& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(message([&] { ui.CopyFromDevState(vcopyReadOnly); }),
            "Unknown copy source, DevState is not set");
  EXPECT_EQ(message([&] { ui.CopyVariableFromDevState(*v); }),
            "Unknown copy source, DevState is not set");
  EXPECT_EQ(message([&] { ui.CopyToDevState(vcopyReadOnly); }),
            "Unknown copy destination, DevState is not set");
  EXPECT_EQ(message([&] { ui.CopyVariableToDevState(*v); }),
            "Unknown copy destination, DevState is not set");
  EXPECT_EQ(message([&] { (void)ui.CompareRawDataFromDevState(*v); }),
            "Cannot compare, DevState is not set");
}

TEST_F(TStatesFixture, RetranslationStartsFromTheSourceTexts) {
  UI("Threshold").SetVarHint("Switch-over threshold");
  GlobalUI.PrepareTranslatableStrings();
  SetTranslateFn([](std::string_view Text) { return "[" + std::string(Text) + "]"; });
  GlobalUI.TranslateVariables();
  GlobalUI.TranslateVariables();  // switching again does not translate twice
  EXPECT_EQ(UI("Threshold").VarHint(), "[Switch-over threshold]");
  EXPECT_EQ(UI("Rpm").VarUnit(), "[r/min]");
  SetTranslateFn(nullptr);
  GlobalUI.TranslateVariables();
  EXPECT_EQ(UI("Threshold").VarHint(), "Switch-over threshold");
}

TEST(DevState, AnalogReadingsInVolts) {
  auto v = test::Own(TDoubleVariable::Create(nullptr, "AIOReadings:In1", "V", 2));
  v->SetOnRawToValue(TBaseDevState::RealAnalogRawToValueHandler());
  v->SetOnValueToRaw(TBaseDevState::RealAnalogValueToRawHandler());
  const std::uint8_t raw[] = {0x0F, 0xA1};
  v->SetRawData(raw, true);
  EXPECT_DOUBLE_EQ(v->DoubleValue(), 4.001);
  const std::uint8_t negative[] = {0xFF, 0xFE};
  v->SetRawData(negative, true);
  EXPECT_DOUBLE_EQ(v->DoubleValue(), -0.002);
  v->SetDoubleValue(0.001);
  EXPECT_EQ(v->RawData()[1], 1);  // not truncated to 0
}

// The order of the two sections: a thread that holds the variables' section
// must not take the manager's (single-variable copies take it).
TEST_F(TStatesFixture, TakingTheManagerLockInsideTheVariablesLockAborts) {
  if (!LockOrderChecksEnabled()) GTEST_SKIP() << "order checks are off in release builds";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        const std::lock_guard variables(TVariable::AtomicSection());
        GlobalUI.CopyVariableFromDevState(UI("Rpm"));
      },
      "Lock order inversion");
  // The right order works, and the notifications re-enter the variables' section.
  const std::lock_guard manager(Manager);
  const std::lock_guard variables(TVariable::AtomicSection());
  Dev("Rpm").SetIntValue(5);
  GlobalUI.CopyVariableFromDevState(UI("Rpm"));
  EXPECT_EQ(UI("Rpm").IntValue(), 5);
}

}  // namespace
}  // namespace trel
