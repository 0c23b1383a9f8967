#pragma once

// Stand-ins for the connection manager and the application logic, a small
// module with one command of each kind, and a scripted gas-ECU-style device
// that answers the program's real frame protocol through an in-memory line.

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "comm/Checksum.h"
#include "comm/MemoryChannel.h"
#include "comm/TrelProtocol.h"
#include "devices/BaseModule.h"
#include "devices/RequestBuilder.h"
#include "devices/VariableRec.h"
#include "model/AtomicSection.h"
#include "model/DevState.h"
#include "model/Variable.h"

namespace trel::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kPreambPC = 0xC3;
inline constexpr std::uint8_t kPreambMK = 0xD3;
inline constexpr std::uint8_t kErrFrameByte = 0xEE;
inline constexpr std::uint8_t kErrFrameLen = 6;

// A device answer: preamble, length, echo, data, 8-bit sum.
inline Bytes Answer(std::uint8_t Command, const Bytes& Data) {
  Bytes frame{kPreambMK, static_cast<std::uint8_t>(Data.size() + 4), Command};
  frame.insert(frame.end(), Data.begin(), Data.end());
  frame.push_back(Sum8(frame));
  return frame;
}
inline Bytes ErrorFrame() { return Answer(kErrFrameByte, {0x01, 0x02}); }

// The manager's rules that matter to modules: a lost device clears every
// top-level module that allows it; bootloader mode excludes a device.
class TFakeManager : public IModuleManager {
 public:
  void AddModule(TBaseModule& Module) override { Modules.push_back(&Module); }
  void RemoveModule(TBaseModule& Module) override {
    Modules.erase(std::remove(Modules.begin(), Modules.end(), &Module), Modules.end());
  }
  bool DeviceCompatible() const override { return FDeviceCompatible; }
  void SetDeviceCompatible(bool Value) override {
    FDeviceCompatible = Value;
    if (Value) FBootloaderMode = false;
    if (Value) return;
    for (TBaseModule* module : Modules)
      if (!module->Parent() && module->ChangeCompatiblityAllowed())
        module->SetModuleCompatible(false);
  }
  bool OffLineMode() const override { return OffLine; }
  bool BootloaderMode() const override { return FBootloaderMode; }
  void SetBootloaderMode(bool Value) override {
    FBootloaderMode = Value;
    if (Value) SetDeviceCompatible(false);
  }
  void RegisterSessionCommandError(const std::string& Text) override { Errors.push_back(Text); }
  IComChannel* ComPort() override { return Port; }
  TGlobalDevState& InternalDevState() override { return GlobalDevState; }
  TAtomicSection& AtomicSection() override { return Section; }
  void SetEmptyDevice() override { EmptyDevice = true; }
  void SetRefreshHardwareLockRequired() override { HardwareLockRefresh = true; }
  bool TesterSkipExecute() const override { return TesterSkip; }
  TComBaudRate BaudRateSafeDefault() const override { return comBR9600; }
  TComBaudRate BaudRateFastDefault() const override { return comBR38400; }
  TComBaudRate CurrentBaudRate() const override { return BaudRate; }
  TThreadOptions ThreadOptions() const override { return Options; }
  bool TimerThreadShortExit() const override { return ShortExit; }
  void SetForceRefreshUIRequired() override { ++ForceRefreshes; }
  void SetUpdateUIRequired() override { ++UpdateRequests; }
  bool AdapterStandalone() const override { return Standalone; }

  std::vector<TBaseModule*> Modules;
  std::vector<std::string> Errors;
  IComChannel* Port = nullptr;
  bool OffLine = false;
  bool EmptyDevice = false;
  bool HardwareLockRefresh = false;
  bool TesterSkip = false;
  TComBaudRate BaudRate = comBR9600;
  TThreadOptions Options = ThreadOption(optRealVariables);
  bool ShortExit = false;
  int ForceRefreshes = 0;
  int UpdateRequests = 0;
  bool Standalone = false;
  TGlobalDevState GlobalDevState;
  TAtomicSection Section{"Fake manager", TAtomicSection::RankManager};

 private:
  bool FDeviceCompatible = false;
  bool FBootloaderMode = false;
};

// Copies sections between index-aligned device and user-interface lists and
// logs what it was asked.
class TFakeLogic : public IModuleLogic {
 public:
  void Link(TVariableList& Dev, TVariableList& UI) { Pairs.push_back({&Dev, &UI}); }

