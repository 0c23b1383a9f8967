#pragma once

// The frame every device module is built on: the gas ECU application, its
// bootloader, the OBD adapter, the OBD and analog in/out functions and the
// first-generation adapter.
//
// The base fixes what the connection manager may ask of any module, how a
// module decides whether it is compatible (present and answering), how it is
// tied to its frame protocol, and the command session every device command
// goes through:
//
//   copy the sent sections to the device state (writes only)
//   -> prepare the request -> exchange -> skip on error
//   -> check the answer length -> decode -> copy the received sections to
//   the user-interface state.
//
// Communication never raises. A command ends false, the module loses its
// compatibility through the protocol's report, and a malformed answer
// registers a session error text with the manager. A command counts as done
// only when the device answered it in full: an error frame or a short answer
// makes it fail, decodes nothing, and a write then leaves the device state as
// it was before.

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "comm/BaseProtocol.h"
#include "devices/AnswerDecoder.h"
#include "devices/ModuleLogic.h"
#include "devices/ModuleManager.h"
#include "model/DevState.h"
#include "model/SectionName.h"

namespace trel {

class TVariable;
class TVariableRecList;

// Programming errors of device modules: a protocol bound twice, a request
// longer than a frame can carry.
class EModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a settings write covers.
enum TDataTransferOption : std::uint8_t {
  dtoSettings = 0,
  dtoModel = 1,
  dtoPetrolMaps = 2,
  dtoAllOptions = 3,
};

class TDataTransferOptions {
 public:
  TDataTransferOptions() = default;
  TDataTransferOptions(std::initializer_list<TDataTransferOption> Options) {
    for (TDataTransferOption o : Options) Include(o);
  }
  void Include(TDataTransferOption Option) { FBits.set(Option); }
  void Exclude(TDataTransferOption Option) { FBits.reset(Option); }
  bool Contains(TDataTransferOption Option) const { return FBits.test(Option); }
  bool Empty() const { return FBits.none(); }
  bool operator==(const TDataTransferOptions&) const = default;

 private:
  std::bitset<4> FBits;
};

using TBaseDevStateArray = std::vector<TBaseDevState*>;

// Command codes every device family shares, and the acknowledgement value of
// the device protocols.
enum TCommonCommand : std::uint8_t {
  cmdGetTest = 0x01,
  cmdGetInfo = 0x02,
  cmdGoToBootloader = 0x03,
  cmdDoAction = 0x04,
};
inline constexpr std::uint8_t kAnswerAcknowledge = 0xA5;
// Where answer data starts: after the command echo, and after a block or
// action echo.
inline constexpr std::size_t kAnswerDataOffset = 3;
inline constexpr std::size_t kAnswerEchoDataOffset = 4;

// What one exchange brought, for commands that report the raw status bytes
// of a failed answer (the bootloader's erase) besides the verdict.
struct TExchangeRecord {
  bool Failed = true;       // no valid answer, or an error frame
  bool ErrorFrame = false;  // the device answered with its error frame
  TAnswerArray Answer;      // as read, also when it failed
};

// Reads an answer's data into device-state variables (through the decoder,
// which stages them) and gives the command's verdict, e.g. whether the device
// acknowledged. The verdict counts only when the answer was long enough.
using TDecodeStep = std::function<bool(TAnswerDecoder&)>;

// One command session. Fields left empty are steps the command does not have.
struct TCommandSession {
  // The decoding step's name in error texts ("Decode_GetInfo").
  std::string Name;
  // Put before "[Answer]" in error texts ("Block = 2, ").
  std::string Context;
  // A request without data carries just this command code.
  std::uint8_t Command = 0;
  // Builds a request with data (a Prepare_ step); runs after the sent
  // sections reached the device state.
  std::function<TCommandArray()> Prepare;
  std::size_t Offset = kAnswerDataOffset;
  // The answer length the command needs even where its decoder reads less.
  std::size_t Minimum = 0;
  TDecodeStep Decode;
  // Copied from the user-interface state to the device state before the
  // request is prepared (writes); restored when the device did not confirm.
  TSectionNames Sent;
  // Copied from the device state to the user-interface state after the
  // answer was decoded.
  TSectionNames Received;
  // Identification commands are sent even while the module is not compatible.
  bool Identification = false;
  // Replaces the protocol's repeat-on-error setting for this one exchange.
  std::optional<bool> RepeatCommandIfError;
  // Fixed-length protocols: the answer length to read.
  std::size_t AnswerLength = 0;
  // Replaces the module's tag in this session's error texts ("[BOOT]").
  std::string Tag;
  // A pause between writing the request and reading the answer, for
  // commands the device needs time to carry out (erasing the flash).
  std::uint32_t CommandDelay = 0;
  // Filled with what the exchange brought when set.
  TExchangeRecord* Exchange = nullptr;
};

// How the answer to one action is judged.
struct TActionAnswer {
  // The name its error texts carry: "{0B}", "{1B}", "{doACT_APP_GET_STATE}".
  std::string_view ErrorName;
  // The whole answer, echo and checksum included.
  std::size_t Minimum = 0;
  // Reads the action's data from offset 4; null: success once answered.
  TDecodeStep Decode;
};

// The two answers most actions give: a bare acknowledgement (5 bytes, "{0B}")
// and one data byte that must be 0xA5 (6 bytes, "{1B}").
const TActionAnswer& ActionAcknowledge();
const TActionAnswer& ActionConfirm();

class TBaseModule {
 public:
  // Binds the protocol (null: none yet), enables the module, marks it as
  // compatible after the last connection, and registers it with the manager.
  TBaseModule(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol);
  virtual ~TBaseModule();
  TBaseModule(const TBaseModule&) = delete;
  TBaseModule& operator=(const TBaseModule&) = delete;

