/*
 * Turns an action name and the user's options into checked values, carries one action through the
 * gas ECU, and copies the change history into a plain struct. ParseActionInput checks the options
 * against the per-kind table in OptionsOf and fills a TActionInput. A TActionRunner then takes
 * that input through two calls. Prepare reads the current values where the ECU can report them and
 * lists the intended changes. Run writes the inputs into the module state, sends the action, reads
 * back and compares. Prepare must run before Run, because Run indexes the change list Prepare
 * built, and for NextInspection Prepare fills in the values the user left out.
 */
#include "DeviceCommands.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "Names.h"
#include "app/core/Manager.h"
#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/ChangeHistory.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/TrelLayouts.h"

namespace trel::ctl {

namespace {

// Table names carry this prefix. Users may type a name with or without it, so ShortName strips it
// both for matching and for the name list.
constexpr std::string_view kActionPrefix = "doACT_APP_";

// ECU timer ticks a millisecond: the longest time 16 bits of ticks carry.
constexpr double kMaxTicksMs = 65535.0 / 187.0;

std::string_view ShortName(std::string_view Name) {
  return Name.starts_with(kActionPrefix) ? Name.substr(kActionPrefix.size()) : Name;
}

// Prints at least two upper-case hex digits, so 13 gives "0x0D". Old, sent and read-back masks all
// go through this one format, which lets Run compare them as plain text.
std::string Hex(unsigned Value) { return StrFormat("0x%.2X", Value); }

// A whole number in decimal, or with 0x (hex) or 0b (binary) before it.
std::optional<long> ParseWhole(std::string_view Text) {
  // A prefix counts only when at least one character follows it, so "0x" alone stays in base 10
  // and fails as a whole. Example: "0b101" becomes "101" in base 2, giving 5, and "0x1F" gives 31.
  // from_chars also takes a leading minus, so range checks are left to the callers.
  int base = 10;
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    base = 16;
    Text.remove_prefix(2);
  } else if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'b' || Text[1] == 'B')) {
    base = 2;
    Text.remove_prefix(2);
  }
  long value = 0;
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), value, base);
  // Refuses trailing characters ("12a"), text from_chars cannot read, and an empty number.
  if (error != std::errc() || end != Text.data() + Text.size() || Text.empty()) return std::nullopt;
  return value;
}

std::string WholeRangeError(const std::string& Option, long Min, long Max,
                            const std::string& Text) {
  return FormatMessage(Tr("%s takes a whole number from %s to %s, not '%s'"),
                       {Option, std::to_string(Min), std::to_string(Max), Text});
}

// The option's whole number within Min..Max, or an error text.
std::string ReadWhole(const TActionArgs& Args, const std::string& Option, long Min, long Max,
                      long& Value) {
  // Args.at throws when Option is absent. Callers only pass options known to be present: required
  // ones checked by ParseActionInput, optional ones guarded by contains. Value is left untouched
  // on error.
  const std::string& text = Args.at(Option);
  const std::optional<long> value = ParseWhole(text);
  if (!value || *value < Min || *value > Max) return WholeRangeError(Option, Min, Max, text);
  Value = *value;
  return {};
}

std::string ReadMs(const TActionArgs& Args, const std::string& Option, double& Value) {
  const std::string& text = Args.at(Option);
  double value = 0;
  // from_chars takes any general decimal form, including "1e2". The isfinite test is needed
  // because from_chars also reads "inf" and "nan".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The limit is shown rounded down to two places, so the printed maximum is itself accepted. For
  // example, 65535 / 187 is about 350.4545 and shows as 350.45.
  if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
      !std::isfinite(value) || value < 0 || value > kMaxTicksMs)
    return FormatMessage(Tr("%s takes a time in ms from 0 to %s, not '%s'"),
                         {Option, StrFormat("%.2f", std::floor(kMaxTicksMs * 100) / 100), text});
  Value = value;
  return {};
}

// The options each data kind takes; Required ones must be given.
struct TKindOptions {
  // If any of these is missing, ParseActionInput fails before any value is read.
  std::vector<std::string> Required;
  std::vector<std::string> Optional;
};

