// The OBD trouble codes through the application logic with the simulated
// client and car behind it: a read drawn on the page with its statuses and
// indicators, failed reads, a clear asked first and refused by a car whose
// engine runs, and the client's own Auto-Clear of the codes the fitter
// selected, with its counters, its notice and their reset; the Auto-Clear
// dialog's availability by the host's release.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../app/TempDir.h"
#include "SimRig.h"
#include "app/controller/OBDCodeActions.h"
#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/SystemShell.h"
#include "app/core/UserInterface.h"
#include "app/pages/OBDAutoClear.h"
#include "app/pages/OBDTroubleCodesPage.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDTroubleCode.h"

namespace trel::test {
namespace {

using TLines = std::vector<std::string>;
using TPolicy = TPolicyUserInterface::TPolicy;

// What the line holds: the devices, the gas ECU's release and whether it
// carries the client itself, the adapter's release.
struct TLine {
  const char* Devices;
  sim::TRelease Ecu;
  bool EcuObd;
  sim::TRelease Adapter;
  bool AdapterOnly;
};

constexpr TLine kEcuClient{"ecu", 'K', true, 'C', false};

struct TCodesRig {
  explicit TCodesRig(const TLine& Line = kEcuClient)
      : Sim(StartLine(Line.Devices, Line.Ecu, Line.EcuObd, Line.Adapter)) {
    ShortTimeouts(Manager);
    Logic.OnBeep = [this] { ++Beeps; };
    if (Line.AdapterOnly) Logic.Modules().SetAdapterStandalone(true);
    Logic.InitPort(Sim->PortPath(), true, true);
  }
  ~TCodesRig() { Manager.Shutdown(); }

  TModuleOBD& OBD() { return Logic.Modules().ModuleOBD(); }
  TUIStateOBD& State() { return OBD().UIStateOBD(); }
  int Var(TOBDStateVar Var) { return State().Var(Var).IntValue(); }
  void Control(const std::string& Command) { ASSERT_EQ(Sim->Control(Command), "OK\n") << Command; }
  // The client's status line as the simulator shows it ("... codes 2 pending 1 ...").
  std::string ClientStatus() { return Sim->Control("obd"); }

  // The car's clock moves on, then the worker's step polls the client.
  void Poll(const char* Seconds) {
    Control(std::string("advance ") + Seconds);
    OBD().TimerThreadWorkStep();
  }
  // Polls every half second of car time, the page drawing what came, until
  // Done holds; false when it did not within Seconds of car time.
  bool PollUntil(const std::function<bool()>& Done, double Seconds = 10) {
    for (double t = 0; t < Seconds; t += 0.5) {
      Poll("0.5");
      Page.UpdateCyclicValues();
      if (Done()) return true;
    }
    return false;
  }
  // The client searches the car's protocol and connects with it.
  void ConnectCar() {
    ASSERT_TRUE(OBD().ModuleCompatible());
    ASSERT_TRUE(OBD().DoAction(doACT_OBD_DETECT_PROTOCOL));
    Poll("3");
    ASSERT_TRUE(OBD().DoAction(doACT_OBD_CONNECT));
    Poll("3");
    ASSERT_TRUE(State().SystemConnected());
    Page.UpdateUI(true);
  }
  bool ReadAndWait() {
    return Actions.ReadErrors() && PollUntil([this] { return !OBD().InternalReadErrorsStarted(); });
  }
  // Requests of the OBD client's action command since the log held From entries.
  int ActionsSince(std::size_t From) {
    const auto log = Sim->Log();
    int count = 0;
    for (std::size_t i = From; i < log.size(); ++i)
      if (log[i].Request.size() > 2 && log[i].Request[2] == 0xB0) ++count;
    return count;
  }

