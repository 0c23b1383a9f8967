// Outputs switched for a workshop test against the simulated ECU: the
// window's controls switch what they should (or beep on a locked ECU), the
// rest state read before the first change is what a restore puts back, and
// notes left by a program that never restored are settled on the next
// connection, also through the application logic.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/procedures/WorkshopOutputs.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

// Sets a reading of the simulated ECU that the ECU itself may change later
// ("reading" alone would hold it).
void SetSimReading(sim::TSimulator& Sim, const std::string& Name, const std::string& Raw) {
  // A failed ASSERT here returns only from this helper, so callers go on after a bad control
  // reply.
  ASSERT_EQ(Sim.Control("reading " + Name + " " + Raw), "OK\n");
  ASSERT_EQ(Sim.Control("release " + Name), "OK\n");
}

class WorkshopOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own simulator with the rig's port opened on it; the beep hook counts the
    // refusals that the locked cases check.
    Sim = StartSim('K');
    Rig.Manager.InitPort(Sim->PortPath(), true, true);
    ASSERT_TRUE(Rig.Manager.DeviceCompatible());
    Outputs.OnBeep = [this] { ++Beeps; };
  }

  TModuleTrel& Module() { return Rig.Set.ModuleTrel(); }
  TGlobalUIState& UI() { return Rig.Set.GlobalUIState(); }
  // The key under which the journal files this ECU's notes, used to tell its entries from another
  // ECU's.
  std::string Ecu() { return OutputJournalKey(Module()); }

  // What the ECU reports at the start of a test, read as the program reads it.
  void Start(const std::string& Valve, const std::string& Mask) {
    SetSimReading(*Sim, "RealValvePin", Valve);
    SetSimReading(*Sim, "RealEmulatorsOnOffMask", Mask);
    // Pulls the values just set into the module, so the outputs start from the state the simulator
    // reports.
    ASSERT_TRUE(Module().GetReadings());
  }

  void Lock() {
    Module().SetDeviceLockCode(1234);
    ASSERT_TRUE(Module().DoAction(doACT_APP_lockDevice));
    // Reread so the module sees the locked state before any control is tried.
    ASSERT_TRUE(Module().GetReadings());
  }

  std::unique_ptr<sim::TSimulator> Sim;
  TRig Rig;
  TTempDir Dir;
  TOutputJournal Journal{Dir / TOutputJournal::kFileName};
  // Outputs is declared after Rig and Journal because members are built in declaration order and
  // it takes references to both.
  TWorkshopOutputs Outputs{Rig.Set.ModuleTrel(), Journal, &Rig.Set.GlobalUIState()};
  int Beeps = 0;
};

TEST_F(WorkshopOutputsTest, TheControlsSwitchAndARestorePutsTheRestStateBack) {
  struct TCase {
    const char* Name;
    const char* Valve;  // as the ECU reports it before
    const char* Mask;
    bool Locked;
    std::function<bool(TWorkshopOutputs&)> Control;
    const char* Output;    // "valve" or "emulators"
    const char* Switched;  // what the simulator shows after the control
  };
  const TCase cases[] = {
      // Flag is "the valve is open now": the control toggles it.
      {"valve open -> closed", "1", "255", false,
       [](TWorkshopOutputs& o) { return o.SetGasValveState(true); }, "valve", "0"},
      {"valve closed -> open", "0", "255", false,
       [](TWorkshopOutputs& o) { return o.SetGasValveState(false); }, "valve", "1"},
      {"cylinder 3 to petrol", "0", "255", false,
       [](TWorkshopOutputs& o) { return o.SetGasEmulatorState(3); }, "emulators", "0xFB"},
      {"cylinder 3 back to gas", "0", "251", false,
       [](TWorkshopOutputs& o) { return o.SetGasEmulatorState(3); }, "emulators", "0xFF"},
      {"all on petrol", "0", "255", false,
       [](TWorkshopOutputs& o) { return o.SetAllGasEmulatorState(false); }, "emulators", "0x00"},
      {"all may run on gas", "0", "15", false,
       [](TWorkshopOutputs& o) { return o.SetAllGasEmulatorState(true); }, "emulators", "0xFF"},
      {"locked: the valve stays", "0", "255", true,
       [](TWorkshopOutputs& o) { return o.SetGasValveState(false); }, "valve", "0"},
      {"locked: the emulators stay", "0", "255", true,
       [](TWorkshopOutputs& o) { return o.SetAllGasEmulatorState(false); }, "emulators", "0xFF"},
  };
  // Every case restarts the simulator and reconnects, so no lock or switch carries over. Outputs
  // and Journal are shared by all cases, so a case that ran must end restored with an empty
  // journal.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Sim = StartSim('K');
    Rig.Manager.InitPort(Sim->PortPath(), true, true);
    ASSERT_TRUE(Rig.Manager.DeviceCompatible());
    Start(c.Valve, c.Mask);
    if (c.Locked) Lock();
    Beeps = 0;
    // Taken after Start and Lock: a restore is compared with this state, and a refused control
    // with this write count.
    const std::string before = SimOutput(*Sim, c.Output);
    const int writes = DeviceWrites(*Sim);
    // Set beforehand so the check below shows whether the control cleared it.
    UI().SetModified(true);

    // A control returns true when it ran and false when the locked ECU refused it.
    EXPECT_EQ(c.Control(Outputs), !c.Locked);
    EXPECT_EQ(SimOutput(*Sim, c.Output), c.Switched);
    // A refused control only beeps; one that ran leaves the state unmodified.
    EXPECT_EQ(UI().Modified(), c.Locked);
    EXPECT_TRUE(UI().MonitorChanges());
    if (c.Locked) {
      EXPECT_EQ(Beeps, 1);
      EXPECT_EQ(DeviceWrites(*Sim), writes) << "nothing sent";
      EXPECT_FALSE(Outputs.Changed());
      EXPECT_TRUE(Journal.Entries(Ecu()).empty());
      UI().SetModified(false);
      continue;
    }
    EXPECT_EQ(Beeps, 0);
    // One entry for the one output switched.
    ASSERT_EQ(Journal.Entries(Ecu()).size(), 1u) << "noted before the switch";

    // Restore reports in Done what it put back; afterwards nothing is changed and the journal
    // holds nothing for this ECU.
    const TOutputRestore restore = Outputs.Restore();
    EXPECT_TRUE(restore.Ok());
    EXPECT_EQ(restore.Done.size(), 1u);
    EXPECT_EQ(SimOutput(*Sim, c.Output), before);
    EXPECT_FALSE(Outputs.Changed());
    EXPECT_TRUE(Journal.Entries(Ecu()).empty());
  }
}