// Only options listed for a kind are accepted. NextInspection lists both of its options as
// optional because ParseActionInput itself demands at least one.
TKindOptions OptionsOf(TActionData Data) {
  switch (Data) {
    case TActionData::None:
      return {};
    case TActionData::AutoCalibration:
      return {{"--offset", "--min-time"}, {"--all-cylinders", "--mazda"}};
    case TActionData::SelectedCylinders:
      return {{"--cylinders"}, {}};
    case TActionData::EmulatorMask:
    case TActionData::TransistorMask:
    case TActionData::RelayEmulators:
      return {{"--mask"}, {}};
    case TActionData::ValvePin:
      return {{"--valve"}, {}};
    case TActionData::LockCode:
      return {{"--code"}, {}};
    case TActionData::SoftwareMarkers:
      return {{"--markers"}, {}};
    case TActionData::NextInspection:
      return {{}, {"--ratio", "--distance"}};
    case TActionData::CamshaftRpm:
      return {{"--rpm"}, {}};
  }
  // Reached only for a value outside the listed enumerators; such a kind takes no options.
  return {};
}

// Gives the help form of an option for error texts: "--code" becomes "--code N". Flags, whose
// Value is null, and names not in the table come back unchanged.
std::string ValueName(const std::string& Option) {
  for (const TActionOption& option : ActionOptions())
    if (Option == option.Name) return option.Value ? Option + " " + option.Value : Option;
  return Option;
}

// The variable or module field each data kind sends a mask or number as.
const char* MaskName(TActionData Data) {
  // Kinds without an entry give an empty name. Prepare calls this only for the kinds listed here.
  switch (Data) {
    case TActionData::SelectedCylinders:
      return "GasInjsTestSelectedCylindersMask";
    case TActionData::EmulatorMask:
      return "RealEmulatorsOnOffMask";
    case TActionData::TransistorMask:
      return "RealTransistorEmulatorOnOffMask";
    case TActionData::RelayEmulators:
      return "RelayEmulatorOnOffMask";
    case TActionData::ValvePin:
      return "RealValvePin";
    case TActionData::SoftwareMarkers:
      return "SoftwareMarkers";
    default:
      return "";
  }
}

std::string DistanceText(int Distance) {
  // kInspectionDisabled shows as "off", the same word --distance takes. Sent and read-back
  // distances both go through this, so they compare as text.
  return Distance == kInspectionDisabled ? std::string("off") : std::to_string(Distance);
}

void SetRaw(TVariable& Variable, std::initializer_list<std::uint8_t> Bytes) {
  // Copies the byte list into a vector for SetRawData. Bytes keep the order given, so callers pass
  // multi-byte values high byte first.
  const std::vector<std::uint8_t> raw(Bytes);
  Variable.SetRawData(raw, true);
}

}  // namespace

// Each comma-separated part goes through ParseWhole, so "0x3" counts as cylinder 3. A repeated
// cylinder only sets the same bit again. Example: "1,3,4" sets bits 0, 2 and 3, giving 0x0D.
std::string ReadCylindersOption(const std::string& text, std::uint8_t& Mask) {
  if (Lower(text) == "all") {
    Mask = 0xFF;
    return {};
  }
  unsigned mask = 0;
  std::size_t at = 0;
  bool ok = !text.empty();
  // The loop runs while at <= size so that the part after the last comma is parsed too. A trailing
  // comma ("1,3,") leaves an empty last part, which ParseWhole refuses. The first bad part ends
  // the loop.
  while (ok && at <= text.size()) {
    // find gives npos when no comma is left, and min clamps it to the end of the text, so the last
    // part runs to the end.
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::optional<long> cylinder = ParseWhole(std::string_view(text).substr(at, comma - at));
    ok = cylinder && *cylinder >= 1 && *cylinder <= 8;
    if (ok) mask |= 1u << (*cylinder - 1);
    at = comma + 1;
  }
  if (!ok)
    return FormatMessage(
        Tr("--cylinders takes cylinder numbers from 1 to 8 separated by commas, or all, not '%s'"),
        {text});
  // Mask is written only on success. Bits above 7 cannot be set, because cylinder numbers are
  // limited to 1..8.
  Mask = static_cast<std::uint8_t>(mask);
  return {};
}

