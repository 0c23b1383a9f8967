/*
 * Turns a comma-separated fault list into rules, decides which faults hit each request, and bends
 * answer frames to match. Add parses every entry into a local list and appends it only when every
 * entry parses, so one bad entry adds nothing. Pick walks the rules in order for each request: a
 * scripted rule counts matching requests and is removed once it fires, and a rate rule draws from
 * the seeded FRandom. Shape applies the chosen faults in a fixed order and draws stray noise from
 * the same FRandom. The random sequence therefore depends on the order and number of Pick and
 * Shape calls, not only on the seed.
 */
#include "core/Faults.h"

#include <charconv>
#include <cstdio>

#include "core/AdapterV1.h"
#include "core/Frame.h"
#include "core/Layouts.h"

namespace trel::sim {

namespace {

struct TKindName {
  TFaultKind Kind;
  std::string_view Name;
};
// One table serves both directions: ParseRule maps a name to a kind, and Name maps a kind back to
// the first name listed for it.
constexpr TKindName KindNames[] = {
    {TFaultKind::Stray, "stray"},           {TFaultKind::BadChecksum, "badsum"},
    {TFaultKind::WrongEcho, "echo"},        {TFaultKind::Truncate, "truncate"},
    {TFaultKind::Short, "short"},           {TFaultKind::ErrorFrame, "error"},
    {TFaultKind::Silence, "silence"},       {TFaultKind::Delay, "delay"},
    {TFaultKind::Disconnect, "disconnect"},
};

struct TDeviceName {
  TFaultDevice Device;
  std::string_view Name;
};
constexpr TDeviceName DeviceNames[] = {
    {TFaultDevice::Any, "any"},
    {TFaultDevice::Ecu, "ecu"},
    {TFaultDevice::Boot, "boot"},
    {TFaultDevice::Adapter, "adapter"},
    {TFaultDevice::AdapterV1, "adapterv1"},
};

// "any" sits in the table only so that Name can print it; it is refused here, so a target that
// names no device keeps the rule's default of Any.
bool ParseDevice(std::string_view text, TFaultDevice& device) {
  for (const auto& d : DeviceNames)
    if (d.Name == text && d.Device != TFaultDevice::Any) {
      device = d.Device;
      return true;
    }
  return false;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
  if (text.empty()) return false;
  // The whole text must be consumed, so "7x", " 7" or an empty text fails. A value too large for T
  // gives result_out_of_range, which also fails.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseRate(std::string_view text, double& rate) {
  // from_chars for double is not in every library yet.
  std::string copy(text);
  char* end = nullptr;
  // strtod needs a terminated string, hence the copy. The range test rejects negative rates and
  // rates above 1, and a parsed NaN fails both comparisons.
  rate = std::strtod(copy.c_str(), &end);
  return !copy.empty() && end == copy.c_str() + copy.size() && rate >= 0 && rate <= 1;
}

bool ParseRule(std::string_view entry, TFaultRule& rule, std::string& error) {
  const std::string whole(entry);
  auto fail = [&](const char* why) {
    error = std::string(why) + ": \"" + whole + "\"";
    return false;
  };
  std::string_view target;
  // The target is split off at the first '@', before the rate, so a ':' after '@' separates device
  // from command and is not read as a rate. For "delay=800:0.1@06", target is "06", rate is "0.1",
  // arg is "800" and the kind is "delay".
  if (auto at = entry.find('@'); at != std::string_view::npos) {
    target = entry.substr(at + 1);
    entry = entry.substr(0, at);
  }
  std::string_view rate;
  if (auto colon = entry.find(':'); colon != std::string_view::npos) {
    rate = entry.substr(colon + 1);
    entry = entry.substr(0, colon);
  }
  std::string_view arg;
  if (auto eq = entry.find('='); eq != std::string_view::npos) {
    arg = entry.substr(eq + 1);
    entry = entry.substr(0, eq);
  }
  bool known = false;
  for (const auto& k : KindNames)
    if (k.Name == entry) {
      rule.Fault.Kind = k.Kind;
      known = true;
    }
  if (!known) return fail("unknown fault kind");
  // Arg 0 stands for the kind's default when no "=ARG" is given.
  rule.Fault.Arg = 0;
  if (!arg.empty() && !ParseNumber(arg, rule.Fault.Arg)) return fail("bad fault argument");
  if (!rate.empty() && !ParseRate(rate, rule.Rate)) return fail("bad fault rate (0..1)");
  if (!target.empty()) {
    std::string_view count;
    if (auto hash = target.find('#'); hash != std::string_view::npos) {
      count = target.substr(hash + 1);
      target = target.substr(0, hash);
    }
    if (auto colon = target.find(':'); colon != std::string_view::npos) {
      if (!ParseDevice(target.substr(0, colon), rule.Device)) return fail("unknown device");
      target = target.substr(colon + 1);
    }
    unsigned command = 0;
    // The command is hexadecimal: "07" gives 7 and "1A" gives 26. Anything above 0xFF is refused.
    if (!ParseNumber(target, command, 16) || command > 0xFF) return fail("bad command code");
    rule.Command = static_cast<int>(command);
    // With a rate, Nth stays 0 and any "#N" is ignored, so the rule fires at that rate on this
    // command only. Without a rate it fires on the Nth matching request (1 by default):
    // "silence@07#2" hits the second 07 request.
    if (rate.empty()) {
      rule.Nth = 1;
      if (!count.empty() && (!ParseNumber(count, rule.Nth) || rule.Nth == 0))
        return fail("bad request count");
    }
  } else if (rate.empty()) {
    // An entry with neither rate nor command would have Rate 0 and Nth 0 and could never fire.
    return fail("a fault needs a rate or a command");
  }
  return true;
}

}  // namespace

std::string_view TFaultPlan::Name(TFaultKind kind) {
  for (const auto& k : KindNames)
    if (k.Kind == kind) return k.Name;
  return "?";
}

std::string_view TFaultPlan::Name(TFaultDevice device) {
  for (const auto& d : DeviceNames)
    if (d.Device == device) return d.Name;
  return "?";
}

// Only the first fault of the kind counts, and arg is taken from it.
bool HasFault(const std::vector<TFault>& faults, TFaultKind kind, unsigned* arg) {
  for (const auto& f : faults)
    if (f.Kind == kind) {
      if (arg) *arg = f.Arg;
      return true;
    }
  return false;
}

bool TFaultPlan::Add(std::string_view list, std::string& error) {
  std::vector<TFaultRule> rules;
  while (!list.empty()) {
    const auto comma = list.find(',');
    const auto entry = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    // Empty entries such as those from ",," or a trailing comma are skipped, not refused.
    if (entry.empty()) continue;
    TFaultRule rule;
    if (!ParseRule(entry, rule, error)) return false;
    rules.push_back(rule);
  }
  FRules.insert(FRules.end(), rules.begin(), rules.end());
  return true;
}

std::string TFaultPlan::Describe() const {
  std::string out;
  char line[128];
  for (const auto& r : FRules) {
    std::snprintf(line, sizeof line, "%s arg=%u rate=%.3f command=%d nth=%u seen=%u",
                  std::string(Name(r.Fault.Kind)).c_str(), r.Fault.Arg, r.Rate, r.Command, r.Nth,
                  r.Seen);
    out += line;
    // Rules for every device read as before.
    if (r.Device != TFaultDevice::Any) out += " device=" + std::string(Name(r.Device));
    out += "\n";
  }
  return out;
}

std::vector<TFault> TFaultPlan::Pick(uint8_t command, TFaultDevice device) {
  std::vector<TFault> faults;
  std::uniform_real_distribution<double> chance(0, 1);
  // A rule applies when its command is -1 or equal to the request's, and its device is Any or
  // equal to the request's. Every other rule is left untouched, including its Seen count.
  for (auto it = FRules.begin(); it != FRules.end();) {
    if ((it->Command >= 0 && it->Command != command) ||
        (it->Device != TFaultDevice::Any && it->Device != device)) {
      ++it;
      continue;
    }
    if (it->Nth) {
      // Seen counts only matching requests. For Nth 2, the first match sets Seen to 1 and the
      // second reaches 2 and fires.
      if (++it->Seen == it->Nth) {
        faults.push_back(it->Fault);
        // erase returns the next rule, so the loop continues without advancing the iterator.
        it = FRules.erase(it);  // a scripted fault fires once
        continue;
      }
    } else if (chance(FRandom) < it->Rate) {
      faults.push_back(it->Fault);
    }
    ++it;
  }
  return faults;
}

std::vector<uint8_t> TFaultPlan::Shape(std::vector<uint8_t> answer,
                                       const std::vector<TFault>& faults) {
  // Silence wins over every other fault, and an empty answer stays empty.
  if (answer.empty() || HasFault(faults, TFaultKind::Silence)) return {};
  unsigned arg = 0;
  // The first-generation adapter's answers have no length byte and no echo
  // at byte 2; its error frame is as long as its answer.
  const bool fixed = answer[0] == PreambleAdapterV1Answer;
  // The error frame replaces the answer, so the faults below bend the error frame rather than the
  // original answer. Its reason byte is 0x10.
  if (HasFault(faults, TFaultKind::ErrorFrame))
    answer = fixed ? TAdapterV1::ErrorFrame(0x10) : BuildErrorFrame(answer[0], answer[2], 0x10);
  if (HasFault(faults, TFaultKind::Short, &arg) && !fixed && answer.size() > 4) {
    // Well-formed, but with fewer data bytes than the command has.
    const size_t data = answer.size() - 4;
    // For a 10-byte answer there are 6 data bytes. The default drops (6+1)/2 = 3, the bytes just
    // before the checksum, leaving 7 bytes with length 7. An arg of 10 is capped at 6.
    const size_t drop = arg ? std::min<size_t>(arg, data) : (data + 1) / 2;
    answer.erase(answer.end() - 1 - drop, answer.end() - 1);
    answer[1] = static_cast<uint8_t>(answer.size());
    Reseal(answer);
  }
  if (HasFault(faults, TFaultKind::WrongEcho) && answer.size() > 3) {
    const size_t echo = fixed ? 1 : 2;
    // The echo sits at byte 1 in the fixed-format answer and byte 2 otherwise. It wraps from 0xFF
    // to 0x00, and the frame is resealed so that only the echo is wrong.
    answer[echo] = static_cast<uint8_t>(answer[echo] + 1);
    Reseal(answer);
  }
  // This runs after the steps that reseal, so they cannot repair it. XOR with a nonzero value
  // always changes the byte.
  if (HasFault(faults, TFaultKind::BadChecksum)) answer.back() ^= 0x5A;
  if (HasFault(faults, TFaultKind::Truncate, &arg)) {
    // The default keeps half the bytes, for example 5 of 10. An arg is capped at size-1, so at
    // least the last byte is always lost.
    const size_t keep = arg ? std::min<size_t>(arg, answer.size() - 1) : answer.size() / 2;
    answer.resize(keep);
  }
  if (HasFault(faults, TFaultKind::Stray, &arg)) {
    std::uniform_int_distribution<int> byte(0, 255);
    // The noise is arg bytes long, or 4 by default, and is put in front of the answer.
    std::vector<uint8_t> noise(arg ? arg : 4);
    for (auto& b : noise) {
      // Noise that looks like an answer preamble would be a different fault.
      do b = static_cast<uint8_t>(byte(FRandom));
      while (b == PreambleAppAnswer || b == PreambleBootAnswer || b == PreambleAdapterAnswer ||
             b == PreambleAdapterV1Answer);
    }
    answer.insert(answer.begin(), noise.begin(), noise.end());
  }
  return answer;
}

}  // namespace trel::sim