  void CopyFromDevState(TSectionName Section, TVariableCopyOptions) override {
    Log.push_back("from:" + std::string(SectionName(Section)));
    for (auto [dev, ui] : Pairs) Copy(*dev, *ui, Section);
    // Like the module set: the states' own step after every copy.
    for (auto [dev, ui] : Pairs)
      if (auto* state = dynamic_cast<TBaseDevState*>(ui)) state->CopyExtraFromDevState();
  }
  void CopySectionsFromDevState(const TSectionNames& Sections, TVariableCopyOptions O) override {
    Sections.ForEach([&](TSectionName s) { CopyFromDevState(s, O); });
  }
  void CopyToDevState(TSectionName Section, TVariableCopyOptions) override {
    Log.push_back("to:" + std::string(SectionName(Section)));
    for (auto [dev, ui] : Pairs) {
      Copy(*ui, *dev, Section);
      // Like the real state: what goes to the device is no longer unsent.
      for (TVariable* v : *ui)
        if (v->Section() == SectionName(Section)) v->SetDirty(false);
    }
  }
  void CopySectionsToDevState(const TSectionNames& Sections, TVariableCopyOptions O) override {
    if (BeforeCopyToDevState) BeforeCopyToDevState();
    Sections.ForEach([&](TSectionName s) { CopyToDevState(s, O); });
  }
  void ReconfigureModules(const std::string& ModuleName, bool ShortSelect) override {
    Log.push_back("reconfigure:" + ModuleName + (ShortSelect ? ":short" : ""));
  }

  std::vector<std::string> Log;
  // Runs as a write session copies the user's edits to the device state.
  std::function<void()> BeforeCopyToDevState;

 private:
  // By name, as the real copy pairs them: a user-interface state has views
  // and values of its own that the device state lacks.
  static void Copy(TVariableList& From, TVariableList& To, TSectionName Section) {
    for (int i = 0; i < From.VariableCount(); ++i) {
      TVariable& from = *From.Variables(i);
      if (from.Section() != SectionName(Section)) continue;
      if (TVariable* to = To.VariableByName(from.Name()))
        to->SetRawData(from.RawData(), vcCopyData, true);
    }
  }
  std::vector<std::pair<TVariableList*, TVariableList*>> Pairs;
};

// One state's variables: the identification, information and settings
// blocks of a small device.
struct TTestStateVars {
  explicit TTestStateVars(TVariableList& L)
      : TestMain(*TByteVariable::Create(&L, "AppTest:TestMain", "")),
        TestRelease(*TByteVariable::Create(&L, "AppTest:TestRelease", "")),
        TestFamily(*TByteVariable::Create(&L, "AppTest:TestFamily", "")),
        InfoA(*TByteVariable::Create(&L, "AppInfo:InfoA", "")),
        InfoB(*TWordVariable::Create(&L, "AppInfo:InfoB", "")),
        InfoNew(*TByteVariable::Create(&L, "AppInfo:InfoNew", "")),
        ParamX(*TWordVariable::CreateParam(&L, "AppBasic:ParamX", 0, "")),
        ParamY(*TByteVariable::CreateParam(&L, "AppBasic:ParamY", 0, "")) {}
  TByteVariable& TestMain;
  TByteVariable& TestRelease;
  TByteVariable& TestFamily;
  TByteVariable& InfoA;
  TWordVariable& InfoB;
  TByteVariable& InfoNew;
  TWordVariable& ParamX;
  TByteVariable& ParamY;
};

// A module with one command of each kind:
//   0x01 test: main, release, and from release 'B' on the family byte;
//   0x02 information: InfoA, InfoB, and InfoNew when the device is newer;
//        answers are at least 8 bytes long whatever is decoded;
//   0x07 / 0x08 read / write of the settings block ParamX, ParamY;
//   0x04 actions: 1 acknowledged, 2 confirmed, 3 answers a 16-bit value.
class TTestModule : public TBaseModule {
 public:
  static constexpr std::uint8_t kReadParams = 0x07;
  static constexpr std::uint8_t kWriteParams = 0x08;
  static constexpr std::size_t kInfoMinimum = 8;

  TTestModule(IModuleManager& M, IModuleLogic& L, TBaseProtocol* P, std::string Name = "Test")
      : TBaseModule(M, L, P),
        FName(std::move(Name)),
        Dev(&M.InternalDevState()),
        UI(nullptr, &Dev),
        D(Dev),
        U(UI) {
    FInternalUIStates = {&UI};
  }

