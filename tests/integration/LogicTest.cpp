// The application logic with the simulator behind it: which modules take
// part after an identification, pages and their switching, the settings
// buttons, long operations, and bindings fed by the poll worker.

#include <gtest/gtest.h>

#include <thread>

#include "../app/FakeBindControl.h"
#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "core/Layouts.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

// A page that writes down what the logic asked of it.
class TFakePage : public IBasePage {
 public:
  // Keeps the name it is given; the logic finds this page by it, in ChangePage and in the
  // create-params callback of TPagesRig.
  explicit TFakePage(std::string Name) : FName(std::move(Name)) {}
  std::string PageName() const override { return FName; }
  void InitDependencies() override {}
  void CleanDependencies() override {}
  void PrepareControls(IControlResizer*) override {}
  void UpdateControlColors() override {}
  void UpdateControlSize(IBindControl*) override {}
  void RetranslateUI() override {}
  // Records "poll" or "idle", so the tests can check that a page's poll is set before it is shown
  // (the expected order is "poll", "show").
  void SetThreadOptions(bool PageActive) override { Calls.push_back(PageActive ? "poll" : "idle"); }
  void UpdateCyclicValues() override {}
  // Answers for every button, but records a call only when Perform is set, so CheckSettingsAction
  // leaves Calls unchanged and PerformSettingsAction adds one entry. std::to_string writes the
  // enumerator's number: the tests below expect sbRead as "settings 0" and sbWrite as "settings
  // 1".
  bool SettingsAction(TSettingsButton Button, bool Perform) override {
    if (Perform) Calls.push_back("settings " + std::to_string(Button));
    // Refuses only sbStandard. This is why CheckSettingsAction(sbStandard) is expected to be false
    // while sbRead and sbWrite pass.
    return Button != sbStandard;
  }
  void UpdateGUIToHardware() override {}
  // Records "show" or "hide"; the tests read the last entry of Calls to see the state the logic
  // left the page in.
  void UpdateUI(bool PageActive) override { Calls.push_back(PageActive ? "show" : "hide"); }
  std::vector<std::string> Calls;

 private:
  std::string FName;
};

// The members are initialised in the order they are declared, and this order is needed: roots
// reads dir.Path(), Common takes UI, Shell and roots, and Logic takes Manager and Common. Moving a
// member above one it uses would hand it an object that is not yet constructed.
struct TLogicRig {
  // The policy fixes the answer to every question the logic asks through UI. Yes is the default; a
  // test that needs the other answer passes No.
  explicit TLogicRig(TPolicyUserInterface::TPolicy Policy = TPolicyUserInterface::TPolicy::Yes)
      : UI(Policy) {
    ShortTimeouts(Manager);
  }
  TTempDir dir;
  TAppFolderRoots roots = ProgramRootsIn(dir.Path());
  TPolicyUserInterface UI;
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, roots};
  TManager Manager;
  TLogic Logic{Manager, Common};
};

// --- The program ends.

// The window closes while the first read after connecting runs (seconds on
// a 9600 bit/s line): the read stops after the exchange it is in.
TEST(LogicFinalize, EndsAConnectionsFirstReadBetweenTwoExchanges) {
  // At 9600 bit/s the first read after connecting lasts seconds, which leaves time to close the
  // window in the middle of it.
  auto sim = StartSim('K', {}, {}, 9600);
  TLogicRig rig;
  // InitPort runs on its own thread, so that this thread can call Finalize while the connection
  // sequence is still exchanging frames.
  std::thread connecting([&] { rig.Logic.InitPort(sim->PortPath(), true, true); });
  // Four logged exchanges show that the sequence has passed the connect step and is inside the
  // read when Finalize comes.
  ASSERT_TRUE(WaitFor([&] { return sim->Log().size() >= 4; }, 5s));
  rig.Logic.Finalize();
  const std::size_t atClose = sim->Log().size();
  connecting.join();
  // At most one exchange may follow Finalize: the one already under way when it was called.
  EXPECT_LE(sim->Log().size(), atClose + 1);
}

// --- Which modules take part.

