#include "Output.h"

namespace trel::ctl {

nlohmann::ordered_json PortsJson(const std::vector<TPortEntry>& Ports) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const TPortEntry& port : Ports) list.push_back({{"path", port.Path}, {"name", port.Name}});
  return list;
}

std::string PortsText(const std::vector<TPortEntry>& Ports) {
  std::string text;
  for (const TPortEntry& port : Ports) text += port.Path + "\t" + port.Name + "\n";
  return text;
}

nlohmann::ordered_json IdentifyJson(const TIdentifyReport& Report) {
  nlohmann::ordered_json modules = nlohmann::ordered_json::array();
  for (const TModuleIdentity& module : Report.Modules) {
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    for (const auto& [suffix, value] : module.Info) info[suffix] = value;
    modules.push_back({{"name", module.Name},
                       {"compatible", module.Compatible},
                       {"firmware", module.Firmware},
                       {"bootloader", module.Bootloader},
                       {"serial", module.Serial},
                       {"info", info}});
  }
  return {{"port", Report.Port}, {"mode", Report.Mode}, {"modules", modules}};
}

std::string IdentifyText(const TIdentifyReport& Report) {
  std::string text = "port: " + Report.Port + "\nmode: " + Report.Mode + "\n";
  for (const TModuleIdentity& module : Report.Modules) {
    text += module.Name + ": " + (module.Compatible ? "answered" : "not answering");
    if (!module.Firmware.empty()) text += ", firmware " + module.Firmware;
    if (!module.Bootloader.empty()) text += ", bootloader " + module.Bootloader;
    if (!module.Serial.empty()) text += ", serial " + module.Serial;
    text += "\n";
    for (const auto& [suffix, value] : module.Info) text += "  " + suffix + " = " + value + "\n";
  }
  return text;
}

}  // namespace trel::ctl