  std::string GetModuleName() const override { return FName; }
  void AddRecorderVariables(TVariableRecList& RecList) override {
    RecList.Add(&U.InfoB, 0, 100, 0xFF0000, true, true, false);
  }
  void IsVariableRecordable(const TVariable&, bool&) override {}
  void InitCommunication() override {
    IdentifyAndReadInit([this] { return GetTest(false); });
  }
  void PrepareFileSections(TSectionNames& Sections) override { Sections.Include(snAppBasic); }
  void ReadInitParameters() override {
    ++ReadInitCount;
    GetInfo();
  }
  void TimerThreadWorkStep() override {}
  void WriteAllParameters(TDataTransferOptions) override { WriteParams(); }

  bool GetTest(bool Repeat) {
    TCommandSession s;
    s.Name = "Decode_GetTest";
    s.Command = cmdGetTest;
    s.Received = {snAppTest};
    s.Decode = [this](TAnswerDecoder& R) {
      R.Into(D.TestMain);
      const std::uint8_t release = R.Into(D.TestRelease)[0];
      if (release >= 'B') R.Into(D.TestFamily);
      return true;
    };
    return RunTestSession(std::move(s), Repeat, true);
  }
  bool GetInfo() {
    TCommandSession s;
    s.Name = "Decode_GetInfo";
    s.Command = cmdGetInfo;
    s.Minimum = kInfoMinimum;
    s.Received = {snAppInfo};
    s.Decode = [this](TAnswerDecoder& R) {
      R.Into(D.InfoA);
      R.Into(D.InfoB);
      if (NewerDevice) {
        R.Skip(2);
        R.Into(D.InfoNew);
      }
      return true;
    };
    return RunSession(s);
  }
  TDecodeStep DecodeParams() {
    return [this](TAnswerDecoder& R) {
      R.Into(D.ParamX);
      R.Into(D.ParamY);
      return true;
    };
  }
  bool ReadParams() {
    TCommandSession s;
    s.Name = "Decode_ReadParams";
    s.Command = kReadParams;
    s.Decode = DecodeParams();
    s.Received = {snAppBasic};
    return RunSession(s);
  }
  bool WriteParams() {
    TCommandSession s;
    s.Name = "Decode_ReadParams";
    s.Sent = {snAppBasic};
    s.Received = {snAppBasic};
    s.Prepare = [this] {
      return TRequestBuilder(Protocol()->PreambPC(), kWriteParams)
          .Raw(D.ParamX)
          .Raw(D.ParamY)
          .Finish();
    };
    s.Decode = DecodeParams();
    return RunSession(s);
  }
  bool GoToBootloader() { return SendConfirmedCommand(cmdGoToBootloader, "Decode_GoToBootloader"); }

  using TBaseModule::RunSession;
  using TBaseModule::SendAction;
  using TBaseModule::SetInternalModuleCompatible;

  std::string FName;
  TBaseDevState Dev;
  TBaseDevState UI;
  TTestStateVars D;
  TTestStateVars U;
  bool NewerDevice = false;
  TActionAnswer FValueAnswer{"{doACT_TEST_VALUE}", 7, [this](TAnswerDecoder& R) {
                               const std::uint16_t v = R.Word();
                               R.Apply([this, v] { LastValue = v; });
                               return true;
                             }};
  int ReadInitCount = 0;
  std::uint16_t LastValue = 0;

 protected:
  TBaseDevState* DevState() const override { return const_cast<TBaseDevState*>(&Dev); }
  const TActionAnswer* FindActionAnswer(std::uint8_t Code) const override {
    switch (Code) {
      case 1:
        return &ActionAcknowledge();
      case 2:
        return &ActionConfirm();
      case 3:
        return &FValueAnswer;
      default:
        return nullptr;
    }
  }
};

// A device on an in-memory line: each request the program writes gets the
// next scripted answer (an empty answer: silence).
class TScriptedDevice {
 public:
  explicit TScriptedDevice(TMemoryChannel& Line) : FLine(Line) {
    FLine.SetOnWrite([this](std::span<const std::uint8_t> Request) {
      Requests.emplace_back(Request.begin(), Request.end());
      if (FAnswers.empty()) return;
      FLine.QueueInput(FAnswers.front());
      FAnswers.pop_front();
    });
  }
  void Then(Bytes AnswerBytes) { FAnswers.push_back(std::move(AnswerBytes)); }
  std::size_t Unused() const { return FAnswers.size(); }
  std::vector<Bytes> Requests;

 private:
  TMemoryChannel& FLine;
  std::deque<Bytes> FAnswers;
};

}  // namespace trel::test
