// What the gas ECU offers the data recorder: its readings in categories,
// each with a colour, the flags and the range of its chart axis.

#include "devices/VariableRec.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Translator.h"

namespace trel {

namespace {

// One row of the recorder table: which readings it offers, under which category, and how their
// curve is drawn.
struct TRecorderRow {
  const char* Category;  // marked, translated where shown
  // Looked up in FUIState with an element index, so a single row can stand for a whole array of
  // readings.
  TTrelStateVar Variable;
  std::size_t Count;  // array elements from Variable on
  // The colour value, passed to the list unchanged; several rows share one colour.
  TColor Color;
  // Both are passed to Add as they are. Only the first two rows (system state and work type) are
  // permanent, and they are not visible by default.
  bool Permanent, Visible;
  // The range of the curve's axis, for example -30..120 for the temperatures and -128..127 for the
  // signed corrections.
  double Min, Max;
};

// clang-format off
constexpr TRecorderRow kRecorderRows[] = {
    {TrNoop("Readings"),           tvRealSystemState,                        1, 0x606060, true,  false, 0, 5},
    {TrNoop("Readings"),           tvRealSystemWorkType,                     1, 0xA0A0A0, true,  false, 0, 4},
    {TrNoop("Readings"),           tvRealAvgTb,                              1, 0xDA4040, false, true,  0, 50},
    {TrNoop("Readings"),           tvRealAvgTg,                              1, 0x40DA40, false, true,  0, 50},
    {TrNoop("Readings"),           tvRealPsys,                               1, 0x008080, false, true,  0, 3},
    {TrNoop("Readings"),           tvRealPcol,                               1, 0x800080, false, true,  0, 3},
    {TrNoop("Readings"),           tvRealTgas,                               1, 0xFF00FF, false, true,  -30, 120},
    {TrNoop("Readings"),           tvRealTred,                               1, 0x0000FF, false, true,  -30, 120},
    {TrNoop("Readings"),           tvRealRPM,                                1, 0x000080, false, true,  0, 10000},
    {TrNoop("Readings"),           tvRealSupplyVoltage,                      1, 0x008800, false, true,  0, 20},
    {TrNoop("Readings"),           tvRealLoadTb,                             1, 0x600000, false, true,  0, 100},
    {TrNoop("Readings"),           tvRealLoadTg,                             1, 0x004000, false, true,  0, 100},
    {TrNoop("Readings"),           tvRealEngineLoad,                         1, 0x004060, false, true,  0, 100},
    {TrNoop("Readings"),           tvRealPred,                               1, 0x8080FF, false, false, 0, 3},
    {TrNoop("Readings"),           tvRealTempPCB,                            1, 0xFF8080, false, true,  0, 150},
    {TrNoop("Readings"),           tvRealRpmInt,                             1, 0x80FF80, false, true,  0, 400},
    {TrNoop("Readings"),           tvRealTankLevel,                          1, 0xFF0000, false, true,  0, 5},
    {TrNoop("Readings"),           tvRealTankLevelATD,                       1, 0xFF0000, false, true,  0, 5},
    {TrNoop("Readings"),           tvRealLightLevelSensor,                   1, 0xFF0000, false, true,  0, 255},
    {TrNoop("Readings"),           tvRealLightLevelATD,                      1, 0xFF0000, false, true,  0, 255},
    {TrNoop("Readings"),           tvRealCalcSwitchTemp,                     1, 0x008000, false, true,  -30, 120},
    {TrNoop("Readings"),           tvRealPressureSensorInputValue,           1, 0xFFFF00, false, true,  0, 5},
    {TrNoop("Readings"),           tvRealCylinderIsCarAccelTbRpm,            1, 0xFF5050, false, false, 0, 255},
    {TrNoop("Readings"),           tvRealCylinderIsCarAccelTbInjs,           1, 0xFF4040, false, false, 0, 255},
    {TrNoop("Readings"),           tvRealWasPetrolInLastTimes,               1, 0x80FF80, false, false, 0, 255},
    {TrNoop("Readings"),           tvRealCyl1AddingPetrolStartTime,          1, 0x80FF80, false, false, 0, 100},
    {TrNoop("Readings"),           tvRealCyl1AddingPetrolModelCalcDelay,     1, 0x80FF80, false, false, 0, 100},
    {TrNoop("Readings"),           tvRealCyl1AddPetrolTimeForModelCalculation, 1, 0x80FF80, false, false, 0, 100},
    {TrNoop("Readings (petrol)"),  tvRealTimePetrol,                         8, 0xFF0000, false, true,  0, 50},
    {TrNoop("Readings (gas)"),     tvRealTimeLPG,                            8, 0x00FF00, false, true,  0, 50},
    {TrNoop("Actual corrections"), tvRealActualPsysCorrVal,                  1, 0x80FF80, false, true,  -128, 127},
    {TrNoop("Actual corrections"), tvRealActualTgasCorrVal,                  1, 0x80FF80, false, true,  -128, 127},
    {TrNoop("Actual corrections"), tvRealActualRpmCorrVal,                   1, 0x80FF80, false, true,  -128, 127},
    {TrNoop("Actual corrections"), tvRealActualPcolCorrVal,                  1, 0x80FF80, false, true,  -128, 127},
    {TrNoop("Actual corrections"), tvRealActualMapAdaptCorrVal,              1, 0x80FF80, false, true,  -128, 127},
    {TrNoop("Actual corrections"), tvRealActualTredCorrVal,                  1, 0x80FF80, false, true,  -128, 127},
    {TrNoop("Actual corrections"), tvRealActualMapCorrsBank1Val,             1, 0x80FF80, false, true,  -128, 127},
    {TrNoop("Actual corrections"), tvRealActualMapCorrsBank2Val,             1, 0x80FF80, false, true,  -128, 127},
    {TrNoop("Actual corrections"), tvRealActualOBDAdaptCorrValB1,            1, 0x80FF80, false, true,  -128, 127},
    {TrNoop("Actual corrections"), tvRealActualOBDAdaptCorrValB2,            1, 0x80FF80, false, true,  -128, 127},
    {"debugCnts1",         tvRealDebugCounters1,                     8, 0x0000FF, false, false, 0, 255},
    {"debugCnts2",         tvRealDebugCounters2,                     8, 0xFFFF00, false, false, 0, 255},
};
// clang-format on

// With the OBD adapter alone only the state of the system is recorded.
constexpr std::size_t kAdapterStandaloneRows = 2;

}  // namespace

// Adds every element of every row, in table order: the full table of 42 rows gives 70 variables
// (28 single readings, 8 petrol and 8 gas times, 10 corrections, 16 debug counters).
void TModuleTrel::AddRecorderVariables(TVariableRecList& RecList) {
  // The standalone adapter takes only the first kAdapterStandaloneRows rows, so those rows must
  // stay at the top of the table.
  const std::size_t rows =
      Manager().AdapterStandalone() ? kAdapterStandaloneRows : std::size(kRecorderRows);
  for (std::size_t r = 0; r < rows; ++r) {
    const TRecorderRow& row = kRecorderRows[r];
    // The category is set before each row's variables, so each variable falls under its own row's
    // category; rows sharing a category set it again. The two debug rows pass their names as they
    // are, not through TrNoop.
    RecList.SetCategory(row.Category);
    // For example, tvRealTimePetrol with Count 8 adds elements 0 to 7, one curve per cylinder.
    for (std::size_t i = 0; i < row.Count; ++i)
      RecList.Add(&FUIState.Var(row.Variable, i), row.Min, row.Max, row.Color, true, row.Visible,
                  row.Permanent);
  }
}

}  // namespace trel
