/*
 * Turns text control lines into words and dispatches them by the first word through a static table
 * of handlers. The handlers inspect or change what a TControlTarget holds: the simulated gas ECU
 * and its bootloader, an optional adapter, the OBD client, the analog unit, the fault list and the
 * request log. Every reply is either any output followed by a line "OK", or one line "ERR reason".
 * Handlers check word counts and numbers before they call into the target, and those that edit
 * diagnostics raise RealErrorsStateChanged afterwards. Bootloader commands serve both the ECU and
 * the adapter by taking the index of their own name in the word list.
 */
#include "core/Control.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <sstream>

namespace trel::sim {

namespace {

using TArgs = std::vector<std::string>;

std::vector<std::string> Split(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  // Splits on any run of whitespace, so repeated spaces make no empty words.
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// In base 10 a leading 0x switches to hex, so "0x1F" gives 31. An explicit base 16 does not strip
// it, so "get 06" works where "get 0x06" fails.
bool Number(const std::string& text, uint32_t& value, int base = 10) {
  std::string_view t = text;
  if (base == 10 && t.starts_with("0x")) {
    t.remove_prefix(2);
    base = 16;
  }
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, base);
  // The whole text must parse: "" or a bare "0x" fails, "12a" fails, and from_chars rejects a sign
  // and values above uint32_t's range.
  return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

std::string Ok(const std::string& out = "") { return out + "OK\n"; }
std::string Err(const std::string& why) { return "ERR " + why + "\n"; }

// Usage is the help line; Run receives the whole word list, with the command name at index 0.
struct TCommand {
  std::string_view Usage;
  std::function<std::string(TControlTarget&, const TArgs&)> Run;
};

std::string Status(TControlTarget& t, const TArgs&) {
  char line[160];
  std::snprintf(line, sizeof line, "mode %s release %c baud %u requests %zu engine %.1fs\n",
                t.Ecu.Mode() == TMode::Application ? "app" : "boot", t.Ecu.Release(), t.Baud,
                t.Log.size(), t.Ecu.Engine().Clock());
  return Ok(line);
}

std::string Mode(TControlTarget& t, const TArgs& a) {
  if (a.size() != 2 || (a[1] != "app" && a[1] != "boot")) return Err("usage: mode app|boot");
  // Entering the bootloader sets its emergency bits to active and user (0x41). Returning clears
  // them before the mode switch, so "boot" then reports 0x00.
  if (a[1] == "boot") {
    t.Ecu.SetMode(TMode::Bootloader);
    t.Ecu.Bootloader().EnterFromApplication();
  } else {
    t.Ecu.Bootloader().SetBitOptions(0);
    t.Ecu.SetMode(TMode::Application);
  }
  return Ok();
}

std::string Reading(TControlTarget& t, const TArgs& a) {
  uint32_t raw = 0;
  // RAW is decimal or 0x hex; PinReading refuses names it does not know.
  if (a.size() != 3 || !Number(a[2], raw)) return Err("usage: reading NAME RAW");
  if (!t.Ecu.PinReading(a[1], raw)) return Err("unknown reading " + a[1]);
  return Ok();
}

std::string Release(TControlTarget& t, const TArgs& a) {
  if (a.size() != 2) return Err("usage: release NAME|all");
  t.Ecu.ReleaseReading(a[1]);
  return Ok();
}

std::string Readings(TControlTarget& t, const TArgs&) {
  const auto& block = t.Ecu.Readings();
  std::string out;
  for (const auto& f : ReadingsFields()) {
    uint32_t v = 0;
    // Each field is read big-endian from the readings block, so the bytes 0x01 0xF4 print as 500.
    // There is no bound check here; it depends on the field table fitting the block.
    for (int i = 0; i < f.Length; ++i) v = v << 8 | block[f.Offset + i];
    out += std::string(f.Name) + "=" + std::to_string(v) + "\n";
  }
  return Ok(out);
}

std::string Store(TControlTarget& t, const TArgs& a) {
  uint32_t code = 0, block = 0, offset = 0;
  // The code is always hex ("06", not "0x06"), while block and offset are decimal or 0x hex.
  if (a.size() < 5 || !Number(a[1], code, 16) || !Number(a[2], block) || !Number(a[3], offset))
    return Err("usage: store CC BLOCK OFFSET HEXBYTES");
  std::string hex;
  // The hex may be spread over several words, which are joined first, so "01 02" and "0102" give
  // the same two bytes.
  for (size_t i = 4; i < a.size(); ++i) hex += a[i];
  std::vector<uint8_t> bytes;
  if (!FromHex(hex, bytes) || bytes.empty()) return Err("bad hex bytes");
  // The ranges are checked before the narrowing casts, so code 0x100 fails rather than wrapping to
  // 0; Poke then decides whether the bytes fit the block.
  if (code > 0xFF || block > 0xFF || offset > 0xFFFF ||
      !t.Ecu.Poke(uint8_t(code), uint8_t(block), uint16_t(offset), bytes))
    return Err("no such store range");
  return Ok();
}

std::string Get(TControlTarget& t, const TArgs& a) {
  uint32_t code = 0, block = 0;
  if (a.size() < 2 || !Number(a[1], code, 16) || (a.size() > 2 && !Number(a[2], block)))
    return Err("usage: get CC [BLOCK]");
  if (code > 0xFF || block > 0xFF || !t.Ecu.Store().Has(uint8_t(code), uint8_t(block)))
    return Err("no such block");
  // For code 06, Readings() runs before the block is read, the same order Dump uses for the whole
  // store.
  if (code == 0x06) t.Ecu.Readings();
  return Ok(ToHex(t.Ecu.Store().Block(uint8_t(code), uint8_t(block))) + "\n");
}

std::string Dump(TControlTarget& t, const TArgs&) {
  t.Ecu.Readings();
  return Ok(t.Ecu.Store().Dump());
}

std::string Flag(TControlTarget& t, const TArgs& a) {
  if (a.size() != 2 || !t.Ecu.RaiseFlag(a[1])) return Err("usage: flag NAME (a change flag)");
  return Ok();
}

std::string Fault(TControlTarget& t, const TArgs& a) {
  if (a.size() != 2) return Err("usage: fault KIND[=ARG][:RATE][@CC[#N]],...");
  std::string error;
  if (!t.Faults.Add(a[1], error)) return Err(error);
  return Ok();
}

std::string Faults(TControlTarget& t, const TArgs& a) {
  if (a.size() == 2 && a[1] == "clear") {
    t.Faults.Clear();
    return Ok();
  }
  return Ok(t.Faults.Describe());
}

std::string Log(TControlTarget& t, const TArgs& a) {
  if (a.size() == 2 && a[1] == "clear") {
    t.Log.clear();
    return Ok();
  }
  // Without N every entry is shown.
  uint32_t last = static_cast<uint32_t>(t.Log.size());
  if (a.size() == 2 && !Number(a[1], last)) return Err("usage: log [N|clear]");
  std::string out;
  // A larger N is clamped, so "log 1000" on a three-entry log prints all three, and "log 0" prints
  // none.
  const size_t skip = t.Log.size() - std::min<size_t>(last, t.Log.size());
  for (size_t i = skip; i < t.Log.size(); ++i) out += FormatLogEntry(t.Log[i]) + "\n";
  return Ok(out);
}

std::string Engine(TControlTarget& t, const TArgs& a) {
  TEngine& e = t.Ecu.Engine();
  const std::string what = a.size() > 1 ? a[1] : "";
  // seconds stays 4 when rev is given without SECONDS.
  uint32_t rpm = 0, seconds = 4;
  if (what == "on")
    e.IgnitionOn();
  else if (what == "off")
    e.IgnitionOff();
  else if (what == "petrol")
    e.RequestPetrol();
  else if (what == "gas")
    e.RequestGas(true);
  else if (what == "demo" && a.size() == 3)
    e.SetDemoRevs(a[2] == "on");
  else if (what == "rev" && a.size() >= 3 && Number(a[2], rpm) &&
           (a.size() == 3 || Number(a[3], seconds)))
    e.Rev(rpm, seconds);
  else
    return Err("usage: engine on|off|petrol|gas|demo on|off|rev RPM [SECONDS]");
  return Ok();
}

std::string Advance(TControlTarget& t, const TArgs& a) {
  if (a.size() != 2) return Err("usage: advance SECONDS");
  char* end = nullptr;
  const double seconds = std::strtod(a[1].c_str(), &end);
  // The whole word must be a number, so "12abc" fails; strtod also takes forms such as 0.5 or 1e3,
  // and the cap is one day.
  if (*end || seconds < 0 || seconds > 86400) return Err("bad number of seconds");
  t.Ecu.Advance(seconds);
  return Ok();
}

std::string Baud(TControlTarget& t, const TArgs& a) {
  uint32_t baud = 0;
  if (a.size() != 2 || !Number(a[1], baud)) return Err("usage: baud N (0: no pacing)");
  // 0 turns pacing off, as the usage line says.
  t.Baud = baud;
  return Ok();
}

// ---------------------------------------------------------------- diagnostics

constexpr std::string_view ErrorUsage =
    "usage: error N [count C] [hours H] [overflow] [present|absent] [action A] | error clear N|all";

std::string Error(TControlTarget& t, const TArgs& a) {
  TDiagnostics diagnostics = t.Ecu.Diagnostics();
  uint32_t number = 0;
  if (a.size() == 3 && a[1] == "clear") {
    if (a[2] == "all") {
      diagnostics.ClearAll();
    } else {
      if (!Number(a[2], number)) return Err(std::string(ErrorUsage));
      // Numbers above Errors become 0, outside the 1.. range the help names, so a huge value
      // cannot wrap into an int; CheckError's answer then decides.
      const int error = number > TDiagnostics::Errors ? 0 : static_cast<int>(number);
      if (auto why = diagnostics.CheckError(error); !why.empty()) return Err(why);
      diagnostics.ClearError(error);
    }
    // The flag is raised after any clearing, so the change shows up among the readings' change
    // flags.
    t.Ecu.RaiseFlag("RealErrorsStateChanged");
    return Ok();
  }
  if (a.size() < 2 || !Number(a[1], number)) return Err(std::string(ErrorUsage));
  const int error = number > TDiagnostics::Errors ? 0 : static_cast<int>(number);
  if (auto why = diagnostics.CheckError(error); !why.empty()) return Err(why);

  TDiagnostics::TErrorChange change;
  // Option words come in any order; count, hours and action each take the next word as their
  // number.
  for (size_t i = 2; i < a.size(); ++i) {
    const std::string& word = a[i];
    if (word == "overflow") {
      change.Overflow = true;
    } else if (word == "present" || word == "absent") {
      change.Present = word == "present";
    } else if (word == "count" || word == "hours" || word == "action") {
      // Limits per option: count 0..15, hours 0..255, action 0..3, so "count 16" is refused.
      const uint32_t max = word == "count" ? 15 : word == "hours" ? 255 : 3;
      uint32_t value = 0;
      if (i + 1 >= a.size() || !Number(a[i + 1], value) || value > max)
        return Err(word + " takes a number 0.." + std::to_string(max));
      // into refers to whichever member of change the option names, so one assignment serves all
      // three.
      auto& into = word == "count" ? change.Count : word == "hours" ? change.Hours : change.Action;
      into = static_cast<uint8_t>(value);
      // Skips the number just consumed, so it is not taken for the next option word.
      ++i;
    } else {
      return Err(std::string(ErrorUsage));
    }
  }
  // A bare "error N" marks the error present and gives it a count of 1 only when its count is 0;
  // an existing count is kept.
  if (a.size() == 2) {  // just "error N": it is there now, and has occurred
    change.Present = true;
    if (diagnostics.Count(error) == 0) change.Count = 1;
  }
  diagnostics.ChangeError(error, change);
  t.Ecu.RaiseFlag("RealErrorsStateChanged");
  return Ok();
}

// A raw value for a field of LENGTH bytes; negative numbers are stored in
// two's complement.
bool RawValue(const std::string& text, uint8_t length, uint32_t& raw) {
  // span is 2^(8*length): length 1 gives 256, accepting -128..255, with -1 stored as 255.
  const long long span = 1LL << (8 * length);
  char* end = nullptr;
  errno = 0;
  // Base 0 means strtoll accepts 0x hex and also reads a leading 0 as octal, so "010" gives 8.
  const long long value = std::strtoll(text.c_str(), &end, 0);
  // errno catches values beyond long long and *end catches trailing text, on top of the range for
  // the field's size.
  if (text.empty() || *end || errno || value < -span / 2 || value >= span) return false;
  raw = static_cast<uint32_t>(value < 0 ? value + span : value);
  return true;
}

std::string Freeze(TControlTarget& t, const TArgs& a) {
  constexpr std::string_view usage = "usage: freeze SLOT ERROR [NAME=VALUE...] | freeze SLOT clear";
  TDiagnostics diagnostics = t.Ecu.Diagnostics();
  uint32_t slot = 0, error = 0;
  if (a.size() < 3 || !Number(a[1], slot)) return Err(std::string(usage));
  // Slot is checked first, so "freeze 9 clear" gives the slot message rather than a usage error.
  if (slot >= FreezeFrames)
    return Err("freeze-frame slots are 0.." + std::to_string(FreezeFrames - 1));
  if (a.size() == 3 && a[2] == "clear") {
    diagnostics.ClearFreezeFrame(static_cast<int>(slot));
    t.Ecu.RaiseFlag("RealErrorsStateChanged");
    return Ok();
  }
  if (!Number(a[2], error) || error > 0xFF) return Err("error codes are 0..255");
  std::map<std::string, uint32_t, std::less<>> overrides;
  for (size_t i = 3; i < a.size(); ++i) {
    const auto equals = a[i].find('=');
    if (equals == std::string::npos) return Err(std::string(usage));
    const std::string name = a[i].substr(0, equals);
    // The dereference below depends on CheckFreezeField returning an empty string only for names
    // FindFreezeField knows.
    if (auto why = diagnostics.CheckFreezeField(name); !why.empty()) return Err(why);
    const TFreezeField& field = *FindFreezeField(name);
    uint32_t raw = 0;
    if (!RawValue(a[i].substr(equals + 1), field.Length, raw))
      return Err(name + " takes a raw value of " + std::to_string(field.Length) + " byte" +
                 (field.Length > 1 ? "s" : ""));
    // A repeated NAME keeps its last value.
    overrides[name] = raw;
  }
  // The frame is built from the current readings, and the overrides replace their fields' raw
  // bytes.
  diagnostics.FillFreezeFrame(static_cast<int>(slot), static_cast<uint8_t>(error), t.Ecu.Readings(),
                              overrides);
  t.Ecu.RaiseFlag("RealErrorsStateChanged");
  return Ok();
}

std::string InjTest(TControlTarget& t, const TArgs& a) {
  constexpr std::string_view usage = "usage: injtest C1,C2,...|auto|duration SECONDS";
  if (a.size() == 2 && a[1] == "auto") {
    // An empty list selects automatic cycle counts.
    t.Ecu.SetGasInjTestCycles({});
    return Ok();
  }
  if (a.size() == 3 && a[1] == "duration") {
    char* end = nullptr;
    const double seconds = std::strtod(a[2].c_str(), &end);
    // !(seconds > 0) rejects zero and also any value that compares false, such as a not-a-number.
    if (*end || !(seconds > 0) || seconds > 3600) return Err("bad number of seconds");
    t.Ecu.SetGasInjTestSeconds(seconds);
    return Ok();
  }
  if (a.size() != 2) return Err(std::string(usage));
  std::vector<uint16_t> cycles;
  std::istringstream list(a[1]);
  // Splitting on commas yields an empty item for ",1" or "1,,2", which Number rejects. A trailing
  // comma yields no empty item, so it is caught separately below.
  for (std::string item; std::getline(list, item, ',');) {
    uint32_t value = 0;
    if (!Number(item, value) || value > 0xFFFF) return Err("cycle counts are 0..65535");
    cycles.push_back(static_cast<uint16_t>(value));
  }
  // At most eight counts, one per cylinder starting with cylinder 1.
  if (cycles.empty() || cycles.size() > 8 || a[1].back() == ',')
    return Err("one to eight cycle counts, cylinder 1 first");
  t.Ecu.SetGasInjTestCycles(std::move(cycles));
  return Ok();
}

std::string Outputs(TControlTarget& t, const TArgs& a) {
  if (a.size() != 1) return Err("usage: outputs");
  const auto& readings = t.Ecu.Readings();
  // Only the first byte of each field is shown; the names used below must exist in ReadingsFields,
  // since the result of FindField is dereferenced.
  auto reading = [&](std::string_view name) -> unsigned {
    return readings[FindField(ReadingsFields(), name)->Offset];
  };
  char text[160];
  std::snprintf(text, sizeof text,
                "valve %u\nemulators 0x%02X\ntransistor 0x%02X\nrelay 0x%02X\ninjtest %s\n",
                reading("RealValvePin"), reading("RealEmulatorsOnOffMask"),
                reading("RealTransistorEmulatorOnOffMask"), unsigned{t.Ecu.RelayMask()},
                t.Ecu.GasInjTestRunning() ? "running" : "idle");
  return Ok(text);
}

std::string AutoSetup(TControlTarget& t, const TArgs& a) {
  constexpr std::string_view usage =
      "usage: autosetup [fail setup 2|fail calibration 2..6|ok|speed FACTOR|car CYLINDERS "
      "INJECTION]";
  TProcedures& p = t.Ecu.Procedures();
  uint32_t value = 0, injection = 0;
  // With no arguments it only describes the procedures.
  if (a.size() == 1) return Ok(p.Describe() + "\n");
  if (a.size() == 2 && a[1] == "ok") {
    // "ok" removes both pending failures at once.
    p.FailSetup(std::nullopt);
    p.FailCalibration(std::nullopt);
    return Ok();
  }
  if (a.size() == 4 && a[1] == "fail" && a[2] == "setup") {
    // Auto-setup accepts only status::Error as its failure status; calibration accepts the range
    // from status::Error to status::InvalidVacuum.
    if (!Number(a[3], value) || value != status::Error)
      return Err("auto-setup fails with status 2");
    p.FailSetup(static_cast<uint8_t>(value));
    return Ok();
  }
  if (a.size() == 4 && a[1] == "fail" && a[2] == "calibration") {
    if (!Number(a[3], value) || value < status::Error || value > status::InvalidVacuum)
      return Err("auto-calibration fails with a status 2..6");
    p.FailCalibration(static_cast<uint8_t>(value));
    return Ok();
  }
  if (a.size() == 3 && a[1] == "speed") {
    char* end = nullptr;
    const double factor = std::strtod(a[2].c_str(), &end);
    if (*end || !(factor > 0) || factor > 1000)
      return Err("speed takes a factor above 0, up to 1000");
    p.SetSpeed(factor);
    return Ok();
  }
  if (a.size() == 4 && a[1] == "car") {
    // Cylinders 1..8 and injection type 1..4 are checked before both are narrowed to bytes.
    if (!Number(a[2], value) || value < 1 || value > 8 || !Number(a[3], injection) ||
        injection < 1 || injection > 4)
      return Err("car CYLINDERS (1..8) INJECTION (1..4)");
    p.SetCar({static_cast<uint8_t>(value), static_cast<uint8_t>(injection)});
    return Ok();
  }
  return Err(std::string(usage));
}

// ---------------------------------------------------------------- bootloader

// The bootloader commands serve the gas ECU's bootloader and, after
// "adapter", the adapter's; first is the index of their own name in a.
std::string BootStatus(TBootloader& boot, TMode mode, const TArgs& a, size_t first) {
  uint32_t ms = 0;
  // first is 0 for "boot" and 1 for "adapter boot", so the option words follow the command's own
  // name in both cases.
  if (a.size() == first + 3 && a[first + 1] == "erasetime") {
    if (!Number(a[first + 2], ms) || ms > 60000) return Err("erase time is 0..60000 ms");
    boot.SetEraseMs(ms);
    return Ok();
  }
  // The status line is given only when no words follow the name.
  if (a.size() != first + 1) return Err("usage: boot [erasetime MS]");
  const TFlashArea& flash = boot.Flash();
  char line[200];
  std::snprintf(line, sizeof line,
                "mode %s emergency 0x%02X erased %d blocks %zu bytes %zu erasetime %u "
                "rejections %u firsttime %d\n",
                mode == TMode::Application ? "app" : "boot", unsigned{boot.BitOptions()},
                flash.Erased() ? 1 : 0, flash.Blocks(), flash.Data().size(), boot.EraseMs(),
                boot.PendingRejections(), boot.FirstTimeFlag() ? 1 : 0);
  return Ok(line);
}

std::string BootRejectOn(TBootloader& boot, const TArgs& a, size_t first) {
  uint32_t count = 0, error4 = TBootloader::BlockWriteFailed, error5 = 0;
  // n counts words from the command's name: 2 means just N, 3 adds A4, 4 adds A5. Otherwise A4 is
  // BlockWriteFailed (3) and A5 is 0.
  const size_t n = a.size() - first;
  if (n < 2 || n > 4 || !Number(a[first + 1], count) || (n > 2 && !Number(a[first + 2], error4)) ||
      (n > 3 && !Number(a[first + 3], error5)))
    return Err("usage: bootreject N [A4 [A5]]");
  // A first error byte of 0 would be an accepted block.
  if (error4 == 0 || error4 > 0xFF || error5 > 0xFF) return Err("A4 is 1..255, A5 0..255");
  boot.RejectBlocks(count, uint8_t(error4), uint8_t(error5));
  return Ok();
}

std::string FlashDumpOf(const TBootloader& boot, const TArgs& a, size_t first) {
  if (a.size() != first + 2) return Err("usage: flashdump PATH");
  const std::string& path = a[first + 1];
  const auto& data = boot.Flash().Data();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return Err("cannot write " + path);
  // The write counts only if every byte went out. The result of fclose is checked too, since
  // buffered data is written then. An empty flash still creates an empty file.
  const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  if (std::fclose(file) != 0 || !written) return Err("cannot write " + path);
  return Ok();
}

std::string Boot(TControlTarget& t, const TArgs& a) {
  return BootStatus(t.Ecu.Bootloader(), t.Ecu.Mode(), a, 0);
}

std::string BootReject(TControlTarget& t, const TArgs& a) {
  return BootRejectOn(t.Ecu.Bootloader(), a, 0);
}

std::string FlashDump(TControlTarget& t, const TArgs& a) {
  return FlashDumpOf(t.Ecu.Bootloader(), a, 0);
}

// ---------------------------------------------------------------- adapter

constexpr std::string_view AdapterUsage =
    "usage: adapter [internal allow|block|every N] [mode app|boot] [canerrors N] "
    "[identity OFFSET HEX] [boot ...|bootreject ...|flashdump PATH]";

std::string AdapterStatus(TControlTarget& t) {
  // Without an adapter, the v1 setting is still reported.
  if (!t.Adapter) return Ok("present 0 v1 " + std::to_string(t.AdapterV1 ? 1 : 0) + "\n");
  const TAdapter& a = *t.Adapter;
  char line[200];
  std::snprintf(line, sizeof line,
                "present 1 release %c internal %s mode %s helper1 0x%02X helper2 0x%02X "
                "traffic %u v1 %d\n",
                a.Release(), a.InternalCommAllowed() ? "allowed" : "blocked",
                a.Mode() == TMode::Application ? "app" : "boot", unsigned{a.Helper1()},
                unsigned{a.Helper2()}, a.TrafficInterval(), t.AdapterV1 ? 1 : 0);
  return Ok(line);
}

std::string AdapterInternal(TAdapter& adapter, const TArgs& a) {
  uint32_t every = 0;
  if (a.size() == 3 && (a[2] == "allow" || a[2] == "block")) {
    adapter.SetInternalComm(a[2] == "allow");
    return Ok();
  }
  // every takes 0..1000, where 0 turns the adapter's own traffic off.
  if (a.size() == 4 && a[2] == "every" && Number(a[3], every) && every <= 1000) {
    adapter.SetTrafficInterval(every);
    return Ok();
  }
  return Err("usage: adapter internal allow|block|every N (0..1000, 0: never)");
}

std::string AdapterMode(TAdapter& adapter, const TArgs& a) {
  if (a.size() != 3 || (a[2] != "app" && a[2] != "boot"))
    return Err("usage: adapter mode app|boot");
  if (a[2] == "boot") {
    adapter.SetMode(TMode::Bootloader);
    adapter.Bootloader().EnterFromApplication();
  } else {
    adapter.Bootloader().SetBitOptions(0);
    adapter.SetMode(TMode::Application);
  }
  return Ok();
}

std::string AdapterIdentity(TAdapter& adapter, const TArgs& a) {
  uint32_t offset = 0;
  std::string hex;
  for (size_t i = 3; i < a.size(); ++i) hex += a[i];
  std::vector<uint8_t> bytes;
  if (a.size() < 4 || !Number(a[2], offset) || !FromHex(hex, bytes) || bytes.empty())
    return Err("usage: adapter identity OFFSET HEXBYTES");
  auto& identity = adapter.Identity();
  // The check avoids adding offset to the size: offset 10 with 4 bytes on a 12-byte block fails
  // because 4 > 12 - 10.
  if (offset > identity.size() || bytes.size() > identity.size() - offset)
    return Err("the identity block has " + std::to_string(identity.size()) + " bytes");
  std::copy(bytes.begin(), bytes.end(), identity.begin() + offset);
  return Ok();
}

std::string Adapter(TControlTarget& t, const TArgs& a) {
  if (a.size() == 1) return AdapterStatus(t);
  // Every subcommand below needs an adapter; only the bare status works without one.
  if (!t.Adapter) return Err("no adapter on the line (trelsim --devices ...,adapter)");
  TAdapter& adapter = *t.Adapter;
  const std::string& what = a[1];
  uint32_t count = 0;
  if (what == "internal") return AdapterInternal(adapter, a);
  if (what == "mode") return AdapterMode(adapter, a);
  if (what == "identity") return AdapterIdentity(adapter, a);
  if (what == "canerrors") {
    if (a.size() != 3 || !Number(a[2], count) || count > 0xFF)
      return Err("usage: adapter canerrors N (0..255)");
    adapter.SetTestModeCanErrors(static_cast<uint8_t>(count));
    return Ok();
  }
  // first is 1 because a[0] is "adapter", so the shared bootloader commands read their options one
  // word later.
  if (what == "boot") return BootStatus(adapter.Bootloader(), adapter.Mode(), a, 1);
  if (what == "bootreject") return BootRejectOn(adapter.Bootloader(), a, 1);
  if (what == "flashdump") return FlashDumpOf(adapter.Bootloader(), a, 1);
  return Err(std::string(AdapterUsage));
}

// ---------------------------------------------------------------- obd

// The OBD client on the line: the adapter's, else the gas ECU's own.
TObdClient* ObdClientOf(TControlTarget& t) {
  // When an adapter is present, its client is used even if the ECU has its own.
  if (t.Adapter) return &t.Adapter->Obd();
  return t.Ecu.Obd();
}

constexpr std::string_view ObdUsage =
    "usage: obd [fail|ok|protocol N|codes CODE...|codes none|pending CODE...|pending none|"
    "freeze CODE|freeze none|joberror none|error|protocol HEX|clearrunning refuse|allow] "
    "(N 1..7, CODE like P0171 or U0073, HEX 00..FF)";

// One or two hex digits, with or without 0x: the car's negative answer code.
std::optional<uint8_t> HexByte(std::string_view text) {
  // "0x" alone becomes empty and fails, as does anything longer than two digits: "1F" gives 31,
  // "123" is refused.
  if (text.starts_with("0x")) text.remove_prefix(2);
  uint32_t value = 0;
  if (text.empty() || text.size() > 2 || !Number(std::string(text), value, 16)) return std::nullopt;
  return static_cast<uint8_t>(value);
}

// The car's code lists: "none" or codes, each at most once.
std::string ObdCodes(TObdClient& client, const TArgs& a) {
  // subspan(2) skips "obd" and the list's name, so ParseCodes sees only the code words.
  const auto codes = TObdCar::ParseCodes(std::span(a).subspan(2));
  if (!codes) return Err(std::string(ObdUsage));
  if (a[1] == "codes")
    client.Codes().SetStored(*codes);
  else
    client.Codes().SetPending(*codes);
  return Ok();
}

std::string ObdFreeze(TObdClient& client, const TArgs& a) {
  if (a.size() != 3) return Err(std::string(ObdUsage));
  // "none" is stored as code 0.
  const auto code = a[2] == "none" ? std::optional<uint16_t>(0) : TObdCar::ParseCode(a[2]);
  if (!code) return Err(std::string(ObdUsage));
  client.Codes().SetFreezeCode(*code);
  return Ok();
}

std::string ObdJobError(TObdClient& client, const TArgs& a) {
  using TJobError = TObdCar::TJobError;
  if (a.size() == 3 && (a[2] == "none" || a[2] == "error")) {
    client.Codes().SetJobError(a[2] == "none" ? TJobError::None : TJobError::Error);
    return Ok();
  }
  // The protocol form needs exactly four words, "joberror protocol HEX"; anything else leaves code
  // empty and gives the usage error.
  const auto code = a.size() == 4 && a[2] == "protocol" ? HexByte(a[3]) : std::nullopt;
  if (!code) return Err(std::string(ObdUsage));
  client.Codes().SetJobError(TJobError::Protocol, *code);
  return Ok();
}

std::string Obd(TControlTarget& t, const TArgs& a) {
  TObdClient* client = ObdClientOf(t);
  if (!client) return Err("no OBD client on the line (trelsim --devices ...,adapter or --ecu-obd)");
  if (a.size() == 1) return Ok(client->Status() + "\n");
  uint32_t protocol = 0;
  if (a.size() == 2 && (a[1] == "fail" || a[1] == "ok")) {
    client->SetFailure(a[1] == "fail");
    return Ok();
  }
  // If the protocol number is bad or SetCarProtocol refuses it, control falls through; no later
  // branch matches "protocol", so the usage error is returned.
  if (a.size() == 3 && a[1] == "protocol" && Number(a[2], protocol) &&
      protocol <= TObdClient::LastProtocol &&
      client->SetCarProtocol(static_cast<uint8_t>(protocol)))
    return Ok();
  // a[1] is safe here because a bare "obd" was answered above.
  if (a[1] == "codes" || a[1] == "pending") return ObdCodes(*client, a);
  if (a[1] == "freeze") return ObdFreeze(*client, a);
  if (a[1] == "joberror") return ObdJobError(*client, a);
  if (a.size() == 3 && a[1] == "clearrunning" && (a[2] == "refuse" || a[2] == "allow")) {
    client->Codes().SetRefuseClearWhileRunning(a[2] == "refuse");
    return Ok();
  }
  return Err(std::string(ObdUsage));
}

// ---------------------------------------------------------------- aio

// The analog in/out unit the program uses: the gas ECU's when it carries
// one, else the adapter's.
TAioUnit* AioUnitOf(TControlTarget& t) {
  // The ECU's unit wins; the adapter's is used only when the ECU has none.
  if (TAioUnit* unit = t.Ecu.Aio()) return unit;
  return t.Adapter ? t.Adapter->Aio() : nullptr;
}

constexpr std::string_view AioUsage = "usage: aio [input N VOLTS|input N free] (N 1..4)";

std::string AioInput(TAioUnit& unit, const TArgs& a) {
  uint32_t input = 0;
  // Inputs are numbered from 1 up to TAioUnit::Inputs.
  if (a.size() != 4 || !Number(a[2], input) || input < 1 || input > TAioUnit::Inputs)
    return Err(std::string(AioUsage));
  if (a[3] == "free") {
    unit.FreeInput(static_cast<int>(input));
    return Ok();
  }
  char* end = nullptr;
  const double volts = std::strtod(a[3].c_str(), &end);
  // A word that is not entirely a number and a voltage HoldInput refuses both get the same
  // message.
  if (*end || !unit.HoldInput(static_cast<int>(input), volts))
    return Err("VOLTS is a number from -5 to 10");
  return Ok();
}

std::string Aio(TControlTarget& t, const TArgs& a) {
  TAioUnit* unit = AioUnitOf(t);
  if (!unit) return Err("no analog in/out unit on the line (trelsim --ecu-aio or --adapter-aio)");
  if (a.size() == 1) return Ok(unit->Status() + "\n");
  if (a[1] == "input") return AioInput(*unit, a);
  return Err(std::string(AioUsage));
}

// ---------------------------------------------------------------- table

const std::map<std::string, TCommand, std::less<>>& Table() {
  // std::less<> lets find take other string types without building a std::string. The map is
  // ordered by name, so help lists commands alphabetically, not in the order written here.
  static const std::map<std::string, TCommand, std::less<>> table = {
      {"status", {"status: mode, release, wire rate, requests logged", Status}},
      {"adapter",
       {"adapter [internal allow|block|every N|mode app|boot|canerrors N|identity OFFSET HEX|"
        "boot ...|bootreject ...|flashdump PATH]: the OBD adapter's state (present, release, "
        "internal communication, mode), its own traffic with the gas ECU, test mode, identity "
        "and bootloader",
        Adapter}},
      {"aio",
       {"aio [input N VOLTS|input N free]: the analog in/out unit's input modes, input and "
        "output voltages, emulation types, pins and held inputs; hold input N (1..4) at a "
        "voltage (-5..10) or let it follow the engine again",
        Aio}},
      {"mode", {"mode app|boot: run the application or the bootloader", Mode}},
      {"obd",
       {"obd [fail|ok|protocol N|codes CODE...|codes none|pending CODE...|pending none|"
        "freeze CODE|freeze none|joberror none|error|protocol HEX|clearrunning refuse|allow]: "
        "the OBD client's phase, protocol, error count, the car's code counts and the "
        "automatic clearing's state, flags and counters; the car's controller stops or starts "
        "answering, the protocol it speaks (1..7), its stored and pending codes (P0171, U0073; "
        "new stored codes bring the freeze frame of the first), the code of its freeze frame, "
        "the next reads and clears failing (protocol: with the car's negative answer code, "
        "hex), and whether it refuses to clear while the engine runs",
        Obd}},
      {"reading", {"reading NAME RAW: hold a reading at a raw value", Reading}},
      {"release", {"release NAME|all: let held readings follow the engine again", Release}},
      {"readings", {"readings: every reading as NAME=RAW", Readings}},
      {"store", {"store CC BLOCK OFFSET HEX: change stored bytes (raises the change flag)", Store}},
      {"get", {"get CC [BLOCK]: one stored block in hex", Get}},
      {"dump", {"dump: the whole byte store", Dump}},
      {"flag", {"flag NAME: raise a change flag of the readings", Flag}},
      {"fault", {"fault LIST: add faults, KIND[=ARG][:RATE][@CC[#N]],...", Fault}},
      {"faults", {"faults [clear]: list or drop the faults", Faults}},
      {"log", {"log [N|clear]: the request log (the last N exchanges)", Log}},
      {"engine", {"engine on|off|petrol|gas|demo on|off|rev RPM [S]", Engine}},
      {"advance", {"advance SECONDS: run the engine model", Advance}},
      {"baud", {"baud N: the device's wire rate (0: no pacing)", Baud}},
      {"boot",
       {"boot [erasetime MS]: bootloader mode, emergency flags, flash erased, blocks and bytes "
        "received; how long an erase takes",
        Boot}},
      {"bootreject",
       {"bootreject N [A4 [A5]]: refuse the next N firmware blocks with these error bytes",
        BootReject}},
      {"flashdump",
       {"flashdump PATH: write the firmware data received since the erase", FlashDump}},
      {"error",
       {"error N [count C] [hours H] [overflow] [present|absent] [action A] | error clear N|all: "
        "diagnostic error N (1..36)",
        Error}},
      {"freeze",
       {"freeze SLOT ERROR [NAME=VALUE...] | freeze SLOT clear: a freeze frame (0..3) from the "
        "engine, fields overridden raw",
        Freeze}},
      {"injtest",
       {"injtest C1,C2,...|auto|duration SECONDS: injector-test cycle counts by cylinder, test "
        "length",
        InjTest}},
      {"outputs",
       {"outputs: valve, emulators, transistor and relay masks, injector test", Outputs}},
      {"autosetup",
       {"autosetup [fail setup 2|fail calibration 2..6|ok|speed FACTOR|car CYLINDERS INJECTION]: "
        "the automatic procedures' states, the next one's failure, their pace, the car auto-setup "
        "finds",
        AutoSetup}},
  };
  return table;
}

}  // namespace

std::string FormatLogEntry(const TLogEntry& e) {
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", e.Time);
  // Time has three decimals, and an empty answer prints as "(silence)" so a missing reply stands
  // out.
  std::string line = std::string(time) + " > " + ToHex(e.Request) + " < " +
                     (e.Answer.empty() ? std::string("(silence)") : ToHex(e.Answer));
  if (!e.Note.empty()) line += " [" + e.Note + "]";
  return line;
}

std::string ControlHelp() {
  std::string out;
  for (const auto& [name, command] : Table()) out += std::string(command.Usage) + "\n";
  return out;
}

std::string ExecuteControl(TControlTarget& target, std::string_view line) {
  const auto args = Split(line);
  if (args.empty()) return Err("empty command");
  // help is handled before the lookup because it is not in the table.
  if (args[0] == "help") return Ok(ControlHelp());
  auto it = Table().find(args[0]);
  if (it == Table().end()) return Err("unknown command " + args[0] + " (try help)");
  // The handler gets the whole word list, name included, which is why the handlers index their
  // arguments from 1.
  return it->second.Run(target, args);
}

}  // namespace trel::sim
