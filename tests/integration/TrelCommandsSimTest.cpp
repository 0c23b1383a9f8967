// The gas ECU module's commands against the simulated ECU of each firmware
// release: the request each one sends, how long the answer was, and what
// lands in the user-interface state. The bytes the simulator is given and
// the values expected from them are written from the command tables, not
// from the program's layouts, so that a shifted field shows up here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SimRig.h"
#include "app/core/MachineIdentity.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel::test {
namespace {

// A value the command must leave in the user-interface state, from release
// Since on; before it the variable keeps what it held.
// A value the ECU makes up itself is taken from its answer: big-endian at
// AnswerIndex, Width bytes, times Scale.
struct TExpected {
  // Looked up as "Section:Name" through Ui.
  const char* Variable;
  double Value;
  char Since = 'A';
  // A negative index makes Value the expectation. Otherwise Value is ignored and the number is
  // rebuilt from the logged answer.
  int AnswerIndex = -1;
  // At most four bytes, since the raw value is gathered in 32 bits.
  int Width = 0;
  // Multiplies the raw number. Any Scale other than 1.0 on a two-byte field also makes that word
  // signed, unless Unsigned is set.
  double Scale = 1.0;
  // Two scaled bytes are signed unless said otherwise (timer ticks are not).
  bool Unsigned = false;
};

// One command as the parameterised test drives it. Store lines prepare the simulator, Edit changes
// the module, and Run issues the call. The logged request and answer are then checked against the
// remaining members.
struct TCommandCase {
  const char* Label;
  // Matched against byte 2 of each logged request; the last match after Run is taken as the
  // request sent.
  std::uint8_t Command;
  char Since;  // older releases do not have the command: nothing is sent or decoded
  // Control lines for the simulator ("store CC BLOCK OFFSET HEX") before the command.
  std::vector<std::string> Store;
  std::function<void(TModuleTrel&)> Edit;  // user edits before a write
  // Returns what the module call returned. Some cases make their edits here instead of in Edit,
  // which puts those edits after the before values are taken.
  std::function<bool(TModuleTrel&)> Run;
  // The whole request, the three header bytes and the final byte included, so a request without
  // data is 4 bytes long.
  std::size_t RequestLength;
  // The request's data from byte 3 on, for releases before and from DataSwitch.
  std::vector<std::uint8_t> DataBefore, DataFrom;
  // Compared as a letter with the release under test. 'A' makes DataFrom apply to every release.
  char DataSwitch;
  // Only a lower bound on the answer's length.
  std::size_t MinimumAnswer;
  std::vector<TExpected> Fields;
  // Request data bytes checked one by one: the value from release Since
  // on, Before for older releases.
  struct TDataByte {
    // Index into the data, where data byte 0 is request byte 3.
    std::size_t At;
    std::uint8_t Value;
    char Since = 'A';
    std::uint8_t Before = 0;
  };
  std::vector<TDataByte> DataAt = {};
};

// "Section:Name".
TVariable& Ui(TModuleTrel& M, std::string_view Name) {
  // Scans every variable of the state. With no colon in Name, npos + 1 wraps to 0, so both section
  // and name are compared with the whole string.
  const std::size_t colon = Name.find(':');
  for (TVariable* v : M.UIStateTrel())
    if (v->Section() == Name.substr(0, colon) && v->Name() == Name.substr(colon + 1)) return *v;
  // An unknown name fails the test instead of yielding a default.
  throw std::runtime_error("no variable " + std::string(Name));
}

void SetUi(TModuleTrel& M, std::string_view Name, double Value) {
  Ui(M, Name).SetDoubleValue(Value);
}

std::vector<TCommandCase> Cases() {
  // The section lists handed to the diagnostic and panel reads and writes; the lambdas below
  // capture copies of them.
  const TSectionNames diagnostics{snAppDiagnErrors, snAppDiagnInjsTest, snAppDiagnTests};
  const TSectionNames panel{snAppPanel};
  // Cases run in this order against one simulator and module, so what a case stores or reads is
  // still there for the next. The configuration write sends back the 0x0DAC stored by the
  // configuration read, and the map reads use the session constants read here. Those constants
  // decode as 0x14 to 0.2, 0x05DC to 1500, 0x32 to 50 and 0x0102 to 258.
  return {
      {"session constants",
       0x05,
       'A',
       {"store 05 0 1 14", "store 05 0 5 05DC", "store 05 0 9 32", "store 05 0 12 0102"},
       nullptr,
       [](TModuleTrel& M) { return M.GetSessionVariables(); },
       4,
       {},
       {},
       'A',
       18,
       {{"AppSession:SessionMinInterestingPcol", 0.2},
        {"AppSession:SessionMinInterestingRpm", 1500},
        {"AppSession:SessionRpmClassStep", 50},
        {"AppSession:SessionCalibrationMaxStep", 258}}},
      {"readings: the request carries this PC and its local time",
       0x06,
       'A',
       {"store 06 0 96 0F", "store 06 0 111 3A98", "store 06 0 117 F6", "store 06 0 124 09",
        "store 06 0 131 01"},
       [](TModuleTrel& M) {
         // The identifier goes out as the first four data bytes, high byte first. The packed time
         // fills the next four the same way.
         M.SetPCIdentifier(0x1A2B3C4D);
         M.SetClock([] { return TPCtime{2026, 12, 13, 10, 20}; });
       },
       [](TModuleTrel& M) { return M.GetReadings(); },
       12,
       // 2026 << 20 | 12 << 16 | 13 << 11 | 10 << 6 | 20
       {0x1A, 0x2B, 0x3C, 0x4D, 0x7E, 0xAC, 0x6A, 0x94},
       {0x1A, 0x2B, 0x3C, 0x4D, 0x7E, 0xAC, 0x6A, 0x94},
       'A',
       115,
       {{"AppReadings:RealWorkTimeOnPetrol", 0, 'A', 64, 4},
        {"AppReadings:RealSystemStateFlags4", 0x0F},
        {"AppReadings:RealRPM", 0, 'A', 35, 2},
        {"AppReadings:RealPsys", 0, 'A', 43, 2, 0.01},
        {"AppReadings:RealSystemState", 0, 'A', 58, 1},
        {"AppReadings:LeftInspectionDistance", 15000, 'B'},
        {"AppReadings:RealActualTredCorrVal", -10, 'C'},
        {"AppReadings:RealLearnFromButtonCounter", 9, 'F'},
        {"AppReadings:RealRpmInt", 0, 'F', 125, 2, 1 / 187.0, true},
        {"AppReadings:RealCylinderIsCarAccelTbInjs", 1, 'I'},
        {"AppReadings:RealPressureSensorInputValue", 0, 'J', 154, 2, 0.001}}},
      {"configuration: the groups each release appended",
       0x07,
       'A',
       {"store 07 0 6 06", "store 07 0 11 0190", "store 07 0 96 FE", "store 07 0 117 03",
        "store 07 0 144 0DAC", "store 07 0 160 004B"},
       nullptr,
       [](TModuleTrel& M) { return M.ReadConfiguration(kTrelConfigurationSections); },
       4,
       {},
       {},
       'A',
       99,
       {{"AppBasic:ConfigCylindersCount", 6},
        {"AppBasic:ConfigWorkingPressure", 4.0},
        {"AppBank:ConfigInjectorCorrection2", -2, 'B'},
        {"AppBasic:CamshaftRpmDivider", 3, 'D'},
        {"AppStrategies:ConfigColdVagMaxRpm", 3500, 'J'},
        {"AppBasic:ConfigHotStartTemp", 0.75, 'K'}}},
      {"configuration written: always 166 bytes, the panel input type sent as 1",
       0x08,
       'A',
       {"store 07 0 120 02"},
       [](TModuleTrel& M) {
         // Reading first loads every group from the simulator, including the panel input type 2
         // just stored at offset 120 and the 0x0DAC left at 144. Only the three edited values then
         // differ. The edited 60 goes out as 0x1770 (6000), just as the stored 0x004B came back as
         // 0.75.
         M.ReadConfiguration(kTrelConfigurationSections);
         SetUi(M, "AppBasic:ConfigCylindersCount", 4);
         SetUi(M, "AppBank:ConfigInjectorCorrection2", -3);
         SetUi(M, "AppBasic:ConfigHotStartTemp", 60);
       },
       [](TModuleTrel& M) { return M.WriteConfiguration(kTrelConfigurationSections); },
       166,
       {},
       {},
       'A',
       99,
       {{"AppBasic:ConfigCylindersCount", 4},
        {"AppBank:ConfigInjectorCorrection2", -3, 'B'},
        {"AppBasic:ConfigHotStartTemp", 60, 'K'}},
       // Groups the release lacks stay zero: the cold-start engine speed (J),
       // the hot-start temperature (K).
       {{6, 4},
        {96, 0xFD, 'B'},
        {120, 1, 'F'},
        {144, 0x0D, 'J'},
        {145, 0xAC, 'J'},
        {160, 0x17, 'K'},
        {161, 0x70, 'K'}}},
      {"calibration parameters",
       0x09,
       'A',
       {"store 09 0 0 0514", "store 09 0 13 01", "store 09 0 15 0C"},
       nullptr,
       [](TModuleTrel& M) { return M.ReadCalibrationParams(kTrelCalibrationSections); },
       4,
       {},
       {},
       'A',
       18,
       {{"AppCalibrMap:MinRpmForMap", 1300},
        {"AppCalibrModel:IdlePointIsReady", 1},
        {"AppCalibrMap:MapAdaptMaxCorr", 12, 'K'}}},
      {"calibration parameters written: 16 bytes, byte 14 always 1",
       0x0A,
       'A',
       {"store 09 0 14 00"},
       [](TModuleTrel& M) {
         // 3500 goes out as 0x0DAC at data bytes 2 and 3. From release K, byte 15 carries the 12
         // stored by the previous case; older releases send 0 there.
         SetUi(M, "AppCalibrMap:MaxRpmForMap", 3500);
         SetUi(M, "AppCalibrModel:IdlePointIsReady", 0);
       },
       [](TModuleTrel& M) { return M.WriteCalibrationParams(kTrelCalibrationSections); },
       20,
       {},
       {},
       'A',
       18,
       {{"AppCalibrMap:MaxRpmForMap", 3500}, {"AppCalibrModel:IdlePointIsReady", 0}},
       {{2, 0x0D}, {3, 0xAC}, {13, 0}, {14, 1}, {15, 12, 'K'}}},
      {"diagnostic parameters",
       0x18,
       'A',
       {"store 18 0 0 01", "store 18 0 1 07"},
       nullptr,
       [diagnostics](TModuleTrel& M) { return M.ReadDiagnosticParams(diagnostics); },
       4,
       {},
       {},
       'A',
       5,
       {{"AppDiagnInjsTest:DiagnosticBitOptions", 1},
        {"AppDiagnTests:MaxEmergencyStarts", 7, 'J'}}},
      {"diagnostic parameters written: the second byte is 0 before release J",
       0x19,
       'A',
       {},
       [](TModuleTrel& M) {
         // The request is 6 bytes on every release. Before release J its second byte goes out as 0
         // even though MaxEmergencyStarts is 9.
         SetUi(M, "AppDiagnInjsTest:DiagnosticBitOptions", 0);
         SetUi(M, "AppDiagnTests:MaxEmergencyStarts", 9);
       },
       [diagnostics](TModuleTrel& M) { return M.WriteDiagnosticParams(diagnostics); },
       6,
       {0x00, 0x00},
       {0x00, 0x09},
       'J',
       5,
       {{"AppDiagnInjsTest:DiagnosticBitOptions", 0},
        {"AppDiagnTests:MaxEmergencyStarts", 9, 'J'}}},
      {"error records: fields of the record byte, and the records each release added",
       0x1A,
       'A',
       // Record 3: recording, action 1, 5 occurrences, overflow, 12 hours
       // ago; record 30: action 1, 6 hours; the fifth active-error byte and
       // record 33 (action 2, 9 hours) of release G.
       {"store 1A 0 0 81", "store 1A 0 10 AB0C", "store 1A 0 64 0306", "store 1A 0 68 44",
        "store 1A 0 71 0509"},
       nullptr,
       [](TModuleTrel& M) { return M.ReadActualEepromErrors(); },
       4,
       {},
       {},
       'A',
       66,
       {{"AppErrors:ActualErrorsByte_0_", 0x81},
        {"AppErrors:EepromError_3_RecordingActive", 1},
        {"AppErrors:EepromError_3_Action", 1},
        {"AppErrors:EepromError_3_OccursCount", 5},
        {"AppErrors:EepromError_3_TimeOfLastOccurOverflow", 1},
        {"AppErrors:EepromError_3_TimeOfLastOccur", 12},
        {"AppErrors:EepromError_30_Action", 1, 'B'},
        {"AppErrors:EepromError_30_TimeOfLastOccur", 6, 'B'},
        {"AppErrors:ActualErrorsByte_4_", 0x44, 'G'},
        {"AppErrors:EepromError_33_Action", 2, 'G'},
        {"AppErrors:EepromError_33_TimeOfLastOccur", 9, 'G'}}},
      {"error settings written: one byte a record, action low, recording in bit 4",
       0x1B,
       'A',
       {"store 1A 0 4 0100", "store 1A 0 6 0100"},
       nullptr,
       [](TModuleTrel& M) {
         // Everything happens in Run, so the before values are taken ahead of this read. Record 0
         // keeps its recording flag and gets action 3, giving 0x13 (bit 4 plus 3). Record 1 loses
         // the flag and gets action 2, giving 0x02. The 40-byte request holds 36 data bytes.
         M.ReadActualEepromErrors();
         SetUi(M, "AppErrors:EepromError_0_Action", 3);
         SetUi(M, "AppErrors:EepromError_1_RecordingActive", 0);
         SetUi(M, "AppErrors:EepromError_1_Action", 2);
         return M.WriteEepromErrors();
       },
       40,
       {0x13, 0x02},
       {0x13, 0x02},
       'A',
       66,
       {{"AppErrors:EepromError_0_Action", 3},
        {"AppErrors:EepromError_0_RecordingActive", 1},
        {"AppErrors:EepromError_1_RecordingActive", 0},
        {"AppErrors:EepromError_1_Action", 2}}},
      {"freeze frames: base frames, then the fields of releases C and K",
       0x1C,
       'A',
       {"store 1C 0 14 07", "store 1C 0 15 0BB8", "store 1C 0 17 02EC", "store 1C 0 68 0FA0",
        "store 1C 0 83 FF"},
       nullptr,
       [](TModuleTrel& M) { return M.GetFreezeFrames(); },
       4,
       {},
       {},
       'A',
       60,
       {{"AppFreezeFrame:FreezeFrame_1_ErrorCode", 7},
        {"AppFreezeFrame:FreezeFrame_1_Rpm", 3000},
        {"AppFreezeFrame:FreezeFrame_1_Tb", 748 / 187.0},
        {"AppFreezeFrame:FreezeFrame_2_Tgas", 40.0, 'C'},
        {"AppFreezeFrame:FreezeFrame_3_TankLevel", 5.0, 'K'}}},
      {"converter counts at their answer indexes",
       0x20,
       'A',
       {"store 20 0 2 C8", "store 20 0 4 64", "store 20 0 11 33", "store 20 0 23 77"},
       nullptr,
       [](TModuleTrel& M) { return M.GetATDreadings(); },
       4,
       {},
       {},
       'A',
       18,
       {{"AppATDvalues:SupplyVoltageATD", 200},
        {"AppATDvalues:TankLevelATD", 100},
        {"AppATDvalues:LinTredATD", 0x33},
        {"AppATDvalues:DetectGasInj8ATD", 0x77, 'C'}}},
      {"change history",
       0x25,
       'A',
       {"store 25 0 0 12345678", "store 25 0 4 7EAC65CF", "store 25 0 40 0000BEEF",
        "store 25 0 48 03", "store 25 0 50 2710"},
       nullptr,
       [](TModuleTrel& M) { return M.GetChangesList(); },
       4,
       {},
       {},
       'A',
       52,
       {{"AppChanges:FirstPCcomputerCode", 0x12345678},
        {"AppChanges:FirstPCtimeAndDate", 0x7EAC65CF},
        {"AppChanges:LastChangesPCcomputerCode_4_", 0xBEEF},
        {"AppChanges:LastModificationIdx", 3, 'B'},
        {"AppChanges:NextInspectionDistance", 10000, 'B'}}},
      {"gas-injector test readings at their answer indexes, while the test runs",
       0x28,
       'B',
       {"engine on", "advance 20"},
       nullptr,
       [](TModuleTrel& M) {
         // The injector test is started only where the read command exists. On release A the read
         // itself must fail without sending anything.
         if (M.CheckMinReleaseVersion("B")) M.DoAction(doACT_APP_gasInjectorsTest_START);
         return M.GetGasInjEffTestReadings();
       },
       4,
       {},
       {},
       'A',
       67,
       {{"AppReadings:RealSystemWorkType", 0, 'A', 3, 1},
        {"AppReadings:RealRPM", 0, 'A', 5, 2},
        {"AppReadings:RealPsys", 0, 'A', 9, 2, 0.01},
        {"AppGasInjTest:GasInjsTestASelectedCylindersMask", 0, 'A', 15, 1},
        {"AppGasInjTest:GasInjTestProgress", 0, 'A', 17, 1},
        {"AppGasInjTest:GasInjsTestResultTable1_", 0, 'A', 22, 4},
        {"AppGasInjTest:GasInjsTestCyclesCountTable7_", 0, 'A', 64, 2}}},
      {"RGB panel: colours least significant byte first",
       0x2F,
       'J',
       {"store 2F 0 0 112233", "store 2F 0 21 70", "store 2F 0 29 05"},
       nullptr,
       [panel](TModuleTrel& M) { return M.ReadConfigRGBPanel(panel); },
       4,
       {},
       {},
       'A',
       33,
       {{"AppPanel:PanelRgbLedState", 0x332211},
        {"AppPanel:PanelRgbBuzzerFreq", 2800},
        {"AppPanel:PanelRgbBrightScale", 5, 'K'}}},
      {"RGB panel written: always 34 bytes, byte 29 only from release K",
       0x30,
       'J',
       {},
       [](TModuleTrel& M) {
         // The request is 34 bytes on every release that has the command. The brightness scale is
         // only expected to take effect from release K.
         SetUi(M, "AppPanel:PanelRgbLedSwitch", 0x0A0B0C);
         SetUi(M, "AppPanel:PanelRgbBrightScale", 7);
       },
       [panel](TModuleTrel& M) { return M.WriteConfigRGBPanel(panel); },
       34,
       {},
       {},
       'A',
       33,
       {{"AppPanel:PanelRgbLedSwitch", 0x0A0B0C}, {"AppPanel:PanelRgbBrightScale", 7, 'K'}}},
  };
}

// Sets a device-state variable as a readings answer would have.
void SetDev(TModuleTrel& M, TTrelStateVar Variable, std::uint8_t Value) {
  // Writes the byte straight into the device state, where the map reads and writes take their
  // point counts and last indexes.
  M.DevStateTrel().Var(Variable).SetRawData(TRawData{Value}, true);
}

// The calibration tables: the echoing block commands carry the block number
// first; ticks are 187 a millisecond.
std::vector<TCommandCase> TableCases() {
  // Block commands send the block number as their first data byte, so block reads are 5 bytes
  // long. For the model, 0x0176 is 374 ticks or 2.0 ms and 0x00BB is 1.0 ms, while the all-ones
  // word comes back unscaled as 65535. A map block holds 20 points of 4 bytes each: time word, RPM
  // class, Pcol class. Block 2 therefore starts at point 40, whose LocalRpm is 1500 + 5 × 50 =
  // 1750. Correction blocks hold 19 range bytes then 20 signed values, so 0xDC at offset 38 is
  // -36.
  return {
      {"model",
       0x0B,
       'A',
       {"store 0B 0 0 0176", "store 0B 0 8 00BB", "store 0B 0 38 0176", "store 0B 0 66 FFFF"},
       nullptr,
       [](TModuleTrel& M) { return M.ReadModel(); },
       4,
       {},
       {},
       'A',
       72,
       {{"AppModel:IdlePoint_0_Tb", 2.0},
        {"AppModel:ModelPoint_0_Tb", 1.0},
        {"AppModel:ModelPoint_0_Tg", 2.0},
        {"AppModel:ModelPoint_14_Tg", 65535}}},
      {"model written",
       0x0C,
       'A',
       {},
       [](TModuleTrel& M) { SetUi(M, "AppModel:ModelPoint_1_Tg", 3.0); },
       [](TModuleTrel& M) { return M.WriteModel(); },
       72,
       {},
       {},
       'A',
       72,
       {{"AppModel:ModelPoint_1_Tg", 3.0}},
       {{40, 0x02}, {41, 0x31}}},
      {"petrol map block 2: the points the ECU has filled, the rest cleared",
       0x0D,
       'A',
       {"store 0D 2 0 0176", "store 0D 2 2 05", "store 0D 2 3 07", "store 0D 2 4 0177"},
       // The ECU counts its points over the whole map: 41 fills block 2's first.
       [](TModuleTrel& M) { SetDev(M, tvRealLastPetrolMapPointIdx, 41); },
       [](TModuleTrel& M) { return M.ReadMapPetrolBlock(2); },
       5,
       {2},
       {2},
       'A',
       85,
       {{"AppMapPetrol:MapPetrolPoint_40_Tb", 2.0},
        {"AppMapPetrol:MapPetrolPoint_40_RpmClass", 5},
        {"AppMapPetrol:MapPetrolPoint_40_PcolClass", 7},
        // The session's 1500 r/min and 50 r/min a class.
        {"AppMapPetrol:MapPetrolPoint_40_LocalRpm", 1750},
        {"AppMapPetrol:MapPetrolPoint_41_Tb", 0}}},
      {"petrol map block 1 written with the count of points in use",
       0x0E,
       'A',
       {},
       [](TModuleTrel& M) {
         // The block as the connection read it, emptied but for point 20.
         for (std::size_t p = 20; p < 40; ++p)
           for (std::size_t f : {mapTb, mapRpmClass, mapPcolClass}) {
             // Zeroes Tb, RPM class and Pcol class of points 20 to 39, each with as many zero
             // bytes as the variable's own length.
             TVariable& v = M.UIStateTrel().Var(tvMapPetrolPoint, p * mapFieldCount + f);
             v.SetRawData(TRawData(v.DataLength(), 0), true);
           }
         // Point 20 at 1.0 ms becomes 0x00BB, followed by class 3 and Pcol 0 after the block
         // number. Last index 21 leaves one point in use in block 1 (points 20 to 39). That count
         // is sent at data byte 81, after 1 + 20 × 4 bytes.
         SetUi(M, "AppMapPetrol:MapPetrolPoint_20_Tb", 1.0);
         SetUi(M, "AppMapPetrol:MapPetrolPoint_20_RpmClass", 3);
         SetDev(M, tvRealLastPetrolMapPointIdx, 21);
       },
       [](TModuleTrel& M) { return M.WriteMapPetrolBlock(1); },
       86,
       {1, 0x00, 0xBB, 3, 0},
       {1, 0x00, 0xBB, 3, 0},
       'A',
       85,
       {{"AppMapPetrol:MapPetrolPoint_20_Tb", 1.0}, {"AppMapPetrol:MapPetrolPoint_20_RpmClass", 3}},
       {{81, 1}}},
      {"gas map block 3",
       0x0F,
       'A',
       {"store 0F 3 76 0102"},
       [](TModuleTrel& M) { SetDev(M, tvRealLastGasMapPointIdx, 80); },
       [](TModuleTrel& M) { return M.GetMapGasBlock(3); },
       5,
       {3},
       {3},
       'A',
       85,
       {{"AppMapGas:MapGasPoint_79_Tb", 258 / 187.0}}},
      {"gas map block 3 written",
       0x26,
       'A',
       {},
       nullptr,
       [](TModuleTrel& M) { return M.TestWriteMapGasBlock(3); },
       86,
       {3},
       {3},
       'A',
       85,
       {{"AppMapGas:MapGasPoint_79_Tb", 258 / 187.0}},
       {{77, 0x01}, {78, 0x02}}},
      {"gas pressure corrections: 19 ranges, then 20 values",
       0x10,
       'A',
       {"store 10 0 0 14", "store 10 0 19 66", "store 10 0 38 DC"},
       nullptr,
       [](TModuleTrel& M) { return M.ReadCorrectionBlock(CORRECTION_BLOCK_Psys); },
       5,
       {0},
       {0},
       'A',
       44,
       {{"AppCorrPsys:CorrPsys_0_Range", 0.2},
        {"AppCorrPsys:CorrPsys_0_Value", 102},
        {"AppCorrPsys:CorrPsys_19_Value", -36}}},
      {"reducer temperature corrections written (block 4, release C)",
       0x11,
       'C',
       {},
       [](TModuleTrel& M) { SetUi(M, "AppCorrTred:CorrTred_3_Value", -5); },
       [](TModuleTrel& M) { return M.WriteCorrectionBlock(CORRECTION_BLOCK_Tred); },
       44,
       {4},
       {4},
       'A',
       44,
       {{"AppCorrTred:CorrTred_3_Value", -5}},
       {{23, 0xFB}}},
      {"corrections-map ranges reach both banks",
       0x12,
       'B',
       {"store 12 0 0 03", "store 12 0 1 05", "store 12 0 24 0A"},
       nullptr,
       [](TModuleTrel& M) { return M.ReadMapCorrsRanges(); },
       4,
       {},
       {},
       'A',
       29,
       {{"AppMapCorrsRanges:ConfigMapCorrsBank1MapCorrsType", 3},
        {"AppMapCorrsRanges:ConfigMapCorrsBank2MapCorrsType", 3},
        {"AppMapCorrsRanges:ConfigMapCorrsBank2RangeX_0", 5},
        {"AppMapCorrsRanges:ConfigMapCorrsBank1RangeY_11", 10}}},
      {"corrections-map ranges written from bank 1",
       0x13,
       'B',
       {},
       [](TModuleTrel& M) {
         // The fitter edits breakpoints in axis units: 7 steps in bank 1,
         // 9 in bank 2; the write sends bank 1's, in steps.
         const auto steps = [&M](const char* Bank, const char* Local, double Count) {
           // Writes Count steps of the bank's own step size into the local breakpoint, so the
           // module converts it back to Count steps.
           SetUi(M, Local, Count * Ui(M, std::string("AppMapCorrsRanges:") + Bank).DoubleValue());
         };
         // The write sends bank 1's 7 at data byte 2, with the map type 3 at byte 0. Bank 2's 9 is
         // not sent, and afterwards bank 2's breakpoint is expected to read 7 as well.
         steps("ConfigMapCorrsBank1MapRangeXStep",
               "AppMapCorrsRanges:ConfigMapCorrsBank1LocalRangeX_1", 7);
         steps("ConfigMapCorrsBank2MapRangeXStep",
               "AppMapCorrsRanges:ConfigMapCorrsBank2LocalRangeX_1", 9);
       },
       [](TModuleTrel& M) { return M.WriteMapCorrsRanges(); },
       29,
       {},
       {},
       'A',
       29,
       {{"AppMapCorrsRanges:ConfigMapCorrsBank1RangeX_1", 7},
        {"AppMapCorrsRanges:ConfigMapCorrsBank2RangeX_1", 7}},
       {{0, 3}, {2, 7}}},
      {"bank 2 corrections, rows 6 to 11",
       0x15,
       'B',
       {"store 15 1 0 FE", "store 15 1 71 05"},
       nullptr,
       [](TModuleTrel& M) { return M.ReadMapCorrsValuesB2Block(1); },
       5,
       {1},
       {1},
       'A',
       77,
       {{"AppMapCorrsValuesB2:ConfigMapCorrsBank2MapCorrValue_6_0", -2},
        {"AppMapCorrsValuesB2:ConfigMapCorrsBank2MapCorrValue_11_11", 5}}},
      {"bank 1 corrections written, rows 0 to 5",
       0x16,
       'B',
       {},
       [](TModuleTrel& M) {
         // -1 goes out as 0xFF at data byte 2, after the block number and value 0.
         SetUi(M, "AppMapCorrsValuesB1:ConfigMapCorrsBank1MapCorrValue_0_1", -1);
       },
       [](TModuleTrel& M) { return M.WriteMapCorrsValuesB1Block(0); },
       77,
       {0},
       {0},
       'A',
       77,
       {{"AppMapCorrsValuesB1:ConfigMapCorrsBank1MapCorrValue_0_1", -1}},
       {{2, 0xFF}}},
      {"RPM map 4000: the points the ECU counts, the rest cleared",
       0x1D,
       'A',
       {"store 1D 2 0 00BB", "store 1D 2 4 0176", "store 1D 2 8 0231"},
       [](TModuleTrel& M) { SetDev(M, tvRealPetrolMapPointsCount4000, 2); },
       [](TModuleTrel& M) { return M.ReadRpmMapPetrolBlock(RPM_MAP_BLOCK_4000); },
       5,
       {2},
       {2},
       'A',
       45,
       {{"AppMapPetrol4000:MapPetrolPoint4000_0_Tb", 1.0},
        {"AppMapPetrol4000:MapPetrolPoint4000_1_Tb", 2.0},
        {"AppMapPetrol4000:MapPetrolPoint4000_2_Tb", 0}}},
      {"gas RPM map 6000 written with its count",
       0x27,
       'A',
       {},
       [](TModuleTrel& M) {
         // A count of 10 makes point 9 the last in use; its 1.0 ms is 0x00BB at data bytes 37 and
         // 38, that is 1 + 9 × 4. RPM_MAP_BLOCK_6000 goes out as block number 4. Likewise, in the
         // 4000 read a count of 2 keeps points 0 and 1 and clears point 2 despite its stored
         // 0x0231.
         SetDev(M, tvRealGasMapPointsCount6000, 10);
         SetUi(M, "AppMapGas6000:MapGasPoint6000_9_Tb", 1.0);
       },
       [](TModuleTrel& M) { return M.TestWriteRpmMapGasBlock(RPM_MAP_BLOCK_6000); },
       46,
       {4},
       {4},
       'A',
       45,
       {{"AppMapGas6000:MapGasPoint6000_9_Tb", 1.0}},
       {{37, 0x00}, {38, 0xBB}}},
      {"map adaptation",
       0x21,
       'A',
       {"store 21 0 0 05", "store 21 0 24 FB"},
       nullptr,
       [](TModuleTrel& M) { return M.ReadAdaptCorrsB1(); },
       4,
       {},
       {},
       'A',
       29,
       {{"AppAdaptCorrsB1:AdaptCorrsB1_00", 5}, {"AppAdaptCorrsB1:AdaptCorrsB1_44", -5}}},
      {"map adaptation written",
       0x23,
       'A',
       {},
       [](TModuleTrel& M) { SetUi(M, "AppAdaptCorrsB1:AdaptCorrsB1_12", -3); },
       [](TModuleTrel& M) { return M.WriteAdaptCorrsB1(); },
       29,
       {},
       {},
       'A',
       29,
       {{"AppAdaptCorrsB1:AdaptCorrsB1_12", -3}},
       {{7, 0xFD}}},
      {"OBD adaptation of bank 2",
       0x2A,
       'C',
       {"store 2A 0 12 07"},
       nullptr,
       [](TModuleTrel& M) { return M.ReadOBDAdaptTableB2(); },
       4,
       {},
       {},
       'A',
       29,
       {{"AppOBDAdaptTableB2:OBDAdaptTableB2_22", 7}}},
      {"OBD adaptation of bank 1 written",
       0x2B,
       'C',
       {},
       [](TModuleTrel& M) { SetUi(M, "AppOBDAdaptTableB1:OBDAdaptTableB1_40", 4); },
       [](TModuleTrel& M) { return M.WriteOBDAdaptTableB1(); },
       29,
       {},
       {},
       'A',
       29,
       {{"AppOBDAdaptTableB1:OBDAdaptTableB1_40", 4}},
       {{20, 4}}},
  };
}

// The data bytes a write request must carry at its start, where given.
bool StartsWith(const std::vector<std::uint8_t>& Data, const std::vector<std::uint8_t>& Prefix) {
  // An empty prefix always matches, so a case without fixed leading data checks nothing here.
  return Data.size() >= Prefix.size() && std::equal(Prefix.begin(), Prefix.end(), Data.begin());
}

class TrelCommandsTest : public ::testing::TestWithParam<char> {};

TEST_P(TrelCommandsTest, EachCommandSendsDecodesAndChecksItsAnswer) {
  // One simulator and module serve all cases of a release in order. State a case leaves in either
  // feeds the later cases.
  const char release = GetParam();
  auto sim = StartSim(release);
  TRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  TModuleTrel& module = rig.Set.ModuleTrel();

  std::vector<TCommandCase> cases = Cases();
  // The table cases come last, so the session constants are already read when the map points
  // decode their local RPM.
  for (TCommandCase& c : TableCases()) cases.push_back(std::move(c));
  for (const TCommandCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Every control line must answer OK, the engine lines as well as the stores.
    for (const std::string& line : c.Store)
      ASSERT_NE(sim->Control(line).find("OK"), std::string::npos) << line;
    if (c.Edit) c.Edit(module);
    std::vector<double> before;
    // Taken after Edit, so for a release without the command the edited value is what must
    // survive.
    for (const TExpected& f : c.Fields) before.push_back(Ui(module, f.Variable).DoubleValue());
    const std::size_t logged = sim->Log().size();

    const bool result = c.Run(module);

    std::vector<sim::TLogEntry> log = sim->Log();
    const sim::TLogEntry* sent = nullptr;
    for (std::size_t i = logged; i < log.size(); ++i)
      if (log[i].Request.size() > 2 && log[i].Request[2] == c.Command) sent = &log[i];
    // Releases compare as letters, so alphabetical order stands for release order.
    if (release < c.Since) {
      EXPECT_FALSE(result);
      EXPECT_EQ(sent, nullptr) << "a release without the command is not asked";
      for (std::size_t i = 0; i < c.Fields.size(); ++i)
        EXPECT_EQ(Ui(module, c.Fields[i].Variable).DoubleValue(), before[i])
            << c.Fields[i].Variable;
      continue;
    }
    EXPECT_TRUE(result);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->Request.size(), c.RequestLength);
    // Data starts after the three header bytes and stops before the final byte, so data index 0 is
    // request byte 3.
    const std::vector<std::uint8_t> data(sent->Request.begin() + 3, sent->Request.end() - 1);
    EXPECT_TRUE(StartsWith(data, release < c.DataSwitch ? c.DataBefore : c.DataFrom));
    for (const TCommandCase::TDataByte& b : c.DataAt)
      EXPECT_EQ(data.at(b.At), release < b.Since ? b.Before : b.Value) << "data byte " << b.At;
    EXPECT_GE(sent->Answer.size(), c.MinimumAnswer);
    for (std::size_t i = 0; i < c.Fields.size(); ++i) {
      const TExpected& f = c.Fields[i];
      double expected = release < f.Since ? before[i] : f.Value;
      // An answer-derived field replaces Value only where the release has the field; otherwise the
      // before value stays expected.
      if (f.AnswerIndex >= 0 && release >= f.Since) {
        std::uint32_t raw = 0;
        // Bytes are gathered high byte first: 0x3A then 0x98 give 15000.
        for (int k = 0; k < f.Width; ++k) raw = raw << 8 | sent->Answer.at(f.AnswerIndex + k);
        // For example, FF 38 with Scale 0.01 is read as the int16 value -200 and expected as -2.0.
        // With Unsigned set, as for RealRpmInt, the same bytes give 65336 × 1/187.
        const bool signedWord = f.Width == 2 && f.Scale != 1.0 && !f.Unsigned;
        expected =
            (signedWord ? static_cast<double>(static_cast<std::int16_t>(raw)) : raw) * f.Scale;
      }
      EXPECT_NEAR(Ui(module, f.Variable).DoubleValue(), expected, 1e-9) << f.Variable;
    }
  }
  // No case on any release may leave a session command error, including the releases where a
  // command is absent and the call fails.
  EXPECT_EQ(rig.Manager.SessionCommandErrors(), std::vector<std::string>{});
}