TEST(ModuleSelection, FollowsTheApplicationTypeAndSupportedModules) {
  struct TCase {
    int Type, Modules;
    bool ReleaseC;
    TModuleSelection Expected;  // OBD on the ECU, analog in/out on the ECU, adapters
  };
  // Each row is application type, supported modules, whether the release is C or later, and the
  // expected selection. For example, 3/3/true gives OBD and analog on the ECU with no adapters,
  // and 3/3/false gives the adapters alone, whatever the type.
  const TCase cases[] = {
      {3, 3, true, {true, true, false}},   {2, 2, true, {false, true, true}},
      {4, 1, true, {true, false, false}},  {1, 3, true, {false, false, true}},
      {0, 3, true, {false, false, false}}, {3, 3, false, {false, false, true}},
      {4, 0, true, {false, false, false}}, {2, 1, true, {false, false, true}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SelectModulesForTrel(c.Type, c.Modules, c.ReleaseC), c.Expected)
        << c.Type << "/" << c.Modules << "/" << c.ReleaseC;
}

TEST(ModuleSelection, AConnectionToTheSimulatorDecidesIt) {
  struct TCase {
    sim::TRelease Release;
    int Type, Modules;
    TModuleSelection Expected;
  };
  const TCase cases[] = {
      {'K', 3, 3, {true, true, false}},
      {'K', 2, 2, {false, true, true}},
      {'B', 3, 3, {false, false, true}},  // before "C": the adapters, whatever the type
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Release);
    auto sim = StartSim(c.Release);
    // The type and module fields are set in the simulator's test answer before connecting, so that
    // the identification reads them.
    sim->WithEcu([&](sim::TGasEcu& ecu) {
      ecu.Store().Set(sim::code::Test, *sim::FindField(sim::TestFields(), "TestAppApplicationType"),
                      c.Type);
      ecu.Store().Set(sim::code::Test,
                      *sim::FindField(sim::TestFields(), "TestAppSupportedModules"), c.Modules);
      return 0;
    });
    TLogicRig rig;
    rig.Logic.InitPort(sim->PortPath(), true, true);
    ASSERT_TRUE(rig.Manager.DeviceCompatible());
    EXPECT_EQ(rig.Logic.Modules().ModuleSelection(), c.Expected);
  }
}

TEST(ModuleSelection, BootloaderModeTiesTheBootloaderToTheGasEcu) {
  auto sim = StartSim('K');
  sim->Control("mode boot");
  TLogicRig rig;
  rig.Logic.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Manager.BootloaderMode());
  TModuleSet& set = rig.Logic.Modules();
  // The same DeviceInfo object is checked here, not an equal copy: the bootloader module points at
  // the gas ECU module's own object.
  EXPECT_EQ(set.ModuleBootloader().DeviceInfo(), &set.ModuleTrel().DeviceInfo());
  // The simulator's bootloader of release K has main version 9.
  EXPECT_EQ(set.ModuleTrel().DeviceInfo().UpgraderFileExtension(), "*.ux4");
}

// Actions on the device's settings need its application: in the
// bootloader nothing of them can be read or sent.
TEST(Authorization, TheBootloaderAloneAuthorisesNoSettingsAction) {
  for (const bool boot : {false, true}) {
    SCOPED_TRACE(boot ? "bootloader" : "application");
    auto sim = StartSim('K');
    if (boot) sim->Control("mode boot");
    TLogicRig rig;
    rig.Logic.InitPort(sim->PortPath(), true, true);
    ASSERT_TRUE(rig.Manager.Connected());
    // This holds in both modes: a connection in the bootloader still authorises neither action.
    EXPECT_EQ(rig.Logic.AuthorizedAction(), !boot);
    EXPECT_EQ(rig.Logic.AuthorizedStandardAction(), !boot);
  }
}

