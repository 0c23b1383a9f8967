// The OBD trouble-codes page through the application logic without a
// device: the memos drawn from the client's tables by each job state, the
// freeze frame's lines by the car's supported PIDs, the result of a clear,
// the page's indicators and job statuses, and the way a job's result is
// taken once, greyed when the page reopens and redrawn after a language
// change. The client's answers are put straight into the states.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "OBDLogicRig.h"
#include "app/controller/OBDCodeActions.h"
#include "app/pages/OBDTroubleCodesPage.h"

namespace trel::test {
namespace {

using TLines = std::vector<std::string>;

// The page is held by value. Page points at it so the tests call it with ->.
struct TCodesPageRig : TOBDLogicRig {
  TOBDTroubleCodesPage Page_{*Logic};
  TOBDTroubleCodesPage* Page = &Page_;
};

// Each table gets its job state and up to seven words, and SetWords fills the rest of the seven
// with zeros.
struct TCodesCase {
  const char* Name;
  int StoredState;
  std::initializer_list<int> Stored;
  int PendingState;
  std::initializer_list<int> Pending;
  TLines Expected;
};

// One rig is shared by all cases, but each case sets both job states and all seven words of both
// tables, so nothing carries over. State 3 reports none found and 4 lists the codes. State 5
// reports a read error, and 6 reports one with the "[2A]" protocol code. Zero words are skipped
// and numbering counts only the codes shown, so 0x0171 at index 1 is "Error 1". A known code gets
// its description in brackets, and U0073 has none.
TEST(OBDTroubleCodesPage, CodesMemoByJobState) {
  const TCodesCase cases[] = {
      {"nothing found",
       3,
       {},
       3,
       {},
       {"", "No recorded trouble codes found", "", "No pending trouble codes found"}},
      {"codes in table order, numbered per table",
       4,
       {0, 0x0171, 0, 0xC073},
       4,
       {0x0420},
       {"", "Recorded trouble codes:", "   Error 1: P0171 (System too lean, bank 1)",
        "   Error 2: U0073", "", "Pending trouble codes:", "   Error 1: P0420"}},
      {"found but every word empty adds nothing",
       4,
       {},
       3,
       {},
       {"", "No pending trouble codes found"}},
      {"read errors",
       5,
       {},
       6,
       {},
       {"", "*** No recorded trouble codes found / Error while reading recorded trouble codes!", "",
        "*** [2A] No pending trouble codes found / Error while reading pending trouble codes!"}},
      {"other states add nothing", 2, {0x0171}, 0, {}, {}},
  };
  TCodesPageRig rig;
  // Written as a resource, which reloads the descriptions the memo looks up.
  rig.WriteDescriptions("P0171 System too lean, bank 1\r\nP0172 System too rich, bank 1\r\n");
  rig.Set(ovOBDerrorProtocolCode, 0x2A);
  for (const TCodesCase& c : cases) {
    rig.Set(ovOBDstateReadTroubleCodes, c.StoredState);
    rig.Set(ovOBDstateReadPendingTroubleCodes, c.PendingState);
    rig.SetWords(ovOBDRecordedError, c.Stored);
    rig.SetWords(ovOBDPendingError, c.Pending);
    rig.Page->DisplayOBDTroubleCodesTable();
    EXPECT_EQ(rig.Page->CodesMemo(), c.Expected) << c.Name;
    EXPECT_EQ(rig.OBD().LastErrorCodesAction(), obdUI_ACTION_READ_TROUBLE_CODES);
  }
}

struct TFreezeCase {
  const char* Name;
  int State;
  int Code;
  std::initializer_list<int> SupportedBytes;  // PIDs 01..08, 09..10
  TLines Expected;
};

// The frame values are set once, and each case changes only the state, the code and the two
// support bytes. As in the standard PID support bitmaps, 0x30 marks PIDs 03 and 04 (fuel status
// and load). 0x08 marks PID 05 (coolant), and 0x38 in the second byte marks PIDs 0B, 0C and 0D
// (MAP, RPM, speed). Bank 2 status is never set and shows "-----". A frame whose code is 0 adds
// nothing.
TEST(OBDTroubleCodesPage, FreezeFrameMemoShowsTheFieldsTheCarSupports) {
  const TFreezeCase cases[] = {
      {"nothing found", 3, 0x0171, {0xFF, 0xFF}, {"", "No freeze frame found"}},
      {"a frame without its code adds nothing", 4, 0, {0xFF, 0xFF}, {}},
      {"fuel status and load only",
       4,
       0x0171,
       {0x30, 0x00},
       {"", "Freeze Frame 1:", "   Code: P0171", "   Fuel System Status B1: Closed loop",
        "   Fuel System Status B2: -----", "   Load: 25.1 [%]"}},
      {"coolant, MAP, RPM and speed",
       4,
       0x0171,
       {0x08, 0x38},
       {"", "Freeze Frame 1:", "   Code: P0171", "   Coolant Temperature: 85 [C.deg]",
        "   MAP: 0.35 [bar]", "   RPM: 850 [r.p.m.]", "   Speed: 0 [km/h]"}},
      {"read error",
       5,
       0x0171,
       {},
       {"", "*** No freeze frame found / Error while reading freeze frame!"}},
      {"protocol error",
       6,
       0x0171,
       {},
       {"", "*** [12] No freeze frame found / Error while reading freeze frame!"}},
  };
  TCodesPageRig rig;
  rig.Set(ovOBDerrorProtocolCode, 0x12);
  rig.Set(ovOBDFreezeFrame_0_FuelSysStatB1, 2);
  rig.State().Var(ovOBDFreezeFrame_0_Load).SetDoubleValue(25.1);
  rig.State().Var(ovOBDFreezeFrame_0_CoolantTemp).SetDoubleValue(85);
  rig.State().Var(ovOBDFreezeFrame_0_MAP).SetDoubleValue(0.35);
  rig.State().Var(ovOBDFreezeFrame_0_RPM).SetDoubleValue(850);
  for (const TFreezeCase& c : cases) {
    rig.Set(ovOBDstateReadFreezeFrame, c.State);
    rig.Set(ovOBDFreezeFrame_0_ErrorCode, c.Code);
    // Cases without support bytes get 0 for both.
    const int bytes[2] = {c.SupportedBytes.size() > 0 ? *c.SupportedBytes.begin() : 0,
                          c.SupportedBytes.size() > 1 ? *(c.SupportedBytes.begin() + 1) : 0};
    rig.Set(ovOBDPIDs01to08, bytes[0]);
    rig.Set(ovOBDPIDs09to10, bytes[1]);
    rig.Page->DisplayOBDFreezeFrameTable();
    EXPECT_EQ(rig.Page->FreezeFrameMemo(), c.Expected) << c.Name;
  }
}

// The clear result is written to both memos. Before NoteClearErrorsStarted the status is "-----".
// After it, state 2 shows "Clearing...", 3 and 4 show "OK", 5 shows "Error" and 6 shows the
// ignition warning with "[22]". State 7 adds nothing and shows "-----".
TEST(OBDTroubleCodesPage, ClearResultInBothMemosAndItsStatus) {
  struct TCase {
    int State;
    TLines Memo;
    const char* Status;
  };
  const TCase cases[] = {
      {2, {}, "Clearing..."},
      {3, {}, "OK"},
      {4, {"", "All errors have been cleared"}, "OK"},
      {5, {"", "*** Error while clearing errors!"}, "Error"},
      {6,
       {"", "*** [22] Error, turn off the engine, turn on ignition and retry!"},
       "Warning: Ignition only!"},
      {7, {}, "-----"},
  };
  TCodesPageRig rig;
  rig.Connect();
  rig.Set(ovOBDerrorProtocolCode, 0x22);
  EXPECT_EQ(rig.Page->ClearErrorsStatus(), "-----") << "no clear started";
  rig.OBD().NoteClearErrorsStarted();
  for (const TCase& c : cases) {
    rig.Set(ovOBDstateClearErrors, c.State);
    rig.Page->DisplayOBDClearErrorsInfo();
    EXPECT_EQ(rig.Page->CodesMemo(), c.Memo) << c.State;
    EXPECT_EQ(rig.Page->FreezeFrameMemo(), c.Memo) << c.State;
    EXPECT_EQ(rig.Page->ClearErrorsStatus(), c.Status) << c.State;
  }
  EXPECT_EQ(rig.OBD().LastErrorCodesAction(), obdUI_ACTION_CLEAR_TROUBLE_CODES);
}

// Before Connect every indicator shows its placeholder, even with counts and flags set. Once
// connected, the distance shows because PID 21 is both supported and allowed and the distance is
// 12. Setting the distance to 0 and clearing flags and count gives "0", "NONE", an unlit lamp and
// no button.
TEST(OBDTroubleCodesPage, IndicatorsWhileConnectedOnly) {
  TCodesPageRig rig;
  rig.Set(ovOBDnumberOfTroubleCodes, 2);
  rig.Set(ovOBDFlags3, 0x04 | 0x08);  // check engine, freeze frame
  rig.Set(ovOBDPIDs21to28, 0x80);     // distance with the lamp on
  rig.Set(ovOBDAllows21to28, 0x80);
  // Set only in the UI state, unlike the values set through Set.
  rig.State().Var(ovOBDDistanceTraveledWithMILon).SetDoubleValue(12);
  rig.Set(ovOBDstateReadTroubleCodes, 4);
  rig.OBD().NoteReadErrorsStarted();
  const TOBDCodeActions actions(*rig.Logic);
  const auto indicators = [&rig, &actions] {
    return TLines{rig.Page->NumberOfTroubleCodesText(),
                  rig.Page->FreezeFrameText(),
                  rig.Page->CheckEngineLit() ? "lit" : "off",
                  rig.Page->MilDistanceVisible() ? "distance" : "-",
                  rig.Page->TroubleCodesStatus(),
                  actions.TroubleCodesButtonVisible() ? "button" : "-"};
  };
  EXPECT_EQ(indicators(), (TLines{"-----", "-----", "off", "-", "-----", "-"}));
  rig.Connect();
  rig.State().CopyExtraFromDevState();
  EXPECT_EQ(indicators(), (TLines{"2", "PRESENT", "lit", "distance", "OK", "button"}));
  rig.State().Var(ovOBDDistanceTraveledWithMILon).SetDoubleValue(0);
  rig.Set(ovOBDFlags3, 0);
  rig.Set(ovOBDnumberOfTroubleCodes, 0);
  EXPECT_EQ(indicators(), (TLines{"0", "NONE", "off", "-", "OK", "-"}));
}

// A read result is drawn, then the page is reopened. The memos are greyed as an earlier job's but
// kept through cyclic updates. RetranslateUI draws them again with the new descriptions, so the
// third line (after the empty line and the header) carries the new text. Starting a new read
// empties both memos, ends the greying and resets the last action to unknown.
TEST(OBDTroubleCodesPage, EarlierResultsGreyedRedrawnAndEmptiedByANewJob) {
  TCodesPageRig rig;
  rig.Connect();
  rig.Set(ovOBDstateReadTroubleCodes, 4);
  rig.SetWords(ovOBDRecordedError, {0x0133});
  rig.Set(ovOBDstateReadFreezeFrame, 3);
  rig.Page->DisplayOBDTroubleCodesTable();
  rig.Page->DisplayOBDFreezeFrameTable();
  const TLines codes = rig.Page->CodesMemo();

  // Reopened: the results are an earlier job's.
  rig.Page->UpdateUI(true);
  EXPECT_TRUE(rig.Page->MemosGreyed());
  rig.Page->UpdateCyclicValues();
  EXPECT_EQ(rig.Page->CodesMemo(), codes) << "kept while nothing new happened";

  // A language change draws the same result again from the variables.
  rig.WriteDescriptions("P0133 O2 sensor circuit slow response (bank 1 sensor 1)\n");
  rig.Page->RetranslateUI();
  ASSERT_EQ(rig.Page->CodesMemo().size(), 3u);
  EXPECT_EQ(rig.Page->CodesMemo()[2],
            "   Error 1: P0133 (O2 sensor circuit slow response (bank 1 sensor 1))");
  EXPECT_EQ(rig.Page->FreezeFrameMemo(), (TLines{"", "No freeze frame found"}));

  // A new read empties both memos and shows them in the normal colour.
  rig.OBD().NoteReadErrorsStarting();
  rig.OBD().NoteReadErrorsStarted();
  rig.Page->UpdateCyclicValues();
  EXPECT_TRUE(rig.Page->CodesMemo().empty());
  EXPECT_TRUE(rig.Page->FreezeFrameMemo().empty());
  EXPECT_FALSE(rig.Page->MemosGreyed());
  EXPECT_EQ(rig.OBD().LastErrorCodesAction(), obdUI_ACTION_UNKNOWN);
}

}  // namespace
}  // namespace trel::test
