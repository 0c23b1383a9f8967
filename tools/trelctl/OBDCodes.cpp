/*
 * Implements the obd codes and obd clear commands on the OBD client module. Both first make sure
 * the client is connected to the car. They then run the read job through RunOBDJob, which sends an
 * action and polls the client's readings until a finish flag rises, and fetch the code tables.
 * CodesReport turns the client's state variables into codes with descriptions plus an optional
 * freeze frame, which ReportJson or ReportText prints. Clearing reports first, asks, runs the
 * clear job, checks its result state and reads the codes back.
 */
#include "OBDCodes.h"

#include <iostream>
#include <optional>
#include <thread>

#include "OBD.h"
#include "Output.h"
#include "app/core/AppFolders.h"
#include "app/core/Common.h"
#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"
#include "devices/obd/ModuleOBD.h"
#include "devices/obd/OBDFreezeFrame.h"
#include "devices/obd/OBDTroubleCode.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;

// Pause before each poll of the client's readings while a job runs; with the default 20 s limit
// that is at most about 100 reads.
constexpr std::chrono::milliseconds kPollPause{200};
// Slots read per table; CodeTable assumes they are consecutive state variables starting at the one
// it is given.
constexpr int kCodeTableSize = 7;

struct TCodeEntry {
  std::string Code, Description;
};

// Word is cut to its low 16 bits before it becomes code text; the description is looked up by that
// text and may be empty.
TCodeEntry Entry(int Word, const TOBDCodeTexts& Texts) {
  const std::string code = OBDTroubleCodeText(static_cast<std::uint16_t>(Word));
  return {code, Texts.Description(code)};
}

std::vector<TCodeEntry> CodeTable(const TUIStateOBD& State, TOBDStateVar First,
                                  const TOBDCodeTexts& Texts) {
  std::vector<TCodeEntry> codes;
  // A slot holding 0 is empty and skipped, so slots holding nonzero, 0, nonzero give two entries
  // in slot order, with no gap.
  for (int i = 0; i < kCodeTableSize; ++i)
    if (const int word = State.Var(static_cast<TOBDStateVar>(First + i)).IntValue(); word != 0)
      codes.push_back(Entry(word, Texts));
  return codes;
}

// What a read job's state byte says, for scripts.
const char* JobKey(int State) {
  // 5 and 6 both count as a failed read, as in the checks of RunOBDCodes and CodeLines; any value
  // outside 3 to 6 prints as "unknown".
  switch (State) {
    case 3:
      return "none";
    case 4:
      return "found";
    case 5:
    case 6:
      return "error";
    default:
      return "unknown";
  }
}

// One read's results: job states and protocol error as raw values, codes paired with descriptions.
// Fields points into kOBDFreezeFrameFields and the field values are not copied, so the printers
// read them from the client state.
struct TCodesReport {
  std::string Port;
  std::vector<TCodeEntry> Stored, Pending;
  int StoredState = 0, PendingState = 0, FrameState = 0, ProtocolError = 0;
  std::optional<TCodeEntry> FrameCode;
  std::vector<const TOBDFreezeFrameField*> Fields;
};

TCodesReport CodesReport(TManager& Manager, TModuleOBD& Module, const TOBDCodeTexts& Texts) {
  const TUIStateOBD& state = Module.UIStateOBD();
  TCodesReport report;
  report.Port = Manager.Port().ComDevice();
  report.StoredState = state.Var(ovOBDstateReadTroubleCodes).IntValue();
  report.PendingState = state.Var(ovOBDstateReadPendingTroubleCodes).IntValue();
  report.FrameState = state.Var(ovOBDstateReadFreezeFrame).IntValue();
  report.ProtocolError = state.Var(ovOBDerrorProtocolCode).IntValue();
  report.Stored = CodeTable(state, ovOBDRecordedError, Texts);
  report.Pending = CodeTable(state, ovOBDPendingError, Texts);
  const int frame = state.Var(ovOBDFreezeFrame_0_ErrorCode).IntValue();
  // A freeze frame counts only when its job state is 4 ("found") and it names a nonzero code; then
  // only fields whose PID the car reports as supported are listed.
  if (report.FrameState == 4 && frame != 0) {
    report.FrameCode = Entry(frame, Texts);
    for (const TOBDFreezeFrameField& field : kOBDFreezeFrameFields)
      if (OBDPidSupported(state, field.Pid)) report.Fields.push_back(&field);
  }
  return report;
}