// The program stamps the ECU with this PC's identity, the one the workshop
// page shows as this PC's code.
TEST(TrelReadingsStamp, TheReadingsRequestCarriesThisPcsIdentity) {
  // Unlike the readings case, which sets its own identifier, this one sets nothing and compares
  // with what TMachineIdentity reports.
  auto sim = StartSim('K');
  TRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  ASSERT_TRUE(rig.Set.ModuleTrel().GetReadings());
  const std::vector<sim::TLogEntry> log = sim->Log();
  const std::uint32_t identity = TMachineIdentity().Identity();
  // Searches from the end, so the last readings request counts if the connection sent earlier
  // ones.
  const auto sent = std::find_if(log.rbegin(), log.rend(), [](const sim::TLogEntry& E) {
    return E.Request.size() > 2 && E.Request[2] == 0x06;
  });
  ASSERT_NE(sent, log.rend());
  const std::vector<std::uint8_t>& request = sent->Request;
  ASSERT_EQ(request.size(), 12u);
  EXPECT_EQ(
      std::vector<std::uint8_t>(request.begin() + 3, request.begin() + 7),
      (std::vector<std::uint8_t>{
          static_cast<std::uint8_t>(identity >> 24), static_cast<std::uint8_t>(identity >> 16),
          static_cast<std::uint8_t>(identity >> 8), static_cast<std::uint8_t>(identity)}));
}