  // Compatibility. The read is true only while the module is enabled, its
  // parent (or, at the top, the manager's device) is compatible and the last
  // exchange with it succeeded. The write is what every exchange reports
  // through the protocol; for a top-level module it also sets the manager's
  // device compatibility, unless the manager is off-line.
  virtual bool ModuleCompatible() const;
  virtual void SetModuleCompatible(bool Value);
  // May the manager clear this module when the device is lost.
  virtual bool ChangeCompatiblityAllowed() const { return true; }
  bool InternalModuleCompatible() const { return FModuleCompatible; }
  bool ModuleWasCompatibleAfterConnect() const { return FModuleWasCompatibleAfterConnect; }
  void SetModuleWasCompatibleAfterConnect(bool Value) { FModuleWasCompatibleAfterConnect = Value; }
  bool PresentInSession() const { return FPresentInSession; }
  void SetPresentInSession(bool Value) { FPresentInSession = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }

  std::string ModuleName() const { return GetModuleName(); }
  TBaseModule* Parent() const { return FParent; }
  void SetParent(TBaseModule* Value) { FParent = Value; }
  TBaseProtocol* Protocol() const { return FProtocol; }
  // A protocol reports every exchange to exactly one module. Binding one that
  // reports to another module raises EModuleError; binding it again to this
  // module is accepted; null is ignored. The protocol given up stops
  // reporting to this module.
  void SetProtocol(TBaseProtocol* Value);

  // Ask the application logic to rebuild the module set for this module.
  virtual void RequestReconfigure();
  // After an exchange: should the caller skip decoding? An error frame turns
  // ReadResult false. After a failure with the device already lost, stale
  // input is dropped from the port.
  virtual bool SkipBecauseOfError(bool& ReadResult, bool IsErrorFrame);