json CodesJson(const std::vector<TCodeEntry>& Codes) {
  json list = json::array();
  for (const TCodeEntry& code : Codes)
    list.push_back({{"code", code.Code}, {"description", code.Description}});
  return list;
}

// State must be the client state the report came from: field values are read from it now, so a
// report printed after a later read would show newer values. freeze_frame stays null without a
// frame code.
json ReportJson(const TCodesReport& R, const TUIStateOBD& State) {
  json frame = nullptr;
  if (R.FrameCode) {
    json fields = json::object();
    for (const TOBDFreezeFrameField* field : R.Fields) {
      const TVariable& variable = State.Var(field->Variable);
      fields[field->Key] = {{"value", variable.DoubleValue()}, {"text", variable.Formatted()}};
    }
    frame = {
        {"code", R.FrameCode->Code}, {"description", R.FrameCode->Description}, {"fields", fields}};
  }
  return {{"port", R.Port},
          {"stored_read", JobKey(R.StoredState)},
          {"pending_read", JobKey(R.PendingState)},
          {"freeze_frame_read", JobKey(R.FrameState)},
          {"protocol_error", R.ProtocolError},
          {"stored", CodesJson(R.Stored)},
          {"pending", CodesJson(R.Pending)},
          {"freeze_frame", frame}};
}

// A failed read (5 or 6) prints one error line instead of any codes kept; an empty list prints
// "none". A description follows its code only when known.
std::string CodeLines(const std::vector<TCodeEntry>& Codes, int State) {
  if (State == 5 || State == 6) return "  " + Tr("error while reading") + "\n";
  if (Codes.empty()) return "  " + Tr("none") + "\n";
  std::string text;
  for (const TCodeEntry& code : Codes)
    text += "  " + code.Code + (code.Description.empty() ? "" : " " + code.Description) + "\n";
  return text;
}

std::string ReportText(const TCodesReport& R, const TUIStateOBD& State) {
  std::string text = Tr("Stored trouble codes:") + "\n" + CodeLines(R.Stored, R.StoredState);
  text += Tr("Pending trouble codes:") + "\n" + CodeLines(R.Pending, R.PendingState);
  if (!R.FrameCode) return text + Tr("Freeze frame:") + " " + Tr("none") + "\n";
  text += Tr("Freeze frame:") + " " + R.FrameCode->Code +
          (R.FrameCode->Description.empty() ? "" : " " + R.FrameCode->Description) + "\n";
  for (const TOBDFreezeFrameField* field : R.Fields) {
    const TVariable& variable = State.Var(field->Variable);
    const std::string unit = variable.VarUnit();
    text += "  " + Tr(field->Label) + ": " + variable.Formatted() +
            (unit.empty() ? "" : " " + unit) + "\n";
  }
  return text;
}

// Reading and clearing need the client connected to the car; trelctl has
// no command that connects it.
std::optional<int> RequireCarConnection(const TOptions& Options, TManager& Manager,
                                        TModuleOBD& Module) {
  // The state is read first so that SystemConnected reflects the client now rather than an earlier
  // fetch. Returns nullopt when the caller may go on, else the exit code Fail gave.
  if (const std::string problem = ReadOBDState(Manager, Module); !problem.empty())
    return Fail(Options, kExitDeviceRefused, "device-error", problem);
  if (!Module.UIStateOBD().SystemConnected())
    return Fail(Options, kExitDeviceRefused, "not-connected",
                Tr("the OBD client is not connected to the car (obd status shows what it does)"));
  return std::nullopt;
}