TEST(LogicStart, AdapterOnlyArgumentInAnyCaseSwitchesStandAloneMode) {
  // All three spellings must switch the mode, so the argument is compared regardless of case.
  for (const char* argument : {"-ADAPTERONLY", "-adapteronly", "-AdapterOnly"}) {
    TLogicRig rig;
    rig.Logic.SetArguments({"--port", "/dev/x", argument});
    rig.Logic.Prepare();
    EXPECT_TRUE(rig.Logic.AdapterStandalone()) << argument;
    EXPECT_FALSE(rig.Logic.Modules().ModuleTrel().Enabled());
    EXPECT_EQ(rig.Manager.DefaultModuleName(), "Adapter");
  }
  TLogicRig rig;
  // "-ADAPTER" and "ADAPTERONLY" as two separate words do not count; only the single dashed
  // argument switches the mode.
  rig.Logic.SetArguments({"-ADAPTER", "ADAPTERONLY"});
  rig.Logic.Prepare();
  EXPECT_FALSE(rig.Logic.AdapterStandalone());
}

// --- Long operations.

TEST(LongOperation, TimersComeBackAfterAnException) {
  auto sim = StartSim('K');
  TLogicRig rig;
  bool mainTimer = true;
  // The logic reads and sets the main timer only through this getter and setter pair; mainTimer
  // shows what it last set.
  rig.Logic.SetMainTimer([&] { return mainTimer; }, [&](bool on) { mainTimer = on; });
  rig.Logic.InitPort(sim->PortPath(), true, true);
  rig.Manager.StartTimerThread();
  ASSERT_TRUE(rig.Manager.TimerThread().Enabled());
  try {
    // Building the operation switches off both the main timer and the timer thread. Leaving the
    // scope, here by the throw, switches them back on.
    const TLongOperation operation(rig.Logic, "test");
    EXPECT_FALSE(mainTimer);
    EXPECT_FALSE(rig.Manager.TimerThread().Enabled());
    throw std::runtime_error("the device went away");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(mainTimer);
  EXPECT_TRUE(rig.Manager.TimerThread().Enabled());

  // A timer that was off stays off.
  mainTimer = false;
  { const TLongOperation operation(rig.Logic, "test"); }
  EXPECT_FALSE(mainTimer);
}

TEST(LongOperation, AdapterModeCannotChangeWhileThePollRuns) {
  auto sim = StartSim('K');
  TLogicRig rig;
  rig.Logic.InitPort(sim->PortPath(), true, true);
  rig.Manager.StartTimerThread();
  // The mode cannot change while the timer thread runs. StopTimers returns whether the timers were
  // on, and RestoreTimers takes that value back.
  EXPECT_THROW(rig.Logic.SetAdapterStandalone(true), LogicException);
  const bool was = rig.Manager.StopTimers();
  EXPECT_NO_THROW(rig.Logic.SetAdapterStandalone(true));
  rig.Logic.SetAdapterStandalone(false);
  rig.Manager.RestoreTimers(was);
}

TEST(LongOperation, TheAdaptationLimitIsRefusedOnALockedEcu) {
  auto sim = StartSim('K');
  TLogicRig rig;
  int beeps = 0;
  rig.Logic.OnBeep = [&] { ++beeps; };
  bool mainTimer = true;
  rig.Logic.SetMainTimer([&] { return mainTimer; }, [&](bool on) { mainTimer = on; });
  rig.Logic.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  TModuleTrel& trel = rig.Logic.Modules().ModuleTrel();
  // The readings are fetched under the manager's atomic section, as the poll fetches them. The
  // lambda returns void because ASSERT_TRUE may only be used in a function returning void.
  const auto readings = [&] {
    const std::lock_guard lock(rig.Manager.AtomicSection());
    ASSERT_TRUE(trel.GetReadings());
  };
  sim->Control("reading RealSystemStateFlags3 1");  // the device is locked
  readings();
  const std::size_t before = sim->Log().size();
  // On a locked unit the write is refused with one beep and no frame sent, as the unchanged log
  // size shows.
  EXPECT_FALSE(rig.Logic.UpdateMosaMaxCorr(5));
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(sim->Log().size(), before);  // nothing sent
  sim->Control("release all");
  readings();
  // Once the lock is released and the readings are fetched again, the same limit of 5 is written
  // and reaches the variable.
  EXPECT_TRUE(rig.Logic.UpdateMosaMaxCorr(5));
  EXPECT_EQ(trel.UIStateTrel().Var(tvMapAdaptMaxCorr).IntValue(), 5);
  EXPECT_TRUE(mainTimer);  // restored after the write
}

// --- Pages.

struct TPagesRig : TLogicRig {
  explicit TPagesRig(TPolicyUserInterface::TPolicy Policy = TPolicyUserInterface::TPolicy::Yes)
      : TLogicRig(Policy) {
    // Errors are collected instead of shown, so tests can compare their exact texts.
    Logic.OnShowError = [this](const std::string& text) { Errors.push_back(text); };
    Logic.OnBasePageCreateParams = [](IBasePage& page, IBindControl*&, int& view) {
      // The workshop page goes to view 1, the other pages to view 0. The view's first page becomes
      // its current page: CurrentPage(0) is Readings and CurrentPage(1) is Workshop.
      view = page.PageName() == "PageWorkshop" ? 1 : 0;
    };
    // This runs in the constructor body, after the page members below have been built, so the
    // logic is given finished pages.
    for (TFakePage* page : {&Readings, &Config, &Workshop}) Logic.CreateBasePage(*page);
  }
  TFakePage Readings{"PageReadings"}, Config{"PageConfig"}, Workshop{"PageWorkshop"};
  std::vector<std::string> Errors;
};

TEST(Pages, ChangingPagesActivatesOneAtATime) {
  TPagesRig rig;
  // No page is active until the first ChangePage, so the index starts at -1.
  EXPECT_EQ(rig.Logic.GetActivePageIndex(), -1);
  EXPECT_EQ(rig.Logic.CurrentPage(0), &rig.Readings);
  EXPECT_EQ(rig.Logic.CurrentPage(1), &rig.Workshop);

  rig.Logic.ChangePage("PageConfig", 0, "");
  EXPECT_EQ(rig.Logic.GetActivePage(), &rig.Config);
  EXPECT_TRUE(rig.Config.IsActive());
  EXPECT_EQ(rig.Config.Calls, (std::vector<std::string>{"poll", "show"}));
  EXPECT_EQ(rig.Logic.CurrentPage(0), &rig.Config);

  rig.Logic.ChangePage("PageReadings", 0, "");
  EXPECT_FALSE(rig.Config.IsActive());
  EXPECT_EQ(rig.Config.Calls.back(), "idle");
  EXPECT_EQ(rig.Logic.GetActivePage(), &rig.Readings);

  bool allow = true;
  // Switching to view 1 makes that view's current page, Workshop, the active page.
  rig.Logic.ChangeView(1, allow);
  EXPECT_EQ(rig.Logic.GetActivePage(), &rig.Workshop);
  EXPECT_EQ(rig.Logic.GetActivePageViewIndex(), 1);
}

TEST(Pages, AnUnknownPageOrViewShowsTheErrorAndLeavesNoPageActive) {
  TPagesRig rig;
  rig.Logic.ChangePage("PageConfig", 0, "");
  // An unknown name deactivates the page that was active and activates none.
  rig.Logic.ChangePage("PageNowhere", 0, "");
  EXPECT_EQ(rig.Logic.GetActivePage(), nullptr);
  EXPECT_FALSE(rig.Config.IsActive());
  bool allow = true;
  rig.Logic.ChangeView(7, allow);
  EXPECT_EQ(rig.Errors, (std::vector<std::string>{"ChangePage error, incorrect page: PageNowhere",
                                                  "ChangePage error, incorrect index: 7"}));
}

TEST(Pages, UnsentChangesAreAskedAboutBeforeLeavingThePage) {
  struct TCase {
    TPolicyUserInterface::TPolicy Answer;
    // Both answers let the page change. Only Yes sends the settings through the page's write,
    // recorded as "settings 1".
    bool Changed;  // the page changed
    bool Written;  // the settings went to the page's write
  };
  const TCase cases[] = {
      {TPolicyUserInterface::TPolicy::Yes, true, true},
      {TPolicyUserInterface::TPolicy::No, true, false},
  };
  for (const TCase& c : cases) {
    TPagesRig rig(c.Answer);
    rig.Logic.ChangePage("PageConfig", 0, "");
    rig.Logic.UIState().SetModified(true);
    rig.Logic.ChangePage("PageReadings", 0, "");
    EXPECT_EQ(rig.Logic.GetActivePage() == &rig.Readings, c.Changed);
    const bool written = std::find(rig.Config.Calls.begin(), rig.Config.Calls.end(),
                                   "settings 1") != rig.Config.Calls.end();
    EXPECT_EQ(written, c.Written);
    // With either answer the modified flag is cleared, and exactly one question is shown.
    EXPECT_FALSE(rig.Logic.UIState().Modified());
    ASSERT_EQ(rig.UI.Shown().size(), 1u);
    EXPECT_NE(rig.UI.Shown()[0].Text.find("Settings have been changed. Write to device?"),
              std::string::npos);
  }
}

TEST(Pages, SettingsButtonsActOnTheActivePageAndAutoSaveOnlyQueues) {
  TPagesRig rig;
  // With no active page there is nothing to act on, so even sbRead is refused.
  EXPECT_FALSE(rig.Logic.CheckSettingsAction(sbRead));  // no page yet
  rig.Logic.ChangePage("PageConfig", 0, "");
  EXPECT_TRUE(rig.Logic.CheckSettingsAction(sbWrite));
  EXPECT_FALSE(rig.Logic.CheckSettingsAction(sbStandard));
  EXPECT_TRUE(rig.Logic.PerformSettingsAction(sbRead));
  EXPECT_EQ(rig.Config.Calls.back(), "settings 0");

  rig.Logic.SetAutoSaveChanges(true);
  const std::size_t calls = rig.Config.Calls.size();
  // With auto-save on, a write is accepted but not passed to the page, whose Calls do not grow. It
  // is queued as the manager's pending settings write instead.
  EXPECT_TRUE(rig.Logic.PerformSettingsAction(sbWrite));
  EXPECT_EQ(rig.Config.Calls.size(), calls);
  EXPECT_TRUE(rig.Manager.GetPendingSettingsWrite());
}

TEST(Pages, AViewIsTheTargetOfTheSettingsButtonsWhileItIsOpen) {
  TPagesRig rig;
  rig.Logic.ChangePage("PageConfig", 0, "");
  struct TFakeView : TFakePage {
    TFakeView() : TFakePage("ViewInjectorTest") {}
  };
  std::unique_ptr<TFakeView> view;
  // CreateForm builds the view into the unique_ptr only while the pointer is empty. A second call
  // returns the same object.
  TFakeView& opened = rig.Logic.CreateForm(view);
  EXPECT_EQ(&rig.Logic.CreateForm(view), &opened);  // made once
  EXPECT_EQ(rig.Logic.GetActiveView(), &opened);
  rig.Logic.PerformSettingsAction(sbRead);
  EXPECT_EQ(opened.Calls.back(), "settings 0");
  // Closing resets the pointer and ends the view's hold on the settings buttons. The next action
  // goes to the active page, Config, again.
  rig.Logic.CloseForm(view);
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(rig.Logic.GetActiveView(), nullptr);
  rig.Logic.PerformSettingsAction(sbRead);
  EXPECT_EQ(rig.Config.Calls.back(), "settings 0");
}

// --- Bindings fed by the device.

TEST(LogicBindings, ReadingsPolledOnTheWorkerReachTheControlOnTheNextPass) {
  auto sim = StartSim('K');
  TLogicRig rig;
  TFakeControl label("LabelRpm", "TLabel");
  label.AddProperty("Caption", TPropertyKind::pkText);
  TVariable& rpm = *rig.Logic.UIState().VariableByName("RealRPM");
  // The binding is read-only and formatted: the control receives rpm.Formatted() and never writes
  // back to the variable.
  TBinding& binding = rig.Logic.Bind(rpm, label, "Caption", {boReadOnly, boFormatted});
  rig.Logic.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  rig.Manager.StartTimerThread();
  // The worker marks; nothing reaches the control until this thread's pass.
  ASSERT_TRUE(WaitFor([&] { return binding.RequiresUpdate(); }, 3s));
  // The timers are stopped before the pass and the comparison, so the worker cannot change RealRPM
  // between them.
  const bool was = rig.Manager.StopTimers();
  rig.Logic.ProcessBindingEvents("");
  EXPECT_EQ(label.Prop("Caption").Text, rpm.Formatted());
  EXPECT_FALSE(label.Prop("Caption").Text.empty());
  rig.Manager.RestoreTimers(was);
}

}  // namespace
}  // namespace trel::test