// --- Change history -----------------------------------------------------------

THistory HistoryOf(TModuleTrel& Module) {
  // ChangeHistoryOf is told whether the module is at release B or later. The fields of the ring it
  // returns are then copied one by one.
  const TChangeHistory ring =
      ChangeHistoryOf(Module.DevStateTrel(), Module.CheckMinReleaseVersion("B"));
  THistory history;
  history.Release = Module.DeviceInfo().AppReleaseVersion().Formatted();
  history.Configured = ring.Configured;
  history.FirstCode = ring.FirstCode;
  history.FirstTime = ring.FirstTime;
  history.NewestFirst = ring.NewestFirst;
  // Entries without a time stamp were never written: left out.
  for (const TChangeEntry& entry : ring.Entries)
    if (!entry.Empty()) history.Changes.push_back({entry.Entry, entry.CodeText, entry.Time});
  history.HasInspection = ring.HasInspection;
  history.InspectionRatio = ring.InspectionRatio;
  history.InspectionDistance = ring.InspectionDistance;
  return history;
}

// --- Actions ------------------------------------------------------------------

const TTrelAction* FindActionByName(const std::string& Name) {
  // Compares lower-cased names, both the full name and the name without the prefix, and returns
  // the first table entry that matches, or null.
  const std::string wanted = Lower(Name);
  for (const TTrelAction& action : TrelActions())
    if (Lower(action.Name) == wanted || Lower(ShortName(action.Name)) == wanted) return &action;
  return nullptr;
}

std::string ActionNameList() {
  std::string list;
  for (const TTrelAction& action : TrelActions())
    list += (list.empty() ? "" : ", ") + std::string(ShortName(action.Name));
  return list;
}

const std::vector<TActionOption>& ActionOptions() {
  // Built once, on the first call. Help texts are only marked with TrNoop here. The names must
  // match those OptionsOf uses, because ValueName looks up a value's help name here.
  static const std::vector<TActionOption> options = {
      {"--code", "N", TrNoop("lock code from 1 to 9999 (lockDevice, unLockDevice)")},
      {"--cylinders", "LIST",
       TrNoop("cylinders to test, \"1,3,4\" or \"all\" (gasInjectorsTest_START)")},
      {"--mask", "N",
       TrNoop("emulator mask from 0 to 255, bit 0 for the first emulator; 0x.. and 0b.. are "
              "taken (setGasEmulatorState, setGasTransistorEmulatorState, "
              "setGasRelayEmulatorState)")},
      {"--valve", "open|closed", TrNoop("gas valve output (setGasValveState)")},
      {"--markers", "N", TrNoop("software markers from 0 to 255 (writeSoftwareMarkers)")},
      {"--ratio", "N",
       TrNoop("inspection time/distance ratio from 20 to 100; the current one when left out "
              "(setNextInspection)")},
      {"--distance", "KM|off",
       TrNoop("next inspection in 1 to 65534 km, or off; the current one when left out "
              "(setNextInspection)")},
      {"--rpm", "N",
       TrNoop("actual engine speed from 1 to 20000 r/min (determineCamshaftRpmDivider)")},
      {"--offset", "MS",
       TrNoop("initial gas time offset in ms (autoCalibration_START, "
              "autoSetupWithAutoCalibration_START)")},
      {"--min-time", "MS", TrNoop("minimal injection time in ms (with --offset)")},
      {"--all-cylinders", nullptr, TrNoop("calibrate all cylinders (with --offset)")},
      {"--mazda", nullptr, TrNoop("the engine needs the special calibration (with --offset)")},
  };
  return options;
}

