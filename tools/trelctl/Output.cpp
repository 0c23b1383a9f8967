#include "Output.h"

#include "app/Translator.h"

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
                       {"identity_unknown", module.IdentityUnknown},
                       {"firmware", module.Firmware},
                       {"bootloader", module.Bootloader},
                       {"serial", module.Serial},
                       {"info", info}});
  }
  return {{"port", Report.Port},
          {"mode", Report.Mode},
          {"modules", modules},
          {"session_errors", Report.SessionErrors}};
}

std::string IdentifyText(const TIdentifyReport& Report) {
  std::string text = "port: " + Report.Port + "\nmode: " + Report.Mode + "\n";
  for (const TModuleIdentity& module : Report.Modules) {
    text += module.Name + ": " + (module.Compatible ? Tr("answered") : Tr("not answering"));
    if (module.IdentityUnknown) text += ", " + Tr("identity unknown");
    if (!module.Firmware.empty()) text += ", " + Tr("firmware") + " " + module.Firmware;
    if (!module.Bootloader.empty()) text += ", " + Tr("bootloader") + " " + module.Bootloader;
    if (!module.Serial.empty()) text += ", " + Tr("serial") + " " + module.Serial;
    text += "\n";
    for (const auto& [suffix, value] : module.Info) text += "  " + suffix + " = " + value + "\n";
  }
  if (!Report.SessionErrors.empty()) {
    text += Tr("session errors:") + "\n";
    for (const std::string& error : Report.SessionErrors) text += "  " + error + "\n";
  }
  return text;
}

nlohmann::ordered_json FailureJson(int Code, const std::string& Reason, const std::string& Text) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  AddFailure(object, Code, Reason, Text);
  return object;
}

void AddFailure(nlohmann::ordered_json& Object, int Code, const std::string& Reason,
                const std::string& Text) {
  Object["error"] = Text;
  Object["reason"] = Reason;
  Object["exit"] = Code;
}

}  // namespace trel::ctl
