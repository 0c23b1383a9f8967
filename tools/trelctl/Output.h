#pragma once

// The tool's printed forms: JSON for scripts, plain lines for people.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/IdentifyReport.h"

namespace trel::ctl {

struct TPortEntry {
  std::string Path;
  std::string Name;
};

nlohmann::ordered_json PortsJson(const std::vector<TPortEntry>& Ports);
std::string PortsText(const std::vector<TPortEntry>& Ports);

// {"port", "mode", "modules": [{"name", "compatible", "firmware",
// "bootloader", "serial", "info": {suffix: value}}]}
nlohmann::ordered_json IdentifyJson(const TIdentifyReport& Report);
std::string IdentifyText(const TIdentifyReport& Report);

}  // namespace trel::ctl
