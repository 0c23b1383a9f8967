#include "core/Control.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace trel::sim {

namespace {

using TArgs = std::vector<std::string>;

std::vector<std::string> Split(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool Number(const std::string& text, uint32_t& value, int base = 10) {
  std::string_view t = text;
  if (base == 10 && t.starts_with("0x")) {
    t.remove_prefix(2);
    base = 16;
  }
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, base);
  return !t.empty() && ec == std::errc() && end == t.data() + t.size();
}

std::string Ok(const std::string& out = "") { return out + "OK\n"; }
std::string Err(const std::string& why) { return "ERR " + why + "\n"; }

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
    for (int i = 0; i < f.Length; ++i) v = v << 8 | block[f.Offset + i];
    out += std::string(f.Name) + "=" + std::to_string(v) + "\n";
  }
  return Ok(out);
}

std::string Store(TControlTarget& t, const TArgs& a) {
  uint32_t code = 0, block = 0, offset = 0;
  if (a.size() < 5 || !Number(a[1], code, 16) || !Number(a[2], block) || !Number(a[3], offset))
    return Err("usage: store CC BLOCK OFFSET HEXBYTES");
  std::string hex;
  for (size_t i = 4; i < a.size(); ++i) hex += a[i];
  std::vector<uint8_t> bytes;
  if (!FromHex(hex, bytes) || bytes.empty()) return Err("bad hex bytes");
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
  uint32_t last = static_cast<uint32_t>(t.Log.size());
  if (a.size() == 2 && !Number(a[1], last)) return Err("usage: log [N|clear]");
  std::string out;
  const size_t skip = t.Log.size() - std::min<size_t>(last, t.Log.size());
  for (size_t i = skip; i < t.Log.size(); ++i) out += FormatLogEntry(t.Log[i]) + "\n";
  return Ok(out);
}

std::string Engine(TControlTarget& t, const TArgs& a) {
  TEngine& e = t.Ecu.Engine();
  const std::string what = a.size() > 1 ? a[1] : "";
  uint32_t rpm = 0, seconds = 4;
  if (what == "on") e.IgnitionOn();
  else if (what == "off") e.IgnitionOff();
  else if (what == "petrol") e.RequestPetrol();
  else if (what == "gas") e.RequestGas(true);
  else if (what == "demo" && a.size() == 3) e.SetDemoRevs(a[2] == "on");
  else if (what == "rev" && a.size() >= 3 && Number(a[2], rpm) &&
           (a.size() == 3 || Number(a[3], seconds)))
    e.Rev(rpm, seconds);
  else return Err("usage: engine on|off|petrol|gas|demo on|off|rev RPM [SECONDS]");
  return Ok();
}

std::string Advance(TControlTarget& t, const TArgs& a) {
  if (a.size() != 2) return Err("usage: advance SECONDS");
  char* end = nullptr;
  const double seconds = std::strtod(a[1].c_str(), &end);
  if (*end || seconds < 0 || seconds > 86400) return Err("bad number of seconds");
  t.Ecu.Advance(seconds);
  return Ok();
}

std::string Baud(TControlTarget& t, const TArgs& a) {
  uint32_t baud = 0;
  if (a.size() != 2 || !Number(a[1], baud)) return Err("usage: baud N (0: no pacing)");
  t.Baud = baud;
  return Ok();
}

const std::map<std::string, TCommand, std::less<>>& Table() {
  static const std::map<std::string, TCommand, std::less<>> table = {
      {"status", {"status: mode, release, wire rate, requests logged", Status}},
      {"mode", {"mode app|boot: run the application or the bootloader", Mode}},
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
  };
  return table;
}

}  // namespace

std::string FormatLogEntry(const TLogEntry& e) {
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", e.Time);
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
  if (args[0] == "help") return Ok(ControlHelp());
  auto it = Table().find(args[0]);
  if (it == Table().end()) return Err("unknown command " + args[0] + " (try help)");
  return it->second.Run(target, args);
}

}  // namespace trel::sim