  std::unique_ptr<sim::TSimulator> Sim;
  TTempDir Dir;
  TAppFolderRoots Roots = ProgramRootsIn(Dir.Path());
  TPolicyUserInterface UI{TPolicy::Yes};
  TNullSystemShell Shell;
  TCommon Common{UI, Shell, Roots};
  TManager Manager;
  TLogic Logic{Manager, Common};
  TOBDCodeActions Actions{Logic};
  TOBDTroubleCodesPage Page{Logic};
  int Beeps = 0;
};

bool Has(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// ---------------------------------------------------------------------------
// Reading.

TEST(OBDTroubleCodesSim, ReadDrawsTheCarsCodesFreezeFrameStatusesAndIndicators) {
  TCodesRig rig;
  ASSERT_NO_FATAL_FAILURE(rig.ConnectCar());
  rig.Control("obd codes P0171 U0073");
  rig.Control("obd pending P0420");
  ASSERT_TRUE(rig.ReadAndWait());
  EXPECT_EQ(rig.Page.CodesMemo(),
            (TLines{"", "Recorded trouble codes:", "   Error 1: P0171", "   Error 2: U0073", "",
                    "Pending trouble codes:", "   Error 1: P0420"}));
  // The car keeps the frame of its first stored code; the fields shown are
  // those of the PIDs it supports (no second bank).
  EXPECT_EQ(rig.Page.FreezeFrameMemo(),
            (TLines{"", "Freeze Frame 1:", "   Code: P0171",
                    "   Fuel System Status B1: Closed loop", "   Fuel System Status B2: -----",
                    "   Load: 25.1 [%]", "   Coolant Temperature: 85 [C.deg]",
                    "   ShortTermFuelTrim B1: 11.7 [%]", "   LongTermFuelTrim B1: 9.4 [%]",
                    "   MAP: 0.35 [bar]", "   RPM: 850 [r.p.m.]", "   Speed: 0 [km/h]"}));
  EXPECT_FALSE(rig.Page.MemosGreyed());
  const TLines statuses{rig.Page.TroubleCodesStatus(), rig.Page.PendingCodesStatus(),
                        rig.Page.FreezeFrameStatus(), rig.Page.ClearErrorsStatus()};
  EXPECT_EQ(statuses, (TLines{"OK", "OK", "OK", "-----"}));
  EXPECT_EQ(rig.Page.NumberOfTroubleCodesText(), "2");
  EXPECT_EQ(rig.Page.FreezeFrameText(), "PRESENT");
  EXPECT_TRUE(rig.Page.CheckEngineLit());
  EXPECT_EQ(rig.Beeps, 0);

  // Reopened, the page greys the result; the next read empties and redraws.
  rig.Page.UpdateUI(true);
  EXPECT_TRUE(rig.Page.MemosGreyed());
  rig.Control("obd codes none");
  rig.Control("obd pending none");
  ASSERT_TRUE(rig.ReadAndWait());
  EXPECT_FALSE(rig.Page.MemosGreyed());
  EXPECT_EQ(rig.Page.CodesMemo(),
            (TLines{"", "No recorded trouble codes found", "", "No pending trouble codes found"}));
  EXPECT_EQ(rig.Page.NumberOfTroubleCodesText(), "0");
  EXPECT_FALSE(rig.Page.CheckEngineLit());
  EXPECT_TRUE(rig.Manager.SessionCommandErrors().empty());
}

TEST(OBDTroubleCodesSim, AFailedReadShowsWhyInEveryTable) {
  struct TCase {
    const char* JobError;
    const char* Prefix;
  };
  const TCase cases[] = {{"error", "*** "}, {"protocol 31", "*** [31] "}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.JobError);
    TCodesRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.ConnectCar());
    rig.Control("obd codes P0171");
    rig.Control(std::string("obd joberror ") + c.JobError);
    ASSERT_TRUE(rig.ReadAndWait());
    const std::string prefix = c.Prefix;
    EXPECT_EQ(rig.Page.CodesMemo(),
              (TLines{"",
                      prefix + "No recorded trouble codes found / Error while reading recorded "
                               "trouble codes!",
                      "",
                      prefix + "No pending trouble codes found / Error while reading pending "
                               "trouble codes!"}));
    EXPECT_EQ(rig.Page.FreezeFrameMemo(),
              (TLines{"", prefix + "No freeze frame found / Error while reading freeze frame!"}));
    EXPECT_EQ(rig.Page.TroubleCodesStatus(), "Error");
    EXPECT_EQ(rig.Page.FreezeFrameStatus(), "Error");
    // The car's lamp and count come with the readings, whatever the read did.
    EXPECT_EQ(rig.Page.NumberOfTroubleCodesText(), "1");
  }
}

TEST(OBDTroubleCodesSim, NoReadOrClearWhileTheClientIsOffTheCar) {
  TCodesRig rig;
  ASSERT_TRUE(rig.OBD().ModuleCompatible());
  ASSERT_FALSE(rig.State().SystemConnected());
  rig.Control("obd codes P0171");
  const std::size_t logged = rig.Sim->Log().size();
  EXPECT_FALSE(rig.Actions.ReadErrors());
  EXPECT_FALSE(rig.Actions.ClearErrors());
  EXPECT_EQ(rig.Beeps, 2);
  EXPECT_TRUE(rig.UI.Shown().empty()) << "nothing to ask about";
  EXPECT_EQ(rig.ActionsSince(logged), 0);
  EXPECT_EQ(rig.Page.TroubleCodesStatus(), "-----");
  EXPECT_EQ(rig.Page.NumberOfTroubleCodesText(), "-----");
}

// ---------------------------------------------------------------------------
// Clearing.

TEST(OBDTroubleCodesSim, ClearAsksFirstAndShowsWhatTheCarDid) {
  struct TCase {
    const char* Name;
    TPolicy Answer;
    const char* ClearRunning;
    bool Started;
    const char* Line;  // in both memos; empty: none
    const char* Status;
    const char* CodesLeft;  // in the client's status line
  };
  const TCase cases[] = {
      {"answered No", TPolicy::No, "allow", false, "", "-----", "codes 2 pending 1"},
      {"answered Yes", TPolicy::Yes, "allow", true, "All errors have been cleared", "OK",
       "codes 0 pending 0"},
      {"refused while the engine runs", TPolicy::Yes, "refuse", true,
       "*** [22] Error, turn off the engine, turn on ignition and retry!",
       "Warning: Ignition only!", "codes 2 pending 1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCodesRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.ConnectCar());
    ASSERT_GT(rig.State().Var(ovOBDRPM).DoubleValue(), 0) << "the engine runs";
    rig.Control("obd codes P0171 U0073");
    rig.Control("obd pending P0420");
    rig.Control(std::string("obd clearrunning ") + c.ClearRunning);
    rig.UI.SetPolicy(c.Answer);
    const std::size_t logged = rig.Sim->Log().size();
    EXPECT_EQ(rig.Actions.ClearErrors(), c.Started);
    ASSERT_EQ(rig.UI.Shown().size(), 1u) << "the question";
    EXPECT_TRUE(Has(rig.UI.Shown()[0].Text, "Clear OBD trouble codes and freeze frame?"));
    if (c.Started)
      EXPECT_TRUE(rig.PollUntil([&] { return !rig.OBD().InternalClearErrorsStarted(); }));
    else
      rig.Poll("2");
    EXPECT_EQ(rig.ActionsSince(logged), c.Started ? 1 : 0);
    const TLines memo = *c.Line ? TLines{"", c.Line} : TLines{};
    EXPECT_EQ(rig.Page.CodesMemo(), memo);
    EXPECT_EQ(rig.Page.FreezeFrameMemo(), memo);
    EXPECT_EQ(rig.Page.ClearErrorsStatus(), c.Status);
    EXPECT_TRUE(Has(rig.ClientStatus(), c.CodesLeft)) << rig.ClientStatus();
    EXPECT_EQ(rig.Beeps, 0);
  }
}

TEST(OBDTroubleCodesSim, ClearRefusedWhileRunningWorksWithTheEngineStopped) {
  TCodesRig rig;
  ASSERT_NO_FATAL_FAILURE(rig.ConnectCar());
  rig.Control("obd codes P0171");
  rig.Control("obd clearrunning refuse");
  ASSERT_TRUE(rig.Actions.ClearErrors());
  ASSERT_TRUE(rig.PollUntil([&] { return !rig.OBD().InternalClearErrorsStarted(); }));
  ASSERT_EQ(rig.Page.ClearErrorsStatus(), "Warning: Ignition only!");
  // As the page says: the engine stopped, and again. (The simulated car
  // cranks a second after its ignition goes on, so it stays off here.)
  rig.Control("engine off");
  rig.Poll("0.5");
  ASSERT_EQ(rig.State().Var(ovOBDRPM).DoubleValue(), 0);
  ASSERT_TRUE(rig.Actions.ClearErrors());
  ASSERT_TRUE(rig.PollUntil([&] { return !rig.OBD().InternalClearErrorsStarted(); }));
  EXPECT_EQ(rig.Page.ClearErrorsStatus(), "OK");
  EXPECT_EQ(rig.Page.CodesMemo(), (TLines{"", "All errors have been cleared"}));
  EXPECT_TRUE(Has(rig.ClientStatus(), "codes 0")) << rig.ClientStatus();
}

// ---------------------------------------------------------------------------
// Auto-Clear.

const TLine kAutoClearHosts[] = {
    kEcuClient,
    {"ecu,adapter", 'K', false, 'D', false},
    {"adapter", 'K', false, 'D', true},
};

std::string HostName(const TLine& Line) {
  return std::string(Line.Devices) + " " + Line.Ecu + "/" + Line.Adapter;
}

TEST(OBDTroubleCodesSim, AutoClearClearsTheSelectedCodesAndCountsThem) {
  for (const TLine& line : kAutoClearHosts) {
    SCOPED_TRACE(HostName(line));
    TCodesRig rig(line);
    TOBDAutoClear autoClear(rig.Logic);
    ASSERT_TRUE(autoClear.Availability().Available);
    ASSERT_NO_FATAL_FAILURE(rig.ConnectCar());
    rig.Control("obd codes P0171");
    ASSERT_TRUE(autoClear.Select({EncodeOBDTroubleCodes("P0171")}));
    rig.State().Var(ovOBDAutoClearErrorsType).SetIntValue(1);
    ASSERT_TRUE(autoClear.SettingsAction(sbWrite, true));

    // The client reads the car's codes, finds only selected ones and clears.
    EXPECT_TRUE(rig.PollUntil([&] { return rig.Var(ovOBDAutoClearErrorsCountOK) == 1; }))
        << rig.ClientStatus();
    EXPECT_TRUE(Has(rig.ClientStatus(), "codes 0")) << rig.ClientStatus();
    EXPECT_EQ(rig.Var(ovOBDAutoClearErrorsCountERR), 0);
    ASSERT_EQ(autoClear.SelectedRows().size(), 1u);
    EXPECT_EQ(autoClear.SelectedRows()[0].Prefix, "[1] ");
    EXPECT_EQ(rig.Var(ovOBDACEsaveTable), EncodeOBDTroubleCodes("P0171"));

    // A code the fitter did not select stops it: nothing is cleared.
    rig.Control("obd codes P0171 P0420");
    EXPECT_TRUE(rig.PollUntil([&] {
      return rig.State().UIVar(ouOBDACEinfoNotice).IntValue() != 0;
    })) << rig.ClientStatus();
    EXPECT_EQ(rig.State().UIVar(ouOBDACEinfoNotice).Formatted(),
              "Detected presence of OBD trouble codes which are not selected for automatic "
              "clearing.");
    EXPECT_TRUE(Has(rig.ClientStatus(), "codes 2")) << rig.ClientStatus();
    EXPECT_EQ(rig.Var(ovOBDAutoClearErrorsCountOK), 1);

    // The counters go only when the fitter says Yes.
    rig.UI.SetPolicy(TPolicy::No);
    EXPECT_FALSE(rig.Actions.ClearAutoClearCodesAndCounters());
    rig.Poll("0.5");
    EXPECT_EQ(rig.Var(ovOBDAutoClearErrorsCountOK), 1);
    rig.UI.SetPolicy(TPolicy::Yes);
    EXPECT_TRUE(rig.Actions.ClearAutoClearCodesAndCounters());
    rig.Poll("0.5");
    EXPECT_EQ(rig.Var(ovOBDAutoClearErrorsCountOK), 0);
    EXPECT_EQ(rig.Var(ovOBDACEsaveTable), 0);
    EXPECT_EQ(autoClear.SelectedRows()[0].Prefix, "[0] ");
    EXPECT_EQ(rig.Beeps, 0);
    EXPECT_TRUE(rig.Manager.SessionCommandErrors().empty());
  }
}

TEST(OBDTroubleCodesSim, AutoClearAvailabilityByTheHostsRelease) {
  struct TCase {
    TLine Line;
    bool Available;
    const char* Version;  // in the hint and the panel
    const char* Upgrade;
  };
  const TCase cases[] = {
      {{"ecu", 'I', true, 'C', false}, false, "4.0J", "Upgrade Gas ECU firmware!"},
      {{"ecu", 'J', true, 'C', false}, true, "", ""},
      {{"ecu,adapter", 'K', false, 'C', false},
       false,
       "Adapter: 2.0D",
       "Upgrade Adapter firmware!"},
      {{"adapter", 'K', false, 'C', true}, false, "2.0D", "Upgrade device firmware!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(HostName(c.Line));
    TCodesRig rig(c.Line);
    ASSERT_TRUE(rig.OBD().ModuleCompatible());
    TOBDAutoClear autoClear(rig.Logic);
    const TOBDAutoClearAvailability availability = autoClear.Availability();
    EXPECT_EQ(availability.Available, c.Available);
    EXPECT_EQ(autoClear.SelectEnabled(), c.Available);
    if (c.Available) {
      EXPECT_TRUE(availability.PanelText.empty());
      continue;
    }
    EXPECT_EQ(availability.Hint, std::string("Available from version: ") + c.Version);
    EXPECT_TRUE(Has(availability.PanelText, c.Version)) << availability.PanelText;
    EXPECT_TRUE(Has(availability.PanelText, c.Upgrade)) << availability.PanelText;

    // Off-line the fitter prepares settings for any release.
    rig.Manager.SetOffLineMode(true);
    EXPECT_TRUE(autoClear.Availability().Available);
    EXPECT_TRUE(autoClear.Availability().PanelText.empty());
  }
}

}  // namespace
}  // namespace trel::test
