/*
 * Backs the error page with two constant tables, the error catalogue and the freeze-frame layout,
 * and with readers that index the state's flat variable arrays. DiagnosticErrorField and
 * FreezeFrameField turn an error number or frame index into a position in those arrays, and the
 * other readers go through them or through the active-error bytes. BuildDiagnosticErrorList walks
 * errors 1..36 once, skips those never counted, and fills each row from the catalogue, the error's
 * record, the active bits and the freeze frames. FreezeFrameLines formats one frame's twelve
 * fields and replaces with "---" those the connected ECU's release does not record.
 */
#include "devices/gas_ecu/DiagnosticErrors.h"

#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/TrelStateRules.h"
#include "model/Variable.h"

namespace trel {

namespace {

// clang-format off
constexpr std::array<TDiagnosticErrorInfo, kDiagnosticErrorCount> kErrors{{
    {"ERR_PETROL_INJ_NO_SIGNAL_CYL1", TrNoop("Petrol injector 1 - no signal"), "RGgg"},
    {"ERR_PETROL_INJ_NO_SIGNAL_CYL2", TrNoop("Petrol injector 2 - no signal"), "RGgg"},
    {"ERR_PETROL_INJ_NO_SIGNAL_CYL3", TrNoop("Petrol injector 3 - no signal"), "RGgg"},
    {"ERR_PETROL_INJ_NO_SIGNAL_CYL4", TrNoop("Petrol injector 4 - no signal"), "RGgg"},
    {"ERR_PETROL_INJ_NO_SIGNAL_CYL5", TrNoop("Petrol injector 5 - no signal"), "RGgg"},
    {"ERR_PETROL_INJ_NO_SIGNAL_CYL6", TrNoop("Petrol injector 6 - no signal"), "RGgg"},
    {"ERR_PETROL_INJ_NO_SIGNAL_CYL7", TrNoop("Petrol injector 7 - no signal"), "RGgg"},
    {"ERR_PETROL_INJ_NO_SIGNAL_CYL8", TrNoop("Petrol injector 8 - no signal"), "RGgg"},
    {"ERR_GAS_INJ_MALFUNCTION_CYL1", TrNoop("Gas injector 1 - malfunction"), "RgGg"},
    {"ERR_GAS_INJ_MALFUNCTION_CYL2", TrNoop("Gas injector 2 - malfunction"), "RgGg"},
    {"ERR_GAS_INJ_MALFUNCTION_CYL3", TrNoop("Gas injector 3 - malfunction"), "RgGg"},
    {"ERR_GAS_INJ_MALFUNCTION_CYL4", TrNoop("Gas injector 4 - malfunction"), "RgGg"},
    {"ERR_GAS_INJ_MALFUNCTION_CYL5", TrNoop("Gas injector 5 - malfunction"), "RgGg"},
    {"ERR_GAS_INJ_MALFUNCTION_CYL6", TrNoop("Gas injector 6 - malfunction"), "RgGg"},
    {"ERR_GAS_INJ_MALFUNCTION_CYL7", TrNoop("Gas injector 7 - malfunction"), "RgGg"},
    {"ERR_GAS_INJ_MALFUNCTION_CYL8", TrNoop("Gas injector 8 - malfunction"), "RgGg"},
    {"ERR_T_RED_SENSOR_SHORT",       TrNoop("Reducer temperature sensor - short circuit"), "rGGg"},
    {"ERR_T_RED_SENSOR_OPEN",        TrNoop("Reducer temperature sensor - open circuit"), "RGGg"},
    {"ERR_T_GAS_SENSOR_SHORT",       TrNoop("Gas temperature sensor - short circuit"), "rGgG"},
    {"ERR_T_GAS_SENSOR_OPEN",        TrNoop("Gas temperature sensor - open circuit"), "RGgG"},
    {"ERR_VALVE_SHORT",              TrNoop("Gas valve - short circuit"), "rgGG"},
    {"ERR_VALVE_OPEN",               TrNoop("Gas valve - open circuit"), "RgGG"},
    {"ERR_LOW_GAS_PRESSURE",         TrNoop("Gas pressure too low"), "Rggg"},
    {"ERR_REDUCER_TOO_COLD",         TrNoop("Reducer too cold"), "rggG"},
    {"ERR_PETROL_INJ_MERGED",        TrNoop("Petrol injector signals merged"), "rGgg"},
    {"ERR_GAS_INJ_MERGED",           TrNoop("Gas injector outputs merged"), "rgGg"},
    {"ERR_GAS_TOO_HOT",              TrNoop("Gas too hot"), "----"},
    {"ERR_CONTROL_PANEL_MALFUNCTION", TrNoop("Driver's panel - malfunction"), "----"},
    {"ERR_SENSORS_UNIT_MALFUNCTION", TrNoop("Measurement unit - malfunction"), "----"},
    {"ERR_HIGH_PCB_TEMPERATURE",     TrNoop("ECU board temperature too high"), "----"},
    {"ERR_LOW_VOLTAGE",              TrNoop("Supply voltage too low"), "----"},
    {"ERR_TOO_HIGH_PRESSURE",        TrNoop("Gas pressure too high"), "----"},
    {"ERR_EEPROM_SECTOR_WRITE",      TrNoop("Memory sector - write error"), "----"},
    {"ERR_EEPROM_SECTOR_SKIP",       TrNoop("Memory sector - skipped"), "----"},
    {"ERR_EEPROM_SECTOR_WRITE_POV",  TrNoop("Memory sector - write error at power loss"), "----"},
    {"ERR_EEPROM_SECTOR_SKIP_POV",   TrNoop("Memory sector - skipped at power loss"), "----"},
}};

// Indexed by the record's Action value 0..2. ErrorReactionText shows any other value as its
// number.
constexpr std::array<const char*, 3> kReactions{
    TrNoop("Do not signal"), TrNoop("Switch to petrol"), TrNoop("Petrol with auto-return")};

// The lines of a freeze frame: field, label and the release that records it.
struct TFreezeFrameRow {
  // Picks the variable that FreezeFrameValue formats, and indexes kFreezeFrameFields for the
  // line's key.
  TFreezeFrameField Field;
  const char* Label;
  // A one-letter release compared by StateReleaseAtLeast. 'A' rows show on every release.
  char Release;
};
// Row order is the line order FreezeFrameLines returns. ffLoadTg has no row of its own because the
// ffLoadTb line shows both loads.
constexpr TFreezeFrameRow kFreezeFrameRows[] = {
    {ffErrorCode,    TrNoop("Error number"), 'A'},
    {ffRpm,          TrNoop("RPM"), 'A'},
    {ffTb,           TrNoop("Petrol inj. time"), 'A'},
    {ffTg,           TrNoop("Gas inj. time"), 'A'},
    {ffPsys,         TrNoop("Pressure"), 'A'},
    {ffPcol,         TrNoop("Vacuum"), 'A'},
    {ffSupplyVolt,   TrNoop("Supply voltage"), 'A'},
    {ffOccursCount,  TrNoop("Frame occurrence count"), 'A'},
    {ffTgas,         TrNoop(" Gas temp."), 'C'},
    {ffTred,         TrNoop(" Vaporizer temp."), 'C'},
    {ffLoadTb,       TrNoop(" Load (P/G)"), 'C'},
    {ffTankLevel,    TrNoop("Gas level"), 'K'},
};
// clang-format on

constexpr int kReducerTemperatureErrors[] = {17, 18, 24};
// Errors 1..8 are the petrol-injector entries of the catalogue. On a HEMI engine their rows show
// the HEMI text in place of the reaction.
constexpr int kHemiErrorsLast = 8;

// "850 [r/min]", or the value alone when it has no unit.
std::string WithUnit(const std::string& Value, const std::string& Unit) {
  // An empty unit gives the bare value, so no empty brackets appear.
  if (Unit.empty()) return Value;
  return FormatPlain("%s [%s]", Value, Unit);
}

// Off-line every line shows; connected, a line shows from its release on.
bool ReleaseRecords(const TDevStateTrel& State, char Release) {
  const ITrelStateContext* context = State.Context();
  // Release 'A', a missing context and an incompatible state module all take this return, so
  // off-line frames show every line. Connected, a 'C' row shows only when the ECU's release is C
  // or later.
  if (Release == 'A' || !context || !context->StateModuleCompatible()) return true;
  return context->StateReleaseAtLeast(std::string_view(&Release, 1));
}

// Error codes read as "E017" and the occurrence count as a bare number. The load line joins petrol
// and gas loads as "<petrol> / <gas> [<petrol unit>]". Other fields get their own unit in
// brackets.
std::string FreezeFrameValue(const TDevStateTrel& State, int Frame, TFreezeFrameField Field) {
  const TVariable& value = FreezeFrameField(State, Frame, Field);
  switch (Field) {
    case ffErrorCode:
      return DiagnosticErrorCode(value.IntValue());
    case ffOccursCount:
      return value.Formatted();
    case ffLoadTb: {
      const TVariable& gas = FreezeFrameField(State, Frame, ffLoadTg);
      return FormatPlain("%s / %s [%s]", value.Formatted(), gas.Formatted(), value.VarUnit());
    }
    default:
      return WithUnit(value.Formatted(), value.VarUnit());
  }
}

}  // namespace

// Error records are contiguous blocks of eeFieldCount variables, error 1 first. Field f of Number
// 3 is variable 2 * eeFieldCount + f. Number is 1-based and is not range-checked here.
TVariable& DiagnosticErrorField(const TDevStateTrel& State, int Number, TEepromErrorField Field) {
  return State.Var(tvEepromError, static_cast<std::size_t>(Number - 1) * eeFieldCount + Field);
}

// Frames are contiguous blocks of ffFieldCount variables, and Frame is 0-based. Field f of frame 1
// is variable ffFieldCount + f.
TVariable& FreezeFrameField(const TDevStateTrel& State, int Frame, TFreezeFrameField Field) {
  return State.Var(tvFreezeFrame, static_cast<std::size_t>(Frame) * ffFieldCount + Field);
}

// Catalogue entry Number - 1 is error Number, so the table's order is the error numbering. For
// example, 23 gives ERR_LOW_GAS_PRESSURE.
const TDiagnosticErrorInfo* FindDiagnosticError(int Number) {
  if (Number < 1 || Number > kDiagnosticErrorCount) return nullptr;
  return &kErrors[static_cast<std::size_t>(Number - 1)];
}

// Zero-padded to three digits: 7 gives "E007" and 36 gives "E036".
std::string DiagnosticErrorCode(int Number) { return FormatPlain("E%.03d", Number); }

std::string DiagnosticErrorText(int Number) {
  const TDiagnosticErrorInfo* error = FindDiagnosticError(Number);
  return error ? TranslateText(error->Text) : std::string();
}

std::string_view DiagnosticFlashCode(int Number) {
  const TDiagnosticErrorInfo* error = FindDiagnosticError(Number);
  // Numbers outside 1..36 fall back to the same "----" the catalogue uses for errors the panel
  // does not signal.
  return error ? error->FlashCode : "----";
}

std::string ErrorReactionText(int Action) {
  // Checked against the table size, so a stored Action of 5 reads "5" and does not index past the
  // end.
  if (Action < 0 || Action >= static_cast<int>(kReactions.size())) return std::to_string(Action);
  return TranslateText(kReactions[static_cast<std::size_t>(Action)]);
}

bool DiagnosticErrorPresent(const TDevStateTrel& State, int Number) {
  if (Number < 1 || Number > kDiagnosticErrorCount) return false;
  // Error 17 is bit 16, so byte 2, bit 0. Error 36 is bit 35, so byte 4, bit 3.
  const int bit = Number - 1;
  // The five bytes are one array in the state; the fifth came with release G.
  const TVariable& byte = State.Var(tvActualErrorsByte, static_cast<std::size_t>(bit / 8));
  return (byte.IntValue() >> (bit % 8) & 1) != 0;
}

std::optional<int> HoursSinceLastOccurrence(long PetrolSeconds, long GasSeconds, int Stamp,
                                            bool Overflow) {
  if (Overflow) return std::nullopt;
  // Petrol and gas seconds are truncated to hours separately before summing, so 5400 s on each
  // gives 1 + 1 = 2, not 3. Example: 7200 s petrol and 10800 s gas give 5 hours. With a stamp of
  // 250, since is 5 - 250 = -245, which becomes 10 below.
  const long hours = (PetrolSeconds / 3600 + GasSeconds / 3600) % 256;
  long since = hours - Stamp;
  // The ECU's hour counter wraps at 256, but the page has always added 255:
  // kept, so that the hours shown agree with what fitters know from it.
  if (since < 0) since += 255;
  return static_cast<int>(since);
}

std::string LastOccurrenceText(std::optional<int> Hours) {
  // Overflow, carried as no value, reads ">255 h"; otherwise 10 gives "10 h".
  if (!Hours) return ">255 h";
  return FormatPlain("%d ", *Hours) + "h";
}

int FindFreezeFrame(const TDevStateTrel& State, int Number) {
  // Frames are searched from 0, so when several frames carry the same code the lowest index wins.
  for (int frame = 0; frame < kFreezeFrameCount; ++frame)
    if (FreezeFrameField(State, frame, ffErrorCode).IntValue() == Number) return frame;
  return -1;
}

TDiagnosticErrorList BuildDiagnosticErrorList(const TUIStateTrel& State) {
  TDiagnosticErrorList list;
  // Engine time is read once, so every row's hours are measured against the same total.
  const long petrol = State.Var(tvRealWorkTimeOnPetrol).IntValue();
  const long gas = State.Var(tvRealWorkTimeOnGas).IntValue();
  const bool hemi = State.UIVar(tuOptionEngineHemi).IntValue() != 0;
  for (int n = 1; n <= kDiagnosticErrorCount; ++n) {
    const int count = DiagnosticErrorField(State, n, eeOccursCount).IntValue();
    // An error never counted gets no row, so an ECU with no history gives an empty Rows list.
    if (count == 0) continue;
    TDiagnosticErrorRow row;
    row.Number = n;
    row.Code = DiagnosticErrorCode(n);
    row.FlashCode = DiagnosticFlashCode(n);
    row.Description = DiagnosticErrorText(n);
    row.Count = count;
    // The stamp and the overflow flag both come from the error's own record.
    row.HoursSinceLast = HoursSinceLastOccurrence(
        petrol, gas, DiagnosticErrorField(State, n, eeTimeOfLastOccur).IntValue(),
        DiagnosticErrorField(State, n, eeTimeOfLastOccurOverflow).IntValue() != 0);
    row.LastTime = LastOccurrenceText(row.HoursSinceLast);
    row.Present = DiagnosticErrorPresent(State, n);
    row.FreezeFrame = FindFreezeFrame(State, n);
    row.Action = DiagnosticErrorField(State, n, eeAction).IntValue();
    // Action 3 and above shows as its raw number even on HEMI engines, because this test comes
    // first. The HEMI text replaces only lower actions of errors 1..8. Every other value, negative
    // ones included, goes to ErrorReactionText.
    if (row.Action >= 3)
      row.ActionText = std::to_string(row.Action);
    else if (n <= kHemiErrorsLast && hemi)
      row.ActionText = TranslateText(TrNoop("Internal / HEMI"));
    else
      row.ActionText = ErrorReactionText(row.Action);
    // Set only for listed rows, so errors 17, 18 or 24 raise the warning only when their count is
    // above 0.
    for (const int reducer : kReducerTemperatureErrors)
      if (n == reducer) list.ReducerTemperatureWarning = true;
    list.Rows.push_back(std::move(row));
  }
  return list;
}

std::vector<TFreezeFrameLine> FreezeFrameLines(const TDevStateTrel& State, int Frame) {
  std::vector<TFreezeFrameLine> lines;
  // FindFreezeFrame's -1 ends up here and yields no lines.
  if (Frame < 0 || Frame >= kFreezeFrameCount) return lines;
  for (const TFreezeFrameRow& row : kFreezeFrameRows) {
    TFreezeFrameLine line;
    // The key is the entry of kFreezeFrameFields at the field's enum value.
    line.Key = std::string(kFreezeFrameFields[row.Field].Field);
    line.Label = TranslateText(row.Label);
    // Lines the release does not record are kept with "---" as their value, so every valid frame
    // gives all twelve lines.
    line.Value = ReleaseRecords(State, row.Release) ? FreezeFrameValue(State, Frame, row.Field)
                                                    : std::string("---");
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace trel