std::string ParseActionInput(const TTrelAction& Action, const TActionArgs& Args,
                             TActionInput& Input) {
  // Works in three stages, in order. Any option this kind does not take is refused first, then
  // every required option must be present, and only then are values read. This order keeps Args.at
  // in the readers from throwing.
  const TKindOptions taken = OptionsOf(Action.Data);
  auto takes = [&](const std::string& name) {
    // An option is taken when it appears in either list of the kind.
    return std::ranges::count(taken.Required, name) + std::ranges::count(taken.Optional, name) > 0;
  };
  for (const auto& [name, value] : Args)
    if (!takes(name))
      return FormatMessage(Tr("%s does not take %s"), {std::string(Action.Name), name});
  for (const std::string& name : taken.Required)
    if (!Args.contains(name))
      return FormatMessage(Tr("%s needs %s"), {std::string(Action.Name), ValueName(name)});

  // value is shared by the whole-number readers. error holds a reader's message, and each case
  // returns as soon as one is non-empty.
  long value = 0;
  std::string error;
  switch (Action.Data) {
    case TActionData::None:
      break;
    case TActionData::AutoCalibration: {
      // Both times are read before Input is touched, so a bad --min-time leaves Input without an
      // offset.
      double offset = 0, minTime = 0;
      if (!(error = ReadMs(Args, "--offset", offset)).empty()) return error;
      if (!(error = ReadMs(Args, "--min-time", minTime)).empty()) return error;
      Input.Offset = offset;
      Input.MinTime = minTime;
      // Flags count by their presence alone; any value given with them is not looked at.
      Input.AllCylinders = Args.contains("--all-cylinders");
      Input.Mazda = Args.contains("--mazda");
      break;
    }
    case TActionData::SelectedCylinders: {
      std::uint8_t mask = 0;
      if (!(error = ReadCylindersOption(Args.at("--cylinders"), mask)).empty()) return error;
      Input.Mask = mask;
      break;
    }
    case TActionData::EmulatorMask:
    case TActionData::TransistorMask:
    case TActionData::RelayEmulators:
      if (!(error = ReadWhole(Args, "--mask", 0, 255, value)).empty()) return error;
      Input.Mask = static_cast<std::uint8_t>(value);
      break;
    case TActionData::SoftwareMarkers:
      if (!(error = ReadWhole(Args, "--markers", 0, 255, value)).empty()) return error;
      Input.Mask = static_cast<std::uint8_t>(value);
      break;
    case TActionData::ValvePin: {
      // Compared after Lower, while the error repeats the text as typed.
      const std::string valve = Lower(Args.at("--valve"));
      if (valve != "open" && valve != "closed")
        return FormatMessage(Tr("--valve takes open or closed, not '%s'"), {Args.at("--valve")});
      // The output is powered (the valve open) from 1 on.
      Input.Mask = valve == "open" ? 1 : 0;
      break;
    }
    case TActionData::LockCode:
      if (!(error = ReadWhole(Args, "--code", 1, 9999, value)).empty()) return error;
      // The range 1..9999 fits the 16-bit field.
      Input.LockCode = static_cast<std::int16_t>(value);
      break;
    case TActionData::NextInspection:
      // Both options are optional in OptionsOf; this check is where one of them becomes required.
      if (!Args.contains("--ratio") && !Args.contains("--distance"))
        return FormatMessage(Tr("%s needs --ratio, --distance or both"),
                             {std::string(Action.Name)});
      if (Args.contains("--ratio")) {
        if (!(error = ReadWhole(Args, "--ratio", 20, 100, value)).empty()) return error;
        Input.InspectionRatio = static_cast<int>(value);
      }
      if (Args.contains("--distance")) {
        const std::string& text = Args.at("--distance");
        if (Lower(text) == "off") {
          Input.InspectionDistance = kInspectionDisabled;
        } else {
          const std::optional<long> km = ParseWhole(text);
          // The upper bound is exclusive, so a typed number can never equal the value that means
          // off.
          if (!km || *km < 1 || *km >= kInspectionDisabled)
            return FormatMessage(
                Tr("--distance takes a distance from 1 to 65534 km, or off, not '%s'"), {text});
          Input.InspectionDistance = static_cast<int>(*km);
        }
      }
      break;
    case TActionData::CamshaftRpm:
      if (!(error = ReadWhole(Args, "--rpm", 1, 20000, value)).empty()) return error;
      // The range 1..20000 fits the 16-bit field.
      Input.Rpm = static_cast<std::uint16_t>(value);
      break;
  }
  return {};
}

