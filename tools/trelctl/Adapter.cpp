/*
 * Switches the OBD adapter's own traffic with the gas ECU on or off from the command line.
 * RunAdapter checks the words and port options, connects, and requires an adapter that answers.
 * SwitchInternal then reads the current state, asks for confirmation, sends the allow or block
 * command and reads the state back. The read-back must equal the requested state; otherwise the
 * run exits with kExitDifference and, under --json, prints an object that still holds old, new and
 * read_back.
 */
#include "Adapter.h"

#include <iostream>
#include <mutex>
#include <optional>

#include "Output.h"
#include "app/core/ModuleSet.h"
#include "app/i18n/Translator.h"
#include "devices/adapter/AdapterCommands.h"
#include "devices/adapter/ModuleAdapter.h"

namespace trel::ctl {

namespace {

using json = nlohmann::ordered_json;

// Untranslated keys for the JSON object; StateText gives the translated words for people.
std::string StateKey(bool Allowed) { return Allowed ? "allowed" : "blocked"; }

std::string StateText(bool Allowed) { return Allowed ? Tr("allowed") : Tr("blocked"); }

// The adapter's state answer: whether its traffic is allowed, or nothing
// when it did not answer.
std::optional<bool> ReadInternalState(TManager& Manager, TModuleAdapter& Adapter) {
  // The state request and the reading of the state it left in Adapter both happen under one hold
  // of the manager's section.
  const std::lock_guard lock(Manager.AtomicSection());
  if (!Adapter.DoAction(doACT_ADAPTER_GET_STATE)) return std::nullopt;
  return Adapter.InternalCommunicationAllowed();
}

int SwitchInternal(const TOptions& Options, TManager& Manager, TModuleAdapter& Adapter,
                   IUserInterface& UI, bool Allow) {
  const std::optional<bool> before = ReadInternalState(Manager, Adapter);
  if (!before)
    return Fail(Options, kExitDeviceRefused, "device-error",
                Tr("the adapter did not report the state of its traffic"));
  const std::string line = "  " + Tr("internal communication with the gas ECU") + ": " +
                           StateText(*before) + " -> " + StateText(Allow) + "\n";
  if (!ConfirmChange(Manager, UI, Tr("Change the adapter's traffic with the gas ECU?"), line))
    return Fail(Options, kExitNotConfirmed, "not-confirmed",
                Tr("nothing was changed: not confirmed (--yes changes it)"));
  bool done = false;
  {
    const std::lock_guard lock(Manager.AtomicSection());
    // Only the switch command is taken under this lock; the read-back below takes the lock again
    // on its own.
    done = Allow ? Adapter.AllowInternalCommunication() : Adapter.BlockInternalCommunication();
  }
  if (!done)
    return Fail(Options, kExitDeviceRefused, "device-refused",
                Tr("the adapter did not confirm the change"));
  const std::optional<bool> after = ReadInternalState(Manager, Adapter);
  json object = {{"port", Manager.Port().ComDevice()},
                 {"internal",
                  {{"old", StateKey(*before)},
                   {"new", StateKey(Allow)},
                   {"read_back", after ? json(StateKey(*after)) : json()}}}};
  // Also fails when the adapter confirmed the change but then reports another state, e.g. Allow
  // true and after false.
  if (!after || *after != Allow)
    return FailWith(Options, object, kExitDifference, "read-back",
                    Tr("the adapter reports another state than the one it confirmed"));
  if (Options.Json)
    std::cout << object.dump(2, ' ', false, kInvalidUtf8) << "\n";
  else
    std::cout << Tr("internal communication with the gas ECU") << ": " << StateText(Allow) << "\n";
  return kExitDone;
}

}  // namespace

int RunAdapter(const TOptions& Options) {
  const std::vector<std::string>& words = Options.AdapterWords;
  if (words.size() != 2 || words[0] != "internal" || (words[1] != "allow" && words[1] != "block"))
    return Fail(Options, kExitUsage, "usage", Tr("adapter needs internal allow|block"));
  // True when neither or both of --port and --search were given: an empty port with no search
  // makes both sides true, and a port with --search makes both sides false.
  if (Options.Port.empty() == !Options.Search)
    return Fail(Options, kExitUsage, "usage", Tr("adapter needs either --port PATH or --search"));
  TPolicyUserInterface ui(Policy(Options));
  TManager manager;
  TModuleSet modules(manager);
  if (Options.AdapterOnly) modules.SetAdapterStandalone(true);
  if (const std::optional<int> failed = Connect(Options, manager, ui)) return *failed;
  TModuleAdapter& adapter = modules.ModuleAdapter();
  if (!adapter.ModuleCompatible())
    return Fail(Options, kExitNoDevice, "no-adapter",
                FormatMessage(Tr("no OBD adapter answered on %s"), {manager.Port().ComDevice()}));
  return SwitchInternal(Options, manager, adapter, ui, words[1] == "allow");
}

}  // namespace trel::ctl
