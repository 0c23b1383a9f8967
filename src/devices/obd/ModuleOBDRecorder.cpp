// What the OBD client offers the data recorder: the car's readings, the
// client's state bytes and its counts, each with a colour, the flags and the
// range of its chart axis (the usual span of the reading, not the whole
// range its PID can carry).

#include "devices/VariableRec.h"
#include "devices/obd/ModuleOBD.h"
#include "model/Translator.h"

namespace trel {

namespace {

struct TOBDRecorderRow {
  TOBDStateVar Variable;
  TColor Color;
  bool Visible;
  double Min, Max;
};

// clang-format off
constexpr TOBDRecorderRow kOBDRecorderRows[] = {
    {ovOBDStFtB1,                      0x00A000, true,  -50, 50},
    {ovOBDLtFtB1,                      0x006000, true,  -50, 50},
    {ovOBDStFtB2,                      0x00A0A0, true,  -50, 50},
    {ovOBDLtFtB2,                      0x006060, true,  -50, 50},
    {ovOBDMAP,                         0x800080, true,  0, 2.6},
    {ovOBDMAF,                         0x804000, true,  0, 200},
    {ovOBDLoad,                        0x004060, true,  0, 100},
    {ovOBDRPM,                         0x000080, true,  0, 10000},
    {ovOBDSpeed,                       0x404040, true,  0, 250},
    {ovOBDCoolantTemp,                 0x0000FF, true,  -40, 150},
    {ovOBDIntakeAirTemp,               0x4080FF, true,  -40, 100},
    {ovOBDAbslThrottlePos,             0x808000, true,  0, 100},
    {ovOBDLambda1B1,                   0xFF0000, true,  0, 1.3},
    {ovOBDLambda2B1,                   0xC04040, true,  0, 1.3},
    {ovOBDLambda1B2,                   0xFF8000, true,  0, 1.3},
    {ovOBDLambda2B2,                   0xC08040, true,  0, 1.3},
    {ovOBDLambdaUEGOCurrent1Ratio,     0xFF00FF, true,  0, 2},
    {ovOBDLambdaUEGOCurrent1,          0xC000C0, true,  -10, 10},
    {ovOBDLambdaUEGOCurrent5Ratio,     0xFF80FF, true,  0, 2},
    {ovOBDLambdaUEGOCurrent5,          0xC080C0, true,  -10, 10},
    {ovOBDLambdaUEGOVoltage1Ratio,     0x8000FF, true,  0, 2},
    {ovOBDLambdaUEGOVoltage1,          0x6000C0, true,  0, 8},
    {ovOBDLambdaUEGOVoltage5Ratio,     0x8080FF, true,  0, 2},
    {ovOBDLambdaUEGOVoltage5,          0x6060C0, true,  0, 8},
    {ovOBDactionMain,                  0x606060, false, 0, 26},
    {ovOBDactionDetect,                0x707070, false, 0, 12},
    {ovOBDactionConnecting,            0x808080, false, 0, 9},
    {ovOBDactionConnected,             0x909090, false, 0, 16},
    {ovOBDactualProtocol,              0xA0A0A0, false, 0, 8},
    {ovOBDnumberOfControllers,         0x408040, true,  0, 8},
    {ovOBDnumberOfTroubleCodes,        0xFF4040, true,  0, 20},
    {ovOBDFuelSystemStatusB1,          0x00C000, true,  0, 20},
    {ovOBDFuelSystemStatusB2,          0x00C0C0, true,  0, 20},
    {ovOBDDistanceTraveledWithMILon,   0x800000, true,  0, 1000},
    {ovOBDFuelPressure,                0x008080, true,  0, 8},
    {ovOBDFuelRailPressure,            0x00C080, true,  0, 52},
    {ovOBDFuelRailPressureDiesel,      0x40C080, true,  0, 2000},
    {ovOBDBarometricPressure,          0x808080, true,  0, 1.2},
    {ovOBDEthanolFuelPerc,             0x40A000, true,  0, 100},
};
// clang-format on

}  // namespace

void TModuleOBD::AddRecorderVariables(TVariableRecList& RecList) {
  // Without a host in this session the client has nothing to record.
  if (!Enabled() || FHost == TOBDHost::None) return;
  RecList.SetCategory(TrNoop("OBD"));
  for (const TOBDRecorderRow& row : kOBDRecorderRows)
    RecList.Add(&FUIState.Var(row.Variable), row.Min, row.Max, row.Color, true, row.Visible, false);
}

}  // namespace trel
