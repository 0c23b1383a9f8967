#pragma once

// The first-generation OBD adapter: the system only detects it, to tell the
// user that it is not supported. It is asked on its own fixed-length frames
// and stays out of the way of the current adapter generation: when both
// would answer, only the current one takes part.

#include <functional>
#include <string>

#include "devices/BaseModule.h"
#include "devices/adapter/DevStateAdapterV1.h"

namespace trel {

class TModuleAdapter;

class TModuleAdapterV1 : public TBaseModule {
 public:
  static constexpr const char* kModuleName = "AdapterV1";

  // CurrentAdapter is the current-generation module (may be set later).
  TModuleAdapterV1(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
                   TGlobalDevState* UIParent, const TModuleAdapter* CurrentAdapter = nullptr);

  std::string GetModuleName() const override { return kModuleName; }

  void SetCurrentAdapter(const TModuleAdapter* Value) { FCurrentAdapter = Value; }
  // Tells whether the bootloader module is starting an application again.
  void SetApplicationRestartQuery(std::function<bool()> Query) {
    FApplicationRestart = std::move(Query);
  }

  // One fixed exchange; a good answer makes the module present and the
  // logic reconfigure for it. Nothing in the answer is read. With the
  // current adapter present in this session the module disables itself.
  bool GetTest(bool RepeatCommandIfError);
  // "OBDv1" / "OBD v1".
  static std::string GetApplicationTypeString(bool ShortForm);

  void AddRecorderVariables(TVariableRecList& RecList) override { (void)RecList; }
  void IsVariableRecordable(const TVariable& Variable, bool& Available) override {
    (void)Variable;
    (void)Available;
  }
  void InitCommunication() override;
  void PrepareFileSections(TSectionNames& Sections) override { (void)Sections; }
  void ReadInitParameters() override {}
  void TimerThreadWorkStep() override {}
  void WriteAllParameters(TDataTransferOptions DataOptions) override { (void)DataOptions; }

 protected:
  TBaseDevState* DevState() const override { return const_cast<TDevStateAdapterV1*>(&FDevState); }

 private:
  // Steps aside for the current adapter: disabled and not present.
  void Withdraw();

  TDevStateAdapterV1 FDevState;
  TUIStateAdapterV1 FUIState;
  const TModuleAdapter* FCurrentAdapter;
  std::function<bool()> FApplicationRestart;
};

}  // namespace trel
