// The gas ECU's action command (0x04): what each action carries after its
// code and how its answer is judged.

#include <algorithm>
#include <cmath>

#include "devices/RequestBuilder.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/TrelLayouts.h"

namespace trel {

namespace {

// A time in ms as ECU timer ticks (187 a millisecond), cut toward zero and
// held to what 16 bits carry.
std::uint16_t TicksOf(double Ms) {
  // Ticks at 187 a millisecond: 2.5 ms gives 467.5, cut to 467. A negative time clamps to 0 and
  // anything past about 350.4 ms clamps to 65535. A NaN product becomes 0 before the clamp,
  // because std::clamp compares and NaN fails every comparison, which would leave a value no
  // uint16 can take.
  const double ticks = std::trunc(Ms * 187.0);
  return static_cast<std::uint16_t>(std::clamp(std::isnan(ticks) ? 0.0 : ticks, 0.0, 65535.0));
}

// High byte first: 467 (0x01D3) appends 0x01 and then 0xD3.
void AppendWord(TByteArray& Data, std::uint16_t Value) {
  Data.push_back(static_cast<std::uint8_t>(Value >> 8));
  Data.push_back(static_cast<std::uint8_t>(Value));
}

// The variable's raw bytes go out as they stand, with no conversion or reordering.
void AppendRaw(TByteArray& Data, const TVariable& Variable) {
  const auto raw = Variable.RawData();
  Data.insert(Data.end(), raw.begin(), raw.end());
}

}  // namespace

// Fills one slot per TActionAnswerClass, indexed by the enum's value, and FindActionAnswer reads
// them back through an action's Answer class. Each entry pairs an error name, a minimum answer
// length that DoAction passes to Reader.Require, and a decoder whose state changes go through
// Reader.Apply.
void TModuleTrel::BuildActionAnswers() {
  using enum TActionAnswerClass;
  auto at = [this](TActionAnswerClass Class) -> TActionAnswer& {
    return FActionAnswers[static_cast<std::size_t>(Class)];
  };
  at(Acknowledge) = ActionAcknowledge();
  at(Confirm) = ActionConfirm();
  // The lock answer carries no field read here; it only asks the manager to read the hardware lock
  // again.
  at(Lock) = {"{doACT_APP_LockDevice}", 5, [this](TAnswerDecoder& Reader) {
                Reader.Apply([this] { Manager().SetRefreshHardwareLockRequired(); });
                return true;
              }};
  // A refused code still changes what the ECU shows: the lock is read again.
  at(Unlock) = {"{doACT_APP_unLockDevice}", 6, [this](TAnswerDecoder& Reader) {
                  // A nonzero byte means the ECU refused the code, so the decoder returns false.
                  // The lock is still re-read either way.
                  const std::uint8_t refused = Reader.Byte();
                  Reader.Apply([this] { Manager().SetRefreshHardwareLockRequired(); });
                  return refused == 0;
                }};
  at(Markers) = {
      "{doACT_APP_xSoftwareMarkers}", 6, [this](TAnswerDecoder& Reader) {
        Reader.Into(FDevState.Var(tvSoftwareMarkers));
        Reader.Apply([this] { Logic().CopyFromDevState(snSoftMarkers, kSessionCopyOptions); });
        return true;
      }};
  at(TestState) = {"{doACT_APP_GET_STATE}", 15, [this](TAnswerDecoder& Reader) {
                     DecodeBlock(Reader, kTrelTestStateLayout, FDevState.Vars(), Release());
                     // After the layout is decoded, the reader goes back to the byte three past
                     // the answer's start to read the global flags.
                     Reader.Seek(Reader.StartOffset() + 3);
                     const std::uint8_t global = Reader.Byte();
                     Reader.Apply([this, global] {
                       // Each flag is one bit of the same byte. For example, 0x89 sets the
                       // request, active-test-mode and normal-mode flags and clears the other two.
                       FIsTestModeRequest = global & 0x01;
                       FIsTestModeInit = global & 0x02;
                       FIsTestModeInitCanErr = global & 0x04;
                       FIsTestModeActive = global & 0x08;
                       FIsNormalModeActive = global & 0x80;
                       Logic().CopyFromDevState(snTestMode, kSessionCopyOptions);
                     });
                     return true;
                   }};
  at(TestMode) = {"{TEST_MODE}", 6, [this](TAnswerDecoder& Reader) {
                    const std::uint8_t result = Reader.Byte();
                    Reader.Apply([this, result] { FTestModeInitResult = result; });
                    return true;
                  }};
  at(RelayMask) = {"{doACT_APP_getGasRelayEmulatorState}", 6, [this](TAnswerDecoder& Reader) {
                     const std::uint8_t mask = Reader.Byte();
                     Reader.Apply([this, mask] { FRelayEmulatorOnOffMask = mask; });
                     return true;
                   }};
  at(RawRpm) = {"{doACT_APP_getRpmWithoutAverage}", 7, [this](TAnswerDecoder& Reader) {
                  const std::uint16_t rpm = Reader.Word();
                  Reader.Apply([this, rpm] { FRpmWithoutAverage = rpm; });
                  return true;
                }};
  at(PanelInfo) = {
      "{doACT_APP_panelRGB_getInfo}", 16, [this](TAnswerDecoder& Reader) {
        DecodeBlock(Reader, kTrelPanelInfoLayout, FDevState.Vars(), Release());
        Reader.Apply([this] { Logic().CopyFromDevState(snAppReadings, kSessionCopyOptions); });
        return true;
      }};
}

// An action code the table does not know gives nullptr. DoAction's decoder reports that as a
// session error.
const TActionAnswer* TModuleTrel::FindActionAnswer(std::uint8_t Code) const {
  const TTrelAction* action = FindTrelAction(Code);
  return action ? &FActionAnswers[static_cast<std::size_t>(action->Answer)] : nullptr;
}

TSectionNames TModuleTrel::ActionSentSections(TActionData Data) const {
  // The only places where readings travel from the user interface to the
  // ECU: the user sets the emulator masks, the valve output, the software
  // markers or the inspection settings and the action sends them.
  switch (Data) {
    case TActionData::EmulatorMask:
    case TActionData::ValvePin:
    case TActionData::TransistorMask:
      return {snAppReadings};
    case TActionData::SoftwareMarkers:
      return {snSoftMarkers};
    case TActionData::NextInspection:
      return {snAppChanges};
    // Every other action sends nothing taken from a section, so it marks no section as sent.
    default:
      return {};
  }
}

// Builds the bytes that follow the action code in the request; None and any case that appends
// nothing give an empty array.
TByteArray TModuleTrel::ActionData(TActionData Data) const {
  TByteArray data;
  switch (Data) {
    case TActionData::None:
      break;
    case TActionData::AutoCalibration: {
      const TAutoCalibrationParams& p = FAutoCalibrationParams;
      // Five bytes in all: offset ticks, option byte, minimum-time ticks. With a 1 ms offset, all
      // cylinders and the Mazda option, they start 0x00 0xBB 0x03.
      AppendWord(data, TicksOf(p.InitialOffset));
      data.push_back(static_cast<std::uint8_t>((p.OptionAllCylinders ? 0x01 : 0) |
                                               (p.OptionMazdaCar ? 0x02 : 0)));
      AppendWord(data, TicksOf(p.MinInjTime));
      break;
    }
    case TActionData::SelectedCylinders:
      data.push_back(FGasInjsTestSelectedCylindersMask);
      break;
    case TActionData::EmulatorMask:
      AppendRaw(data, FDevState.Var(tvRealEmulatorsOnOffMask));
      break;
    case TActionData::ValvePin:
      AppendRaw(data, FDevState.Var(tvRealValvePin));
      break;
    case TActionData::LockCode:
      // The lock code goes out as one big-endian word.
      AppendWord(data, static_cast<std::uint16_t>(FDeviceLockCode));
      break;
    case TActionData::SoftwareMarkers:
      AppendRaw(data, FDevState.Var(tvSoftwareMarkers));
      break;
    case TActionData::TransistorMask:
      AppendRaw(data, FDevState.Var(tvRealTransistorEmulatorOnOffMask));
      break;
    case TActionData::NextInspection:
      AppendRaw(data, FDevState.Var(tvInspectionTimeDistRatio));
      AppendRaw(data, FDevState.Var(tvNextInspectionDistance));
      break;
    case TActionData::RelayEmulators:
      data.push_back(FRelayEmulatorOnOffMask);
      break;
    case TActionData::CamshaftRpm:
      AppendWord(data, FSetRpmFromCamshaft);
      break;
  }
  return data;
}

bool TModuleTrel::DoAction(std::uint8_t Param) {
  const TTrelAction* action = FindTrelAction(Param);
  if (!action) {
    // A code the ECU does not know is the caller's mistake: it is reported
    // and never sent, so that nothing unforeseen reaches the car.
    RegisterSessionError(StrFormat("[Trel] Prepare_DoAction {case}: Param = %d", Param));
    return false;
  }
  TCommandSession session;
  session.Name = "Decode_DoAction";
  // The answer's echoed data begins at kAnswerEchoDataOffset, and the session is told of it before
  // it runs.
  session.Offset = kAnswerEchoDataOffset;
  session.Sent = ActionSentSections(action->Data);
  // Prepare builds the request as the PC preamble, the action command, the action code and then
  // the data from ActionData.
  session.Prepare = [this, action] {
    TRequestBuilder request(Protocol()->PreambPC(), cmdTrelDoAction);
    request.Byte(action->Code);
    request.Bytes(ActionData(action->Data));
    return request.Finish();
  };
  // Decode captures answered by reference, so the session must be run within this call. That
  // happens at RunSession below.
  bool answered = false;
  session.Decode = [this, &answered](TAnswerDecoder& Reader) {
    answered = true;
    // The decoder follows the code the ECU echoes, not the one sent, so the answer's layout comes
    // from that echo.
    Reader.Seek(kAnswerDataOffset);
    const std::uint8_t echo = Reader.Byte();
    const TActionAnswer* answer = FindActionAnswer(echo);
    if (!answer) {
      RegisterSessionError(StrFormat("[Trel] Decode_DoAction {case}: Param = %d", echo));
      return false;
    }
    Reader.SetReport("Decode_DoAction " + std::string(answer->ErrorName),
                     StrFormat("Param = %d, ", echo));
    Reader.Require(answer->Minimum);
    // An answer class with no decoder succeeds once its minimum length has been required.
    return answer->Decode ? answer->Decode(Reader) : true;
  };
  const bool result = RunSession(session);
  // Whatever the ECU made of it, an action it answered may have changed its
  // settings; one that only reads did not.
  if (answered && !action->ReadsOnly) FWriteSettingsPerformed = true;
  return result;
}

}  // namespace trel
