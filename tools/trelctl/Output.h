#pragma once

// The tool's printed forms: JSON for scripts, plain lines for people.

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/IdentifyReport.h"

namespace trel::ctl {

struct TPortEntry {
  std::string Path;
  std::string Name;
};

nlohmann::ordered_json PortsJson(const std::vector<TPortEntry>& Ports);
std::string PortsText(const std::vector<TPortEntry>& Ports);

// {"port", "mode", "modules": [{"name", "compatible", "identity_unknown",
// "firmware", "bootloader", "serial", "info": {suffix: value}}],
// "session_errors": [text]}
nlohmann::ordered_json IdentifyJson(const TIdentifyReport& Report);
std::string IdentifyText(const TIdentifyReport& Report);

// What every failure prints with --json: {"error": text, "reason": stable
// name, "exit": code}. A command that has data to show adds the three keys
// to its own object instead.
nlohmann::ordered_json FailureJson(int Code, const std::string& Reason, const std::string& Text);
void AddFailure(nlohmann::ordered_json& Object, int Code, const std::string& Reason,
                const std::string& Text);

}  // namespace trel::ctl
