#include "devices/BaseModule.h"

#include <mutex>
#include <utility>

#include "devices/RequestBuilder.h"
#include "devices/TextFormat.h"
#include "model/Variable.h"

namespace trel {

namespace {

bool InSections(const TVariable& Variable, const TSectionNames& Sections) {
  const auto section = SectionFromName(Variable.Section());
  return section && Sections.Contains(*section);
}

// Keeps the raw bytes a device state held in some sections before a write
// copied the user's values over them, and puts them back unless the device
// confirmed the write: the device state always shows what the device holds.
// The user's unsent edits keep their mark too, so that the next read from
// the device does not overwrite them.
class TSentSectionsGuard {
 public:
  TSentSectionsGuard(TBaseDevState* State, const TBaseDevStateArray& UIStates,
                     const TSectionNames& Sections) {
    if (!State || Sections.Empty()) return;
    for (TVariable* variable : *State)
      if (InSections(*variable, Sections))
        FSaved.push_back(
            {variable, TRawData(variable->RawData().begin(), variable->RawData().end())});
    for (TBaseDevState* ui : UIStates)
      if (ui)
        for (TVariable* variable : *ui)
          if (variable->Dirty() && InSections(*variable, Sections)) FEdited.push_back(variable);
  }
  ~TSentSectionsGuard() { Restore(); }
  TSentSectionsGuard(const TSentSectionsGuard&) = delete;
  TSentSectionsGuard& operator=(const TSentSectionsGuard&) = delete;

  // The device took the write: nothing goes back.
  void Confirm() { FDone = true; }
  // The device did not take the write: the old bytes and the marks go back
  // now (at most once).
  void Restore() {
    if (FDone) return;
    FDone = true;
    try {
      std::lock_guard lock(TVariable::AtomicSection());
      for (const auto& [variable, bytes] : FSaved) variable->SetRawData(bytes, true);
      for (TVariable* variable : FEdited) variable->SetDirty(true);
    } catch (...) {
      // A listener failed while the old bytes went back; the session's own
      // outcome (or exception) is what the caller must see.
    }
  }

 private:
  std::vector<std::pair<TVariable*, TRawData>> FSaved;
  std::vector<TVariable*> FEdited;
  bool FDone = false;
};

// The protocol's repeat-on-error setting for one exchange.
class TRepeatSetting {
 public:
  TRepeatSetting(TBaseProtocol& Protocol, std::optional<bool> Value)
      : FProtocol(Protocol), FSaved(Protocol.RepeatCommandIfError()) {
    if (Value) FProtocol.SetRepeatCommandIfError(*Value);
  }
  ~TRepeatSetting() { FProtocol.SetRepeatCommandIfError(FSaved); }
  TRepeatSetting(const TRepeatSetting&) = delete;
  TRepeatSetting& operator=(const TRepeatSetting&) = delete;

 private:
  TBaseProtocol& FProtocol;
  bool FSaved;
};

// The protocol's pause after a request, for one exchange; the protocol
// goes back to no pause afterwards.
class TCommandDelaySetting {
 public:
  TCommandDelaySetting(TBaseProtocol& Protocol, std::uint32_t Ms) : FProtocol(Protocol) {
    FProtocol.SetCommandDelay(Ms);
  }
  ~TCommandDelaySetting() { FProtocol.SetCommandDelay(0); }
  TCommandDelaySetting(const TCommandDelaySetting&) = delete;
  TCommandDelaySetting& operator=(const TCommandDelaySetting&) = delete;