// The read-all job must finish before the tables are fetched; the first failure's text is
// returned, success gives an empty string.
std::string ReadCodes(TManager& Manager, TModuleOBD& Module) {
  if (std::string problem =
          RunOBDJob(Manager, Module, doACT_OBD_READ_ALL_ERRORS, ouOBD_flg_isReadErrorsFinished);
      !problem.empty())
    return problem;
  return RunDeviceSteps(Manager, Tr("the trouble codes could not be read"),
                        {[&] { return Module.GetAllErrorsTables(); }});
}

// Only the first unexpected word is named, however many were given.
int Extra(const TOptions& Options, const char* Command, const std::vector<std::string>& Words) {
  return Fail(Options, kExitUsage, "usage",
              FormatMessage(Tr("obd %s takes no names (given: %s)"), {Command, Words.front()}));
}

}  // namespace

TOBDCodeTexts LoadOBDCodeTexts(const TOptions& Options) {
  // Falls back from --language to the system's code, and to "en" when that is empty too.
  std::string language =
      Options.Language.empty() ? TCommon::SystemLanguageCode() : Options.Language;
  if (language.empty()) language = "en";
  TOBDCodeTexts texts;
  texts.LoadOBDErrorCodes(TAppFolderRoots::FromSystem().ProgramFilesDir / "Resource", language);
  return texts;
}

std::string ReadOBDState(TManager& Manager, TModuleOBD& Module) {
  return RunDeviceSteps(
      Manager, Tr("the OBD client's state could not be read"),
      {[&] { return Module.GetReadings(); }, [&] { return Module.ReadConfig({snOBDAllows}); }});
}

std::string RunOBDJob(TManager& Manager, TModuleOBD& Module, std::uint8_t Action,
                      TOBDUIVar Finished, std::chrono::milliseconds Limit) {
  if (std::string problem = RunDeviceSteps(Manager, Tr("the OBD client did not take the job"),
                                           {[&] { return Module.DoAction(Action); }});
      !problem.empty())
    return problem;
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (std::chrono::steady_clock::now() < end) {
    // Sleeps before the first check, so even a job that finishes at once costs one pause; a failed
    // read ends the wait with its text.
    std::this_thread::sleep_for(kPollPause);
    if (std::string problem =
            RunDeviceSteps(Manager, Tr("the OBD client's state could not be read"),
                           {[&] { return Module.GetReadings(); }});
        !problem.empty())
      return problem;
    if (Module.UIStateOBD().UIVar(Finished).IntValue() != 0) return {};
  }
  // Reached once the deadline passes without the flag; the loop tests the time before sleeping, so
  // the wait can overrun Limit by about one pause and one read.
  return Tr("the OBD client did not finish the job in time");
}

int RunOBDCodes(const TOptions& Options, const std::vector<std::string>& Words) {
  if (!Words.empty()) return Extra(Options, "codes", Words);
  const TOBDCodeTexts texts = LoadOBDCodeTexts(Options);
  return WithOBDClient(Options, "codes", [&](TManager& manager, TModuleOBD& obd, IUserInterface&) {
    if (const std::optional<int> failed = RequireCarConnection(Options, manager, obd))
      return *failed;
    std::cerr << Tr("Reading the trouble codes...") << "\n";
    if (const std::string problem = ReadCodes(manager, obd); !problem.empty())
      return Fail(Options, kExitDeviceRefused, "device-error", problem);
    // The report is printed even when a table read failed, so what was read shows before the
    // failure below.
    const TCodesReport report = CodesReport(manager, obd, texts);
    if (Options.Json)
      std::cout << ReportJson(report, obd.UIStateOBD()).dump(2, ' ', false, kInvalidUtf8) << "\n";
    else
      std::cout << ReportText(report, obd.UIStateOBD());
    // Only the stored and pending reads decide the exit code; a failed freeze frame read shows in
    // the output alone.
    const bool failed = report.StoredState == 5 || report.StoredState == 6 ||
                        report.PendingState == 5 || report.PendingState == 6;
    if (failed)
      return Fail(Options, kExitDeviceRefused, "read-error",
                  StrFormat("%s [%.02X]", Tr("the car's controller did not give its codes").c_str(),
                            report.ProtocolError & 0xFF));
    return kExitDone;
  });
}