TEST_F(WorkshopOutputsTest, TheRestStateIsTheOneBeforeTheFirstChange) {
  Start("0", "255");
  // Two mask changes and a valve change, yet the rest states stay 0xFF and 0 as read at Start: a
  // later change to an output already noted leaves its rest value alone.
  ASSERT_TRUE(Outputs.SetEmulatorMask(0xF0));
  ASSERT_TRUE(Outputs.SetEmulatorMask(0x0F));
  ASSERT_TRUE(Outputs.SetValve(true));
  EXPECT_EQ(Outputs.RestState(TOutputKind::Emulators), 0xFF);
  EXPECT_EQ(Outputs.RestState(TOutputKind::Valve), 0);
  EXPECT_EQ(SimOutput(*Sim, "valve"), "1");

  const TOutputRestore restore = Outputs.Restore();
  ASSERT_TRUE(restore.Ok());
  ASSERT_EQ(restore.Done.size(), 2u);
  // The valve comes first in Done although the emulators were switched first.
  EXPECT_EQ(restore.Done[0], "gas valve closed") << "the valve first";
  EXPECT_EQ(SimOutput(*Sim, "valve"), "0");
  EXPECT_EQ(SimOutput(*Sim, "emulators"), "0xFF");
  // A second restore finds nothing noted and reports an empty result.
  EXPECT_TRUE(Outputs.Restore().Empty()) << "nothing left to do";
}

TEST_F(WorkshopOutputsTest, NotesOfAProgramThatNeverRestoredAreSettledOnTheNextConnection) {
  Start("0", "255");
  {
    // A program killed in the middle of its tests.
    TWorkshopOutputs killed(Module(), Journal);
    // This object goes out of scope without a Restore, leaving notes for the valve, the emulators
    // and the running injectors test while the simulator keeps all three switched.
    ASSERT_TRUE(killed.SetValve(true));
    ASSERT_TRUE(killed.SetEmulatorMask(0x00));
    Module().SetGasInjsTestSelectedCylindersMask(0x0F);
    killed.NoteInjectorsTestStarted();
    ASSERT_TRUE(Module().DoAction(doACT_APP_gasInjectorsTest_START));
  }
  // A note under another key, to show that settling touches only this ECU's entries.
  ASSERT_TRUE(Journal.Note("99999999999", TOutputKind::Valve, 0));  // another ECU's
  ASSERT_EQ(SimOutput(*Sim, "injtest"), "running");
  ASSERT_EQ(SimOutput(*Sim, "valve"), "1");

  // Stands for the next connection; RestorePendingOutputs works from the journal alone, with no
  // object holding the rest states.
  Rig.Manager.InitPort(Sim->PortPath(), true, true);
  const std::vector<std::string> lines = RestorePendingOutputs(Module(), Journal);
  // Everything put back for this ECU comes as one line naming each output.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("gas valve closed"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("gas injectors test stopped"), std::string::npos) << lines[0];
  EXPECT_EQ(SimOutput(*Sim, "valve"), "0");
  EXPECT_EQ(SimOutput(*Sim, "emulators"), "0xFF");
  EXPECT_EQ(SimOutput(*Sim, "injtest"), "idle");
  EXPECT_TRUE(Journal.Entries(Ecu()).empty());
  EXPECT_EQ(Journal.Entries("99999999999").size(), 1u) << "not this ECU's";
  // A second settle finds nothing for this ECU and returns no lines.
  EXPECT_TRUE(RestorePendingOutputs(Module(), Journal).empty());
}