// A corrections-map breakpoint beyond its axis would go out as the low
// byte of its steps (26 ms as 260 steps: 0.4 ms), whoever set it.
TEST(TrelCorrectionsMapRanges, ABreakpointBeyondItsAxisIsNotSent) {
  auto sim = StartSim('K');
  TRig rig;
  rig.Manager.InitPort(sim->PortPath(), true, true);
  ASSERT_TRUE(rig.Manager.DeviceCompatible());
  TModuleTrel& module = rig.Set.ModuleTrel();
  // Reading the ranges first gives the module the axis steps the breakpoint is checked against.
  ASSERT_TRUE(module.ReadMapCorrsRanges());
  // A snapshot of block 0x12 as the simulator holds it, so the test can show that the refused
  // write changed nothing there.
  const std::string before = sim->Control("get 12");
  SetUi(module, "AppMapCorrsRanges:ConfigMapCorrsBank1LocalRangeX_11", 26.0);
  EXPECT_FALSE(module.WriteMapCorrsRanges());
  EXPECT_EQ(sim->Control("get 12"), before);
  EXPECT_EQ(rig.Manager.SessionCommandErrors(),
            std::vector<std::string>{"[Trel] WriteMapCorrsRanges: "
                                     "ConfigMapCorrsBank1LocalRangeX_11 = 26 does not fit its "
                                     "axis"});
}

INSTANTIATE_TEST_SUITE_P(Releases, TrelCommandsTest,
                         ::testing::Values('A', 'B', 'D', 'E', 'F', 'J', 'K'),
                         [](const auto& info) { return std::string(1, info.param); });

}  // namespace
}  // namespace trel::test