int RunOBDClear(const TOptions& Options, const std::vector<std::string>& Words) {
  if (!Words.empty()) return Extra(Options, "clear", Words);
  const TOBDCodeTexts texts = LoadOBDCodeTexts(Options);
  return WithOBDClient(
      Options, "clear", [&](TManager& manager, TModuleOBD& obd, IUserInterface& ui) {
        if (const std::optional<int> failed = RequireCarConnection(Options, manager, obd))
          return *failed;
        if (const std::string problem = ReadCodes(manager, obd); !problem.empty())
          return Fail(Options, kExitDeviceRefused, "device-error", problem);
        // The codes are reported before clearing, for the question text and because the before
        // JSON reads the state while it still holds them.
        const TCodesReport before = CodesReport(manager, obd, texts);
        std::string lines;
        for (const TCodeEntry& code : before.Stored)
          lines += "  " + code.Code + " -> " + Tr("none") + "\n";
        for (const TCodeEntry& code : before.Pending)
          lines += "  " + code.Code + " (" + Tr("pending") + ") -> " + Tr("none") + "\n";
        // The result starts with cleared false, so a refusal or failure still carries what was
        // found before.
        json result = {{"port", before.Port},
                       {"cleared", false},
                       {"before", ReportJson(before, obd.UIStateOBD())}};
        if (!ConfirmChange(manager, ui, Tr("Clear OBD trouble codes and freeze frame?"), lines))
          return FailWith(
              Options, result, kExitNotConfirmed, "not-confirmed",
              Tr("the trouble codes were not cleared: not confirmed (--yes clears them)"));
        if (const std::string problem =
                RunOBDJob(manager, obd, doACT_OBD_CLEAR_ERRORS, ouOBD_flg_isClearErrorsFinished);
            !problem.empty())
          return FailWith(Options, result, kExitDeviceRefused, "device-error", problem);
        const TUIStateOBD& state = obd.UIStateOBD();
        const int cleared = state.Var(ovOBDstateClearErrors).IntValue();
        const int protocolError = state.Var(ovOBDerrorProtocolCode).IntValue() & 0xFF;
        // Result state 6 gets its own reason asking for ignition on with the engine off; 3 and 4
        // are the only values taken as success, any other fails with the protocol error byte.
        if (cleared == 6)
          return FailWith(Options, result, kExitDeviceRefused, "ignition-only",
                          StrFormat("[%.02X] ", protocolError) +
                              Tr("Error, turn off the engine, turn on ignition and retry!"));
        if (cleared != 3 && cleared != 4)
          return FailWith(
              Options, result, kExitDeviceRefused, "clear-error",
              StrFormat("[%.02X] ", protocolError) + Tr("Error while clearing errors!"));
        // The clear was carried out, so failures from here on report cleared true alongside the
        // read-back problem.
        result["cleared"] = true;
        if (const std::string problem = ReadCodes(manager, obd); !problem.empty())
          return FailWith(Options, result, kExitDeviceRefused, "read-back",
                          FormatMessage(Tr("cleared, but not read back: %s"), {problem}));
        const TCodesReport after = CodesReport(manager, obd, texts);
        result["after"] = ReportJson(after, state);
        // Success needs both lists empty after reading back; the count joins both, e.g. one stored
        // and two pending give 3.
        if (!after.Stored.empty() || !after.Pending.empty())
          return FailWith(
              Options, result, kExitDeviceRefused, "not-taken",
              FormatMessage(Tr("the car still reports %s trouble codes after clearing"),
                            {std::to_string(after.Stored.size() + after.Pending.size())}));
        // Only JSON output carries the before and after reports; text output is one line.
        if (Options.Json)
          std::cout << result.dump(2, ' ', false, kInvalidUtf8) << "\n";
        else
          std::cout << Tr("All errors have been cleared") << "\n";
        return kExitDone;
      });
}

}  // namespace trel::ctl