// Keeps references to Manager, Module and Action, so all three must outlive the runner. Input is
// moved in.
TActionRunner::TActionRunner(TManager& Manager, TModuleTrel& Module, const TTrelAction& Action,
                             TActionInput Input)
    : FManager(Manager), FModule(Module), FAction(Action), FInput(std::move(Input)) {}

// Counts the session errors before Step and compares after. Any new error is a failure even when
// Step returned true, reported as the first new error plus a count of the rest. Example: 2 errors
// before and 5 after give Failed, then errors[2], then "(2 more)". Only when no error was added
// does a false Step count as "refused".
std::optional<TActionFailure> TActionRunner::Exchange(const std::function<bool()>& Step,
                                                      const std::string& Failed) {
  const int before = FManager.GetSessionCommandErrorsCount();
  const bool done = Step();
  const std::vector<std::string> errors = FManager.SessionCommandErrors();
  if (errors.size() > static_cast<std::size_t>(before)) {
    // A short or refused answer is registered even when the exchange
    // itself went through.
    std::string text = Failed + ": " + errors[static_cast<std::size_t>(before)];
    if (const std::size_t more = errors.size() - static_cast<std::size_t>(before) - 1; more > 0)
      text += " " + FormatMessage(Tr("(%s more)"), {std::to_string(more)});
    return TActionFailure{"device-error", text};
  }
  if (!done) return TActionFailure{"refused", Failed};
  return std::nullopt;
}

std::optional<TActionFailure> TActionRunner::Prepare() {
  // state is a reference taken before the exchanges, so values read from it after an exchange are
  // the ones that exchange just stored.
  const TDevStateTrel& state = FModule.DevStateTrel();
  auto change = [&](std::string Name, std::optional<std::string> Old, std::string New) {
    // ReadBack starts empty; Run fills it only for kinds it reads back.
    FResult.Changes.push_back({std::move(Name), std::move(Old), std::move(New), std::nullopt});
  };
  switch (FAction.Data) {
    case TActionData::SoftwareMarkers: {
      if (auto failure = Exchange([&] { return FModule.DoAction(doACT_APP_readSoftwareMarkers); },
                                  Tr("the software markers could not be read")))
        return failure;
      // Masked to one byte, so Old is formatted exactly like the sent value.
      change(MaskName(FAction.Data), Hex(state.Var(tvSoftwareMarkers).IntValue() & 0xFF),
             Hex(*FInput.Mask));
      break;
    }
    case TActionData::RelayEmulators: {
      if (auto failure =
              Exchange([&] { return FModule.DoAction(doACT_APP_getGasRelayEmulatorState); },
                       Tr("the relay emulator mask could not be read")))
        return failure;
      change(MaskName(FAction.Data), Hex(FModule.RelayEmulatorOnOffMask()), Hex(*FInput.Mask));
      break;
    }
    case TActionData::NextInspection: {
      // Refused before any exchange for releases below B.
      if (!FModule.CheckMinReleaseVersion("B"))
        return TActionFailure{
            "not-supported",
            FormatMessage(Tr("release %s of the ECU keeps no next inspection (from release B on)"),
                          {FModule.DeviceInfo().AppReleaseVersion().Formatted()})};
      if (auto failure = Exchange([&] { return FModule.GetChangesList(); },
                                  Tr("the change history could not be read")))
        return failure;
      const int ratio = state.Var(tvInspectionTimeDistRatio).IntValue();
      const int distance = state.Var(tvNextInspectionDistance).IntValue();
      // What is left out stays as the ECU has it.
      if (!FInput.InspectionRatio) FInput.InspectionRatio = ratio;
      if (!FInput.InspectionDistance) FInput.InspectionDistance = distance;
      // The ratio goes in at index 0 and the distance at index 1; Run fills ReadBack by these
      // positions.
      change("InspectionTimeDistRatio", std::to_string(ratio),
             std::to_string(*FInput.InspectionRatio));
      change("NextInspectionDistance", DistanceText(distance),
             DistanceText(*FInput.InspectionDistance));
      break;
    }
    case TActionData::SelectedCylinders:
    case TActionData::EmulatorMask:
    case TActionData::TransistorMask:
      // No read is made first, so Old stays empty and the list shows only the value sent.
      change(MaskName(FAction.Data), std::nullopt, Hex(*FInput.Mask));
      break;
    case TActionData::ValvePin:
      change(MaskName(FAction.Data), std::nullopt, std::to_string(*FInput.Mask));
      break;
    case TActionData::CamshaftRpm:
      change("SetRpmFromCamshaft", std::nullopt, std::to_string(*FInput.Rpm));
      break;
    case TActionData::AutoCalibration:
      change("InitialOffset", std::nullopt, StrFormat("%.2f", *FInput.Offset));
      change("MinInjTime", std::nullopt, StrFormat("%.2f", *FInput.MinTime));
      change("OptionAllCylinders", std::nullopt, FInput.AllCylinders ? "1" : "0");
      change("OptionMazdaCar", std::nullopt, FInput.Mazda ? "1" : "0");
      break;
    case TActionData::LockCode:  // the code is not repeated on the screen
    case TActionData::None:
      break;
  }
  return std::nullopt;
}

