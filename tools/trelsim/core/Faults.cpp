#include "core/Faults.h"

#include <charconv>
#include <cstdio>

#include "core/Frame.h"
#include "core/Layouts.h"

namespace trel::sim {

namespace {

struct TKindName {
  TFaultKind Kind;
  std::string_view Name;
};
constexpr TKindName KindNames[] = {
    {TFaultKind::Stray, "stray"},       {TFaultKind::BadChecksum, "badsum"},
    {TFaultKind::WrongEcho, "echo"},    {TFaultKind::Truncate, "truncate"},
    {TFaultKind::Short, "short"},       {TFaultKind::ErrorFrame, "error"},
    {TFaultKind::Silence, "silence"},   {TFaultKind::Delay, "delay"},
    {TFaultKind::Disconnect, "disconnect"},
};

template <typename T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseRate(std::string_view text, double& rate) {
  // from_chars for double is not in every library yet.
  std::string copy(text);
  char* end = nullptr;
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
  rule.Fault.Arg = 0;
  if (!arg.empty() && !ParseNumber(arg, rule.Fault.Arg)) return fail("bad fault argument");
  if (!rate.empty() && !ParseRate(rate, rule.Rate)) return fail("bad fault rate (0..1)");
  if (!target.empty()) {
    std::string_view count;
    if (auto hash = target.find('#'); hash != std::string_view::npos) {
      count = target.substr(hash + 1);
      target = target.substr(0, hash);
    }
    unsigned command = 0;
    if (!ParseNumber(target, command, 16) || command > 0xFF) return fail("bad command code");
    rule.Command = static_cast<int>(command);
    if (rate.empty()) {
      rule.Nth = 1;
      if (!count.empty() && (!ParseNumber(count, rule.Nth) || rule.Nth == 0))
        return fail("bad request count");
    }
  } else if (rate.empty()) {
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
  char line[96];
  for (const auto& r : FRules) {
    std::snprintf(line, sizeof line, "%s arg=%u rate=%.3f command=%d nth=%u seen=%u\n",
                  std::string(Name(r.Fault.Kind)).c_str(), r.Fault.Arg, r.Rate, r.Command, r.Nth,
                  r.Seen);
    out += line;
  }
  return out;
}

std::vector<TFault> TFaultPlan::Pick(uint8_t command) {
  std::vector<TFault> faults;
  std::uniform_real_distribution<double> chance(0, 1);
  for (auto it = FRules.begin(); it != FRules.end();) {
    if (it->Command >= 0 && it->Command != command) {
      ++it;
      continue;
    }
    if (it->Nth) {
      if (++it->Seen == it->Nth) {
        faults.push_back(it->Fault);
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
  if (answer.empty() || HasFault(faults, TFaultKind::Silence)) return {};
  unsigned arg = 0;
  if (HasFault(faults, TFaultKind::ErrorFrame))
    answer = BuildErrorFrame(answer[0], answer[2], 0x10);
  if (HasFault(faults, TFaultKind::Short, &arg) && answer.size() > 4) {
    // Well-formed, but with fewer data bytes than the command has.
    const size_t data = answer.size() - 4;
    const size_t drop = arg ? std::min<size_t>(arg, data) : (data + 1) / 2;
    answer.erase(answer.end() - 1 - drop, answer.end() - 1);
    answer[1] = static_cast<uint8_t>(answer.size());
    Reseal(answer);
  }
  if (HasFault(faults, TFaultKind::WrongEcho) && answer.size() > 3) {
    answer[2] = static_cast<uint8_t>(answer[2] + 1);
    Reseal(answer);
  }
  if (HasFault(faults, TFaultKind::BadChecksum)) answer.back() ^= 0x5A;
  if (HasFault(faults, TFaultKind::Truncate, &arg)) {
    const size_t keep = arg ? std::min<size_t>(arg, answer.size() - 1) : answer.size() / 2;
    answer.resize(keep);
  }
  if (HasFault(faults, TFaultKind::Stray, &arg)) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> noise(arg ? arg : 4);
    for (auto& b : noise) {
      // Noise that looks like an answer preamble would be a different fault.
      do b = static_cast<uint8_t>(byte(FRandom));
      while (b == PreambleAppAnswer || b == PreambleBootAnswer);
    }
    answer.insert(answer.begin(), noise.begin(), noise.end());
  }
  return answer;
}

}  // namespace trel::sim