 private:
  TBaseProtocol& FProtocol;
};

const char* const kProtocolInUse =
    "Unable to use a protocol with initialized SetDeviceCompatible (protocol used in another "
    "module)";

}  // namespace

const TActionAnswer& ActionAcknowledge() {
  static const TActionAnswer answer{"{0B}", 5, nullptr};
  return answer;
}

const TActionAnswer& ActionConfirm() {
  static const TActionAnswer answer{
      "{1B}", 6, [](TAnswerDecoder& Reader) { return Reader.Byte() == kAnswerAcknowledge; }};
  return answer;
}

TBaseModule::TBaseModule(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol)
    : FManager(Manager), FLogic(Logic) {
  SetProtocol(Protocol);
  FManager.AddModule(*this);
}

TBaseModule::~TBaseModule() {
  ReleaseProtocol();
  FManager.RemoveModule(*this);
}

bool TBaseModule::ModuleCompatible() const {
  if (!FEnabled) return false;
  const bool reachable = FParent ? FParent->ModuleCompatible() : FManager.DeviceCompatible();
  return reachable && FModuleCompatible;
}

void TBaseModule::SetModuleCompatible(bool Value) {
  if (FModuleCompatible.exchange(Value) == Value) return;
  // Only a top-level module speaks for the whole device.
  if (!FParent && !FManager.OffLineMode()) FManager.SetDeviceCompatible(Value);
}

void TBaseModule::SetProtocol(TBaseProtocol* Value) {
  if (!Value) return;
  if (Value->HasSetDeviceCompatible() && Value->SetDeviceCompatibleOwner() != this)
    throw EModuleError(kProtocolInUse);
  if (Value != FProtocol) ReleaseProtocol();
  FProtocol = Value;
  FProtocol->SetSetDeviceCompatible(this,
                                    [this](bool Compatible) { SetModuleCompatible(Compatible); });
}

void TBaseModule::ReleaseProtocol() {
  if (FProtocol && FProtocol->SetDeviceCompatibleOwner() == this)
    FProtocol->ClearSetDeviceCompatible();
  FProtocol = nullptr;
}

void TBaseModule::RequestReconfigure() { FLogic.ReconfigureModules(GetModuleName(), false); }

bool TBaseModule::SkipBecauseOfError(bool& ReadResult, bool IsErrorFrame) {
  if (ReadResult && IsErrorFrame) ReadResult = false;
  if (ReadResult) return false;
  if (!FManager.DeviceCompatible()) {
    try {
      if (IComChannel* port = FManager.ComPort()) port->ClearBuffer(cbRxOnly);
    } catch (...) {
      // The port may already be gone with the device; nothing to drop then.
    }
  }
  return true;
}

void TBaseModule::RegisterSessionError(const std::string& Text) const {
  FManager.RegisterSessionCommandError(Text);
}

TCommandArray TBaseModule::SimpleRequest(std::uint8_t Command) const {
  return TRequestBuilder(FProtocol ? FProtocol->PreambPC() : 0, Command).Finish();
}

bool TBaseModule::RunSession(const TCommandSession& Session) {
  if (!FProtocol || FManager.ShuttingDown()) return false;
  if (!Session.Identification && !ModuleCompatible()) return false;

  // The unsent marks are noted and the edits copied in one piece: an edit
  // landing in between would go out unnoted and lose its mark for good if
  // the device then refused the write.
  std::unique_lock manager(FManager.AtomicSection(), std::defer_lock);
  std::unique_lock vars(TVariable::AtomicSection(), std::defer_lock);
  if (!Session.Sent.Empty()) {
    manager.lock();
    vars.lock();
  }
  TSentSectionsGuard sent(DevState(), InternalUIStates(), Session.Sent);
  if (!Session.Sent.Empty()) FLogic.CopySectionsToDevState(Session.Sent, kSessionCopyOptions);
  if (vars.owns_lock()) {
    vars.unlock();
    manager.unlock();
  }

  TCommandArray request = Session.Prepare ? Session.Prepare() : SimpleRequest(Session.Command);
  TAnswerArray answer(Session.AnswerLength, 0);
  bool isErrorFrame = false;
  std::size_t written = 0;
  bool result;
  {
    TRepeatSetting repeat(*FProtocol, Session.RepeatCommandIfError);
    TCommandDelaySetting delay(*FProtocol, Session.CommandDelay);
    result = FProtocol->SendAndReceive(request, request.size(), written, answer, isErrorFrame);
  }
  if (Session.Exchange) *Session.Exchange = {!result || isErrorFrame, isErrorFrame, answer};
  if (SkipBecauseOfError(result, isErrorFrame)) return result;

  TAnswerDecoder reader(answer, Session.Offset, Session.Minimum);
  reader.SetReport(Session.Name, Session.Context);
  const bool verdict = Session.Decode ? Session.Decode(reader) : true;
  if (!reader.Complete()) {
    RegisterSessionError(reader.ShortAnswerText(Session.Tag.empty() ? SessionTag() : Session.Tag));
    return false;
  }
  // A device that refused the command (an action not acknowledged, an
  // answer from something else) kept what it held before; only what its
  // answer says is taken over, and the user interface learns nothing of it.
  if (!verdict) sent.Restore();
  reader.Commit();
  sent.Confirm();
  if (verdict && !Session.Received.Empty())
    FLogic.CopySectionsFromDevState(Session.Received, kSessionCopyOptions);
  return verdict;
}

bool TBaseModule::DoAction(std::uint8_t Param) { return SendAction(Param); }

bool TBaseModule::SendAction(std::uint8_t Param, std::function<TByteArray()> Data,
                             const TSectionNames& Sent) {
  const std::string tag = SessionTag();
  TCommandSession session;
  session.Name = "Decode_DoAction";
  session.Offset = kAnswerEchoDataOffset;
  session.Sent = Sent;
  // An unknown code is the caller's mistake: it is reported and never sent,
  // so that nothing unforeseen reaches the device.
  if (!FindActionAnswer(Param)) {
    RegisterSessionError(StrFormat("%s Prepare_DoAction {case}: Param = %d", tag.c_str(), Param));
    return false;
  }
  session.Prepare = [&] {
    TRequestBuilder request(FProtocol->PreambPC(), ActionCommand());
    request.Byte(Param);
    if (Data) request.Bytes(Data());
    return request.Finish();
  };
  session.Decode = [&](TAnswerDecoder& Reader) {
    Reader.Seek(kAnswerDataOffset);
    const std::uint8_t echo = Reader.Byte();
    const TActionAnswer* answer = FindActionAnswer(echo);
    if (!answer) {
      RegisterSessionError(StrFormat("%s Decode_DoAction {case}: Param = %d", tag.c_str(), echo));
      return false;
    }
    Reader.SetReport("Decode_DoAction " + std::string(answer->ErrorName),
                     StrFormat("Param = %d, ", echo));
    Reader.Require(answer->Minimum);
    return answer->Decode ? answer->Decode(Reader) : true;
  };
  return RunSession(session);
}

bool TBaseModule::SendConfirmedCommand(std::uint8_t Command, std::string Name,
                                       std::span<const std::uint8_t> Data) {
  TCommandSession session;
  session.Name = std::move(Name);
  session.Prepare = [&] {
    return TRequestBuilder(FProtocol->PreambPC(), Command).Bytes(Data).Finish();
  };
  session.Decode = [](TAnswerDecoder& Reader) { return Reader.Byte() == kAnswerAcknowledge; };
  return RunSession(session);
}

bool TBaseModule::RunTestSession(TCommandSession Session, bool RepeatCommandIfError,
                                 bool MarkPresent) {
  Session.Identification = true;
  Session.RepeatCommandIfError = RepeatCommandIfError;
  if (!RunSession(Session)) return false;
  if (MarkPresent) SetPresentInSession(true);
  RequestReconfigure();
  return true;
}

bool TBaseModule::LeaveInBootloaderMode() {
  if (!FManager.BootloaderMode()) return false;
  SetInternalModuleCompatible(false);
  return true;
}

bool TBaseModule::IdentifyAndReadInit(const std::function<bool()>& Identify) {
  if (LeaveInBootloaderMode()) return false;
  Identify();
  if (!ModuleCompatible()) return false;
  ReadInitParameters();
  return true;
}

}  // namespace trel