void TActionRunner::SetInputs() {
  // Values the action sends from the user-interface state reach the device
  // state with the action's own section copy.
  TUIStateTrel& ui = FModule.UIStateTrel();
  // Dereferences the values ParseActionInput filled for each kind. For NextInspection, Prepare
  // supplies whichever value the user left out.
  switch (FAction.Data) {
    case TActionData::None:
      break;
    case TActionData::AutoCalibration: {
      TAutoCalibrationParams& params = FModule.AutoCalibrationParams();
      params.InitialOffset = *FInput.Offset;
      params.MinInjTime = *FInput.MinTime;
      params.OptionAllCylinders = FInput.AllCylinders;
      params.OptionMazdaCar = FInput.Mazda;
      break;
    }
    case TActionData::SelectedCylinders:
      FModule.SetGasInjsTestSelectedCylindersMask(*FInput.Mask);
      break;
    case TActionData::EmulatorMask:
      SetRaw(ui.Var(tvRealEmulatorsOnOffMask), {*FInput.Mask});
      break;
    case TActionData::TransistorMask:
      SetRaw(ui.Var(tvRealTransistorEmulatorOnOffMask), {*FInput.Mask});
      break;
    case TActionData::ValvePin:
      SetRaw(ui.Var(tvRealValvePin), {*FInput.Mask});
      break;
    case TActionData::SoftwareMarkers:
      SetRaw(ui.Var(tvSoftwareMarkers), {*FInput.Mask});
      break;
    case TActionData::RelayEmulators:
      FModule.SetRelayEmulatorOnOffMask(*FInput.Mask);
      break;
    case TActionData::LockCode:
      FModule.SetDeviceLockCode(*FInput.LockCode);
      break;
    case TActionData::NextInspection: {
      // The distance goes out as two bytes, high byte first: 1500 becomes 0x05, 0xDC. The 16-bit
      // cast also carries kInspectionDisabled.
      const auto distance = static_cast<std::uint16_t>(*FInput.InspectionDistance);
      SetRaw(ui.Var(tvInspectionTimeDistRatio),
             {static_cast<std::uint8_t>(*FInput.InspectionRatio)});
      SetRaw(ui.Var(tvNextInspectionDistance),
             {static_cast<std::uint8_t>(distance >> 8), static_cast<std::uint8_t>(distance)});
      break;
    }
    case TActionData::CamshaftRpm:
      FModule.SetSetRpmFromCamshaft(*FInput.Rpm);
      break;
  }
}

