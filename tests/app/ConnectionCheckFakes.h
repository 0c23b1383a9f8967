#pragma once

// A user who answers the boxes as scripted and a controller that writes
// down what the connection checks asked of it.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedUserInterface.h"
#include "app/controller/ConnectionChecks.h"

namespace trel::test {

class TFakeHost : public IConnectionCheckHost {
 public:
  void StopTimers(const std::string& CallerName) override { Calls.push_back("stop " + CallerName); }
  void Terminate() override { Calls.push_back("terminate"); }
  void PostAction(const std::string& Name) override { Calls.push_back(Name); }
  void SetCheckVersionUpdate(bool Value) override {
    Calls.push_back(Value ? "reminder on" : "reminder off");
  }
  bool DriverPanelDialogOpen() const override { return PanelDialogOpen; }
  void ShowPanelConfigDialog() override { Calls.push_back("panel dialog"); }
  bool UpdatePageActive() const override { return UpdatePage; }

  std::vector<std::string> Calls;
  bool PanelDialogOpen = false;
  bool UpdatePage = false;
};

}  // namespace trel::test