  virtual std::string GetModuleName() const = 0;
  virtual void AddRecorderVariables(TVariableRecList& RecList) = 0;
  // Clears Available for a variable that must not be offered as a chart channel.
  virtual void IsVariableRecordable(const TVariable& Variable, bool& Available) = 0;
  virtual TBaseDevStateArray InternalUIStates() { return FInternalUIStates; }
  // Identify the device function after (re)connecting.
  virtual void InitCommunication() = 0;
  virtual void PrepareFileSections(TSectionNames& Sections) = 0;
  virtual void ReadInitParameters() = 0;
  virtual void SetFactorySettings() {}
  virtual void SetStandardSettings(const TSectionNames& Sections) { (void)Sections; }
  // One poll step on the worker thread.
  virtual void TimerThreadWorkStep() = 0;
  virtual void WriteAllParameters(TDataTransferOptions DataOptions) = 0;

  // Command 4 with the action code; the module's action table judges the
  // answer by the code the device echoes. Modules whose actions carry data
  // override it and call SendAction.
  virtual bool DoAction(std::uint8_t Param);

 protected:
  // The device state the commands decode into; a write's sent sections are
  // restored in it when the device did not confirm.
  virtual TBaseDevState* DevState() const = 0;
  // "[Trel]", "[Adapter]" ...: how this module's error texts begin.
  virtual std::string SessionTag() const { return "[" + GetModuleName() + "]"; }
  // The answer an action code gets, or null for a code the module does not know.
  virtual const TActionAnswer* FindActionAnswer(std::uint8_t Code) const {
    (void)Code;
    return nullptr;
  }

  // Runs one command session; true when the device answered, the answer was
  // long enough and the decoder's verdict was positive.
  bool RunSession(const TCommandSession& Session);
  // A request frame of this module's protocol with no data.
  TCommandArray SimpleRequest(std::uint8_t Command) const;
  // The command that carries this module's actions.
  virtual std::uint8_t ActionCommand() const { return cmdDoAction; }
  // The action session: Data follows the code; Sent sections travel to the
  // device state first. An unknown code is reported and never sent.
  bool SendAction(std::uint8_t Param, std::function<TByteArray()> Data = nullptr,
                  const TSectionNames& Sent = {});
  // A command whose answer carries only 0xA5 at index 3 (going to the
  // bootloader, changing the link speed).
  bool SendConfirmedCommand(std::uint8_t Command, std::string Name,
                            std::span<const std::uint8_t> Data = {});
  // The identification exchange: sent whatever the compatibility, with the
  // given repeat setting; on success the module is present in this session
  // (MarkPresent) and the logic is asked to reconfigure.
  bool RunTestSession(TCommandSession Session, bool RepeatCommandIfError, bool MarkPresent);
  // The common shape of InitCommunication: silent in bootloader mode,
  // otherwise identify and, when that made the module compatible, read the
  // initial parameters. True when the module is compatible afterwards.
  bool IdentifyAndReadInit(const std::function<bool()>& Identify);
  // In bootloader mode the module is incompatible and sends nothing: true
  // (and the module cleared) when the caller must stop.
  bool LeaveInBootloaderMode();
  // Sets the module's own flag only, without any report to the manager.
  void SetInternalModuleCompatible(bool Value) { FModuleCompatible = Value; }

  void RegisterSessionError(const std::string& Text) const;

  IModuleManager& Manager() const { return FManager; }
  IModuleLogic& Logic() const { return FLogic; }

  TBaseDevStateArray FInternalUIStates;

 private:
  void ReleaseProtocol();

  IModuleManager& FManager;
  IModuleLogic& FLogic;
  TBaseModule* FParent = nullptr;
  TBaseProtocol* FProtocol = nullptr;
  std::atomic<bool> FModuleCompatible{false};
  std::atomic<bool> FModuleWasCompatibleAfterConnect{true};
  std::atomic<bool> FPresentInSession{false};
  std::atomic<bool> FEnabled{true};
};

// Options of the copies a command session makes: readings and parameters.
inline constexpr TVariableCopyOptions kSessionCopyOptions = vcopyReadOnly | vcopyWriteOnly;

}  // namespace trel
