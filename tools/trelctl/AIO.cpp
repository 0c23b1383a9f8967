/*
 * Runs the trelctl aio command: RunAIO takes the first word as the subcommand, with show when
 * there is none, and hands the rest to show, set or table. Show and set run inside WithAIOUnit,
 * which checks the port options, connects, and makes sure an analog in/out unit answered before it
 * calls its body. Show reads the settings sections and then the readings, builds an ordered JSON
 * report from the unit's state, and prints either that JSON or a translated text made from the
 * same JSON. The text helpers turn setting codes into translated names, with "unknown (N)" for
 * codes that have no text.
 */
#include "AIO.h"

#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Output.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"
#include "devices/aio/AIOTexts.h"
#include "devices/aio/ModuleAIO.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;

// Printed in place of a hidden input's or output's reading; in the JSON such an item also carries
// a null "volts", which is what VoltsText checks.
constexpr const char* kHidden = "-----";

// The lists of the in/out pages, value 1 first.

std::string UnknownValue(int Value) {
  // Fallback of the three text helpers when the code has no text; a code of 9, for example, gives
  // the translated form of "unknown (9)".
  return FormatMessage(Tr("unknown (%s)"), {std::to_string(Value)});
}

// The three sections show reads before the readings; the in/out pages' reading texts depend on the
// modes stored here.
const TSectionNames kSettingsSections{snAIOSettings, snAIOLam1Emulation, snAIOLam2Emulation};

// Inputs are numbered 1..4 for the fitter, but AIOAt takes a zero-based offset, so input 1 is the
// base variable itself.
TAIOStateVar InputVolts(int Input) { return AIOAt(avRealAnalogInput1, Input - 1); }
TAIOStateVar InputMode(int Input) { return AIOAt(avAnalogInputType, Input - 1); }

// --- show --------------------------------------------------------------------------

json OrNull(bool Shown, double Value) { return Shown ? json(Value) : json(); }

// Mode, its text and ATD are always reported; volts is null and text is the dash string when the
// input is hidden.
json InputJson(const TDevStateAIO& State, int Input) {
  const int mode = State.Var(InputMode(Input)).IntValue();
  const bool shown = State.InputShown(Input);
  json mixture;
  // The color exists only for this if; because of the short-circuit, InputColor is asked only for
  // a shown input, so mixture stays null otherwise. Any color other than the rich one counts as
  // lean.
  if (TColor color = 0; shown && State.InputColor(Input, color))
    mixture = color == kAIOColorRich ? "rich" : "lean";
  const TVariable& volts = State.Var(InputVolts(Input));
  return {{"input", Input},
          {"mode", mode},
          {"mode_text", AIOInputModeText(Input, mode)},
          {"volts", OrNull(shown, volts.DoubleValue())},
          {"text", shown ? volts.Formatted() : kHidden},
          {"atd", State.Var(AIOAt(avAnalogInputATD, Input - 1)).IntValue()},
          {"mixture", mixture}};
}

// Output n follows input n's mode, as the readings' texts do.
json OutputJson(const TDevStateAIO& State, int Channel) {
  // The channel's output variable, emulation type and curve point variables, for channel 1 or 2.
  const TAIOChannel& c = AIOChannel(Channel);
  const bool shown = State.InputShown(Channel);
  const TVariable& volts = State.Var(c.Output);
  const int type = State.Var(c.EmulationType).IntValue();
  // Always exactly kLamEmuModelPoints x/y pairs, in point order, whether or not the output is
  // shown.
  json points = json::array();
  for (int p = 0; p < kLamEmuModelPoints; ++p)
    points.push_back(
        {{"x", State.Var(c.X[p]).DoubleValue()}, {"y", State.Var(c.Y[p]).DoubleValue()}});
  // The pin comes from avOutLambda1Pin for channel 1 and from avOutLambda2Pin for any other
  // channel.
  return {{"output", Channel},
          {"volts", OrNull(shown, volts.DoubleValue())},
          {"text", shown ? volts.Formatted() : kHidden},
          {"pin", State.Var(Channel == 1 ? avOutLambda1Pin : avOutLambda2Pin).IntValue()},
          {"emulation", type},
          {"emulation_text", AIOEmulationText(type)},
          {"points", points}};
}

// The input the driver's panel shows (1..4), null for none.
json PanelInput(const TDevStateAIO& State) {
  // The stored value is one above the input number; only results 1..4 survive. Stored 3 gives
  // input 2; stored 1 gives 0 and stored 6 gives 5, and both become null.
  const int input = State.Var(avPanelLambdaInput).IntValue() - 1;
  return input >= 1 && input <= 4 ? json(input) : json();
}