TEST_F(WorkshopOutputsTest, AnInjectorsTestThatEndedByItselfNeedsNothing) {
  // Only the start of an injectors test is noted and the simulator is not running one, so the
  // restore sends nothing yet still drops the note.
  Outputs.NoteInjectorsTestStarted();
  EXPECT_EQ(Journal.Entries(Ecu()).size(), 1u);
  const int writes = DeviceWrites(*Sim);
  const TOutputRestore restore = Outputs.Restore();
  EXPECT_TRUE(restore.Ok());
  EXPECT_TRUE(restore.Done.empty());
  EXPECT_EQ(DeviceWrites(*Sim), writes) << "no stop sent";
  EXPECT_TRUE(Journal.Entries(Ecu()).empty());

  Outputs.NoteInjectorsTestStarted();
  // Noting the end drops the start note, leaving nothing changed.
  Outputs.NoteInjectorsTestEnded();
  EXPECT_FALSE(Outputs.Changed());
  EXPECT_TRUE(Journal.Entries(Ecu()).empty());
}

TEST_F(WorkshopOutputsTest, WithoutTheEcuARestoreKeepsItsNotes) {
  Start("0", "255");
  ASSERT_TRUE(Outputs.SetValve(true));
  // Off line the restore cannot reach the ECU: the valve is reported in Failed, and its note and
  // Changed() stay for a later connection.
  Rig.Manager.SetOffLineMode(true);
  const TOutputRestore restore = Outputs.Restore();
  EXPECT_FALSE(restore.Ok());
  ASSERT_EQ(restore.Failed.size(), 1u);
  EXPECT_EQ(Journal.Entries(Ecu()).size(), 1u) << "left for the next connection";
  EXPECT_TRUE(Outputs.Changed());
}

// --- The application logic.

TAppFolderRoots RootsWithState(const std::filesystem::path& Dir) {
  TAppFolderRoots roots = ProgramRootsIn(Dir);
  // The logic's journal file lives in this state folder, where the test below opens it.
  roots.StateDir = Dir / "state";
  return roots;
}

// Member order matters: Common is built from UI, Shell and Dir, and Logic from Manager and Common.
struct TLogicRig {
  TLogicRig() { ShortTimeouts(Manager); }
  TTempDir Dir;
  TPolicyUserInterface UI{TPolicyUserInterface::TPolicy::Yes};
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, RootsWithState(Dir.Path())};
  TManager Manager;
  TLogic Logic{Manager, Common};
};

TEST(WorkshopOutputsLogic, QuittingPutsTheOutputsBackAndAReconnectionSettlesTheJournal) {
  auto sim = StartSim('K');
  TLogicRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  SetSimReading(*sim, "RealEmulatorsOnOffMask", "255");
  ASSERT_TRUE(rig.Logic.Modules().ModuleTrel().GetReadings());
  // False means the valve is not open now, so the control opens it; cylinder 1 clears bit 0 of
  // 0xFF, giving 0xFE.
  ASSERT_TRUE(rig.Logic.SetGasValveState(false));
  ASSERT_TRUE(rig.Logic.SetGasEmulatorState(1));
  EXPECT_EQ(SimOutput(*sim, "valve"), "1");
  EXPECT_EQ(SimOutput(*sim, "emulators"), "0xFE");

  // The link drops and comes back: what the journal holds goes back.
  TOutputJournal journal(rig.Dir / "state" / TOutputJournal::kFileName);
  ASSERT_EQ(journal.Entries(OutputJournalKey(rig.Logic.Modules().ModuleTrel())).size(), 2u);
  rig.Manager.InitPort(sim->PortPath(), true, true);
  // Settling restores what the journal holds and also clears the changes held by the logic's own
  // outputs.
  const std::vector<std::string> lines = rig.Logic.SettlePendingOutputs();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("gas valve closed"), std::string::npos) << lines[0];
  EXPECT_EQ(SimOutput(*sim, "valve"), "0");
  EXPECT_EQ(SimOutput(*sim, "emulators"), "0xFF");
  EXPECT_FALSE(rig.Logic.WorkshopOutputs().Changed());

  ASSERT_TRUE(rig.Logic.SetGasValveState(false));
  EXPECT_EQ(SimOutput(*sim, "valve"), "1");
  // Finalize, as on quitting, puts the valve back and leaves the journal empty.
  rig.Logic.Finalize();
  EXPECT_EQ(SimOutput(*sim, "valve"), "0");
  EXPECT_TRUE(journal.Entries(OutputJournalKey(rig.Logic.Modules().ModuleTrel())).empty());
}

}  // namespace
}  // namespace trel::test
