#pragma once

// The analog in/out module: the PC side of the unit with four analog inputs
// (lambda sensors, usually), two analog outputs that can emulate a lambda
// signal towards the petrol ECU, a switched 12 V output and a few pins. The
// unit sits in some gas ECUs or in the OBD adapter; the module set gives
// the module the host's framing and parent. It reads the live values, reads
// and writes the settings with the two emulation curves, and from gas ECU
// release F the two rectangular threshold tables.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "devices/BaseModule.h"
#include "devices/BlockLayout.h"
#include "devices/aio/AIOCommands.h"
#include "devices/aio/DevStateAIO.h"

namespace trel {

class TModuleAIO : public TBaseModule {
 public:
  static constexpr const char* kModuleName = "AIO";
  TModuleAIO(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
             TGlobalDevState* UIParent);

  std::string GetModuleName() const override { return kModuleName; }

  // The gas ECU's release as its identity shows it, empty while it does not
  // answer (no function: no gas ECU in this program).
  void SetTrelRelease(std::function<std::string()> Release) { FTrelRelease = std::move(Release); }
  // The application runs for the adapter alone: nothing to record.
  void SetAdapterOnly(bool Value) { FAdapterOnly = Value; }
  // The PC's identifier and clock the readings request carries.
  void SetPcIdentity(std::function<std::uint32_t()> Identifier, std::function<std::tm()> Now) {
    FPcIdentifier = std::move(Identifier);
    if (Now) FNow = std::move(Now);
  }

  // ---- Commands; none is sent while the module is not compatible.
  bool DoAction(std::uint8_t Param) override;
  bool GetReadings();
  bool ReadConfig(const TSectionNames& Sections);
  bool WriteConfig(const TSectionNames& Sections);
  // The threshold tables: only with a gas ECU of release F or later, else
  // false without sending.
  bool ReadLam1EmuRect() { return RectSession(1, false); }
  bool WriteLam1EmuRect() { return RectSession(1, true); }
  bool ReadLam2EmuRect() { return RectSession(2, false); }
  bool WriteLam2EmuRect() { return RectSession(2, true); }

  // The gas ECU answers and its release is Release or later.
  bool CheckMinReleaseTrel(char Release) const;

  TDevStateAIO& DevStateAIO() { return FDevState; }
  TUIStateAIO& UIStateAIO() { return FUIState; }

  // ---- Module frame
  void AddRecorderVariables(TVariableRecList& RecList) override;
  // The outputs are the unit's own doing, not a chart channel.
  void IsVariableRecordable(const TVariable& Variable, bool& Available) override;
  void InitCommunication() override;
  void PrepareFileSections(TSectionNames& Sections) override;
  void ReadInitParameters() override;
  void SetFactorySettings() override { WriteAllParameters({dtoSettings}); }
  void SetStandardSettings(const TSectionNames& Sections) override;
  void TimerThreadWorkStep() override;
  void WriteAllParameters(TDataTransferOptions DataOptions) override;

 protected:
  TBaseDevState* DevState() const override { return const_cast<TDevStateAIO*>(&FDevState); }
  const TActionAnswer* FindActionAnswer(std::uint8_t Code) const override;
  std::uint8_t ActionCommand() const override { return cmdAIODoAction; }

 private:
  // Release: the letter the layout's rows are read and written for.
  TCommandSession BlockSession(std::string Name, std::uint8_t Command, const TBlockLayout& Layout,
                               std::size_t Minimum, TSectionNames Received, char Release = 'A');
  // A write of Layout from the device state (the Sent sections reach it first).
  TCommandSession WriteSession(std::string Name, std::uint8_t Command, const TBlockLayout& Layout,
                               std::size_t Minimum, TSectionNames Sections, char Release = 'A');
  bool RectSession(int Channel, bool Write);
  bool RunConfigSession(const TCommandSession& Session);

  TDevStateAIO FDevState;
  TUIStateAIO FUIState;
  std::function<std::string()> FTrelRelease;
  std::function<std::uint32_t()> FPcIdentifier;
  std::function<std::tm()> FNow;
  bool FAdapterOnly = false;
  // Sent with the start of the PWM output; nothing sets them.
  std::uint8_t FXgatePwm1Duty = 0;
  std::uint8_t FXgatePwm2Duty = 0;
};

}  // namespace trel