// Ordered JSON keeps this key order for scripts and for ShowText. Inputs 1..4 and outputs 1..2 are
// always present, and the 12 V output's pin appears both under "out12v" and under "pins".
json ShowJson(TManager& Manager, TModuleSet& Modules, const TDevStateAIO& State) {
  json inputs = json::array(), outputs = json::array();
  for (int input = 1; input <= 4; ++input) inputs.push_back(InputJson(State, input));
  for (int channel = 1; channel <= 2; ++channel) outputs.push_back(OutputJson(State, channel));
  const int out12v = State.Var(avOut12vType).IntValue();
  // Empty when no compatible gas ECU answered; it becomes null in the report.
  const std::string release = AIOTrelRelease(Modules);
  return {{"port", Manager.Port().ComDevice()},
          {"host", AIOHostKey(Modules)},
          {"release", release.empty() ? json() : json(release)},
          {"inputs", inputs},
          {"outputs", outputs},
          {"out12v",
           {{"mode", out12v},
            {"mode_text", AIOOut12vText(out12v)},
            {"tred_limit", State.Var(avOut12vParam1).IntValue()},
            {"pin", State.Var(avOut12vPin).IntValue()}}},
          {"panel_input", PanelInput(State)},
          {"pins",
           {{"out12v", State.Var(avOut12vPin).IntValue()},
            {"ain4_pullup", State.Var(avAnalogInput4PullUpPin).IntValue()},
            {"relay", State.Var(avAIORelayPin).IntValue()},
            {"out_lambda1", State.Var(avOutLambda1Pin).IntValue()},
            {"out_lambda2", State.Var(avOutLambda2Pin).IntValue()}}}};
}

// A shown reading gets " V" after its formatted text; a hidden one prints the dash string with no
// unit.
std::string VoltsText(const json& Item) {
  return Item["volts"].is_null() ? std::string(kHidden) : Item["text"].get<std::string>() + " V";
}

// Works only from the report JSON, so the text and the JSON output always tell the same values. A
// host key of "gas-ecu" reads as the gas ECU; any other key reads as the adapter.
std::string ShowText(const json& R) {
  std::string text = Tr("Host") + ": " + (R["host"] == "gas-ecu" ? Tr("gas ECU") : Tr("adapter"));
  if (!R["release"].is_null())
    text += " (" + FormatMessage(Tr("release %s"), {R["release"].get<std::string>()}) + ")";
  text += "\n";
  for (const json& input : R["inputs"]) {
    std::string line = FormatMessage(Tr("Input %s"), {std::to_string(input["input"].get<int>())}) +
                       ": " + VoltsText(input);
    // No suffix when mixture is null; "rich" gives " RICH", any other value " LEAN".
    if (!input["mixture"].is_null()) line += input["mixture"] == "rich" ? " RICH" : " LEAN";
    line += "  " + FormatMessage(Tr("ATD %s"), {std::to_string(input["atd"].get<int>())}) + "  " +
            input["mode_text"].get<std::string>();
    text += line + "\n";
  }
  for (const json& output : R["outputs"])
    text += FormatMessage(Tr("Output %s"), {std::to_string(output["output"].get<int>())}) + ": " +
            VoltsText(output) + "  " + Tr("emulation") + ": " +
            output["emulation_text"].get<std::string>() + "\n";
  const json& out12v = R["out12v"];
  text += Tr("12 V output") + ": " + out12v["mode_text"].get<std::string>() + ", " +
          (out12v["pin"].get<int>() > 0 ? Tr("on") : Tr("off"));
  // The temperature limit is added for mode 5 only; with a limit of 50 the line ends ", off above
  // 50 C.deg".
  if (out12v["mode"] == 5)
    text += ", " + FormatMessage(Tr("off above %s C.deg"),
                                 {std::to_string(out12v["tred_limit"].get<int>())});
  text += "\n";
  const json& panel = R["panel_input"];
  text += Tr("Driver's panel") + ": " +
          (panel.is_null() ? Tr("none")
                           : FormatMessage(Tr("input %s"), {std::to_string(panel.get<int>())})) +
          "\n";
  const json& pins = R["pins"];
  // The 12 V pin is left out of this line because the 12 V line already reports it as on or off.
  text += Tr("Pins") + ": " +
          FormatMessage(Tr("relay %s, AIN4 pull-up %s, lambda outputs %s %s"),
                        {std::to_string(pins["relay"].get<int>()),
                         std::to_string(pins["ain4_pullup"].get<int>()),
                         std::to_string(pins["out_lambda1"].get<int>()),
                         std::to_string(pins["out_lambda2"].get<int>())}) +
          "\n";
  return text;
}