std::optional<TActionFailure> TActionRunner::Run() {
  // Inputs go into the module state first, because the action's exchange sends them from there.
  SetInputs();
  const std::string name(FAction.Name);
  std::string refused;
  // Confirm and Unlock answer classes get their own refusal wording; every other class gets the
  // generic one.
  switch (FAction.Answer) {
    case TActionAnswerClass::Confirm:
      refused = FormatMessage(Tr("the ECU did not confirm %s"), {name});
      break;
    case TActionAnswerClass::Unlock:
      refused = Tr("the ECU refused the unlock code");
      break;
    default:
      refused = FormatMessage(Tr("the ECU did not carry out %s"), {name});
      break;
  }
  if (auto failure = Exchange([&] { return FModule.DoAction(FAction.Code); }, refused))
    return failure;

  // Read back what the ECU now holds.
  const TDevStateTrel& state = FModule.DevStateTrel();
  auto& changes = FResult.Changes;
  // changes[0] and changes[1] are the entries Prepare added for these kinds, so Prepare must have
  // run on this runner.
  switch (FAction.Data) {
    case TActionData::SoftwareMarkers:
      // The answer carries the markers as stored.
      changes[0].ReadBack = Hex(state.Var(tvSoftwareMarkers).IntValue() & 0xFF);
      break;
    case TActionData::RelayEmulators:
      // Read back with a second exchange, the same request Prepare used for Old.
      if (auto failure =
              Exchange([&] { return FModule.DoAction(doACT_APP_getGasRelayEmulatorState); },
                       Tr("the relay emulator mask could not be read back")))
        return failure;
      changes[0].ReadBack = Hex(FModule.RelayEmulatorOnOffMask());
      break;
    case TActionData::NextInspection:
      if (auto failure = Exchange([&] { return FModule.GetChangesList(); },
                                  Tr("the change history could not be read back")))
        return failure;
      changes[0].ReadBack = std::to_string(state.Var(tvInspectionTimeDistRatio).IntValue());
      // Goes through DistanceText, so a disabled reminder compares as "off" with the sent "off".
      changes[1].ReadBack = DistanceText(state.Var(tvNextInspectionDistance).IntValue());
      break;
    default:
      break;
  }
  // Values are collected before the comparison, so Result holds them even when a read-back
  // mismatch is returned.
  CollectValues();
  // Only changes with a ReadBack are checked, and the first mismatch is returned. Kinds without a
  // read-back pass once the action's exchange succeeded.
  for (const TActionChange& change : changes)
    if (change.ReadBack && *change.ReadBack != change.New)
      return TActionFailure{"read-back",
                            FormatMessage(Tr("%s was sent as %s, but the ECU holds %s"),
                                          {change.Name, change.New, *change.ReadBack})};
  return std::nullopt;
}

// Fills Values according to the action's answer class; classes not named here add nothing.
void TActionRunner::CollectValues() {
  const TDevStateTrel& state = FModule.DevStateTrel();
  auto& values = FResult.Values;
  auto rows = [&](const TBlockLayout& Layout) {
    for (const TLayoutRow& row : Layout.Rows) {
      // Each row carries, as one character, the lowest release that holds its variable. Rows the
      // module's release does not reach are skipped.
      if (!FModule.CheckMinReleaseVersion(std::string(1, row.MinRelease))) continue;
      const TVariable& variable = state.Var(static_cast<TTrelStateVar>(row.Variable));
      values.emplace_back(variable.Name(), variable.Formatted());
    }
  };
  switch (FAction.Answer) {
    case TActionAnswerClass::Markers:
      values.emplace_back("SoftwareMarkers", Hex(state.Var(tvSoftwareMarkers).IntValue() & 0xFF));
      break;
    case TActionAnswerClass::TestState:
      rows(kTrelTestStateLayout);
      values.emplace_back("IsTestModeActive", FModule.IsTestModeActive() ? "1" : "0");
      values.emplace_back("IsNormalModeActive", FModule.IsNormalModeActive() ? "1" : "0");
      break;
    case TActionAnswerClass::TestMode:
      values.emplace_back("TestModeInitResult", std::to_string(FModule.TestModeInitResult()));
      break;
    case TActionAnswerClass::RelayMask:
      values.emplace_back("RelayEmulatorOnOffMask", Hex(FModule.RelayEmulatorOnOffMask()));
      break;
    case TActionAnswerClass::RawRpm:
      values.emplace_back("RpmWithoutAverage", std::to_string(FModule.RpmWithoutAverage()));
      break;
    case TActionAnswerClass::PanelInfo:
      rows(kTrelPanelInfoLayout);
      break;
    default:
      break;
  }
}

}  // namespace trel::ctl