// Extra words are refused before any port is opened; the message names only the first of them.
int RunAIOShow(const TOptions& Options, const std::vector<std::string>& Words) {
  if (!Words.empty())
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("aio show takes no names (given: %s)"), {Words.front()}));
  return WithAIOUnit(Options, "show",
                     [&](TManager& manager, TModuleSet& modules, TModuleAIO& aio, IUserInterface&) {
                       // The modes first: the readings' texts depend on them.
                       if (const std::string problem = RunDeviceSteps(
                               manager, Tr("the analog in/out unit could not be read"),
                               {[&] { return aio.ReadConfig(kSettingsSections); },
                                [&] { return aio.GetReadings(); }});
                           !problem.empty())
                         return Fail(Options, kExitDeviceRefused, "device-error", problem);
                       // Built from the module's user-interface state after both steps above have
                       // succeeded.
                       const json report = ShowJson(manager, modules, aio.UIStateAIO());
                       // JSON uses a two-space indent and kInvalidUtf8 for bad bytes; ShowText
                       // already ends each line with a newline.
                       std::cout << (Options.Json ? report.dump(2, ' ', false, kInvalidUtf8) + "\n"
                                                  : ShowText(report));
                       return kExitDone;
                     });
}

}  // namespace

// The qualified call reaches the device text table of the same name, which gives a null text for a
// mode it has no text for on that input.
std::string AIOInputModeText(int Input, int Mode) {
  const char* text = trel::AIOInputModeText(Input, Mode);
  return text ? Tr(text) : UnknownValue(Mode);
}

std::string AIOOut12vText(int Mode) {
  const char* text = AIOOut12vModeText(Mode);
  return text ? Tr(text) : UnknownValue(Mode);
}

std::string AIOEmulationText(int Type) {
  const char* text = AIOEmulationTypeText(Type);
  return text ? Tr(text) : UnknownValue(Type);
}

// Every host other than GasECU, None included, reports "adapter"; WithAIOUnit turns None away
// before any body runs.
std::string AIOHostKey(const TModuleSet& Modules) {
  return Modules.AIOHost() == TModuleSet::TAIOHost::GasECU ? "gas-ecu" : "adapter";
}

// Empty unless the gas ECU module is compatible, so an adapter-only line has no release.
std::string AIOTrelRelease(TModuleSet& Modules) {
  TModuleTrel& trel = Modules.ModuleTrel();
  return trel.ModuleCompatible() ? ReleaseOf(trel) : std::string();
}

int WithAIOUnit(
    const TOptions& Options, const std::string& What,
    const std::function<int(TManager&, TModuleSet&, TModuleAIO&, IUserInterface&)>& Body) {
  // Exactly one of the two is needed: with --port x and no --search the sides are false and true
  // and it goes on; with both, or with neither, the two sides are equal and it fails.
  if (Options.Port.empty() == !Options.Search)
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("aio %s needs either --port PATH or --search"), {What}));
  // The manager is built before the module set that holds it, and standalone adapter mode is set
  // before Connect runs.
  TPolicyUserInterface ui(Policy(Options));
  TManager manager;
  TModuleSet modules(manager);
  if (Options.AdapterOnly) modules.SetAdapterStandalone(true);
  // Connect gives an exit code when it failed (its message already printed) and nothing when the
  // line is up.
  if (const std::optional<int> failed = Connect(Options, manager, ui)) return *failed;
  TModuleAIO& aio = modules.ModuleAIO();
  // Both a compatible unit and a known host are needed; either one missing means no unit to work
  // with.
  if (!aio.ModuleCompatible() || modules.AIOHost() == TModuleSet::TAIOHost::None)
    return Fail(
        Options, kExitNoDevice, "no-aio-unit",
        FormatMessage(Tr("no analog in/out unit answered on %s"), {manager.Port().ComDevice()}));
  // The user interface is passed on so that set can ask for confirmation under the same policy.
  return Body(manager, modules, aio, ui);
}

// Command words start at index 1, or at 0 when there are none, so rest never contains the
// subcommand.
int RunAIO(const TOptions& Options) {
  const std::vector<std::string>& words = Options.AIOWords;
  const std::string what = words.empty() ? std::string("show") : words[0];
  const std::vector<std::string> rest(words.begin() + (words.empty() ? 0 : 1), words.end());
  // Checked before dispatch: "aio --dry-run" counts as show and fails here, and so does an unknown
  // word, before it could reach the unknown-command message.
  if (Options.DryRun && what != "table")
    return Fail(Options, kExitUsage, "usage",
                FormatMessage(Tr("aio %s does not take --dry-run"), {what}));
  if (what == "show") return RunAIOShow(Options, rest);
  if (what == "set") return RunAIOSet(Options, rest);
  if (what == "table") return RunAIOTable(Options, rest);
  return Fail(Options, kExitUsage, "usage",
              FormatMessage(Tr("unknown aio command '%s' (show, set, table)"), {what}));
}

}  // namespace trel::ctl
