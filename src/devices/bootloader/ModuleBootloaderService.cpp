// The bootloader's commands that answer with a status byte: erasing, the
// first-time flag, and the factory area (identity record and special
// sectors) kept for service use.

#include "devices/DeviceInfo.h"
#include "devices/RequestBuilder.h"
#include "devices/bootloader/ModuleBootloader.h"

namespace trel {

namespace {
// The status byte value that means the command was carried out.
constexpr std::uint8_t kStatusDone = 0;
// Equal to kStatusDone, so a Status of 0 alone does not tell a finished command from a missing
// answer; the Error flag and the return value tell them apart.
constexpr std::uint8_t kStatusNothingCame = 0;
// The status is the first data byte of the answer.
constexpr std::size_t kStatusIndex = kAnswerDataOffset;
// The error frame carries its marker where an answer echoes the command.
constexpr std::size_t kErrorFrameStatusIndex = 2;

// Lengths of the first common record: the five base values, then service
// mode, then no-petrol-add.
constexpr std::uint8_t kCommon1WithServiceMode = 5;
// Len 5 sends or reads the five base values only, Len 6 adds service mode, and Len 7 adds
// no-petrol-add as well.
constexpr std::uint8_t kCommon1WithNoPetrolAdd = 6;
}  // namespace

// Frames the command code and Data, then succeeds only when the answer's first data byte is 0.
// When Exchange is given, it receives the raw answer and the failure flag, for callers that need
// more than true or false.
bool TModuleBootloader::SendStatusCommand(const TBootCommand& Command,
                                          std::span<const std::uint8_t> Data,
                                          TExchangeRecord* Exchange) {
  TCommandSession session;
  session.Name = Command.Name;
  session.CommandDelay = Command.DelayMs;
  session.Exchange = Exchange;
  session.Prepare = [&] {
    return TRequestBuilder(Protocol()->PreambPC(), Command.Code).Bytes(Data).Finish();
  };
  // A non-zero status makes the session fail just as a failed exchange would.
  session.Decode = [](TAnswerDecoder& Reader) { return Reader.Byte() == kStatusDone; };
  return RunSession(session);
}

bool TModuleBootloader::SendStatusCommandReporting(const TBootCommand& Command, bool& Error,
                                                   std::uint8_t& Status) {
  // Both outputs are set before the compatibility check, so a module that is not compatible
  // reports Error true and Status 0 without sending anything.
  Error = true;
  Status = kStatusNothingCame;
  if (!ModuleCompatible()) return false;
  TExchangeRecord exchange;
  const bool done = SendStatusCommand(Command, {}, &exchange);
  Error = exchange.Failed;
  // An error frame puts its marker at index 2, while a normal answer puts its status at
  // kStatusIndex; the size check leaves Status at 0 when the answer is too short or absent.
  const std::size_t index = exchange.Failed ? kErrorFrameStatusIndex : kStatusIndex;
  if (exchange.Answer.size() > index) Status = exchange.Answer[index];
  return done;
}

bool TModuleBootloader::FlashMassErase(bool& Error, std::uint8_t& Status) {
  return SendStatusCommandReporting(boot::FlashMassErase, Error, Status);
}

bool TModuleBootloader::EepromSetFirstTimeFlag(bool& Error, std::uint8_t& Status) {
  return SendStatusCommandReporting(boot::EepromSetFirstTimeFlag, Error, Status);
}

bool TModuleBootloader::EepromReadSpecialArea() {
  if (!SendStatusCommand(boot::EepromReadSpecialArea, {})) return false;
  // The area is copied into the logic only after a successful read, so a failed read leaves the
  // logic's values untouched.
  Logic().CopyFromDevState(snBootSpecial, kSessionCopyOptions);
  return true;
}

bool TModuleBootloader::EepromWriteSpecialSector(std::uint8_t Sector,
                                                 std::span<const std::uint8_t, 4> Data) {
  // The request data is the sector number followed by its four bytes, five bytes in all.
  std::uint8_t bytes[5] = {Sector, Data[0], Data[1], Data[2], Data[3]};
  return SendStatusCommand(boot::EepromWriteSpecialSector, bytes);
}

bool TModuleBootloader::FlashReadCommon1(std::uint8_t Len) {
  // Without a wired identity record there are no fields to fill, so nothing is sent.
  if (!FDeviceInfo) return false;
  const TDeviceInfo& info = *FDeviceInfo;
  TCommandSession session;
  session.Name = boot::FlashReadCommon1.Name;
  session.Received = {snDevInfo};
  session.Prepare = [&] {
    return TRequestBuilder(Protocol()->PreambPC(), boot::FlashReadCommon1.Code).Byte(Len).Finish();
  };
  // The fields are read in wire order, and Len decides how many trailing optional fields the
  // answer carries.
  session.Decode = [&](TAnswerDecoder& Reader) {
    Reader.Into(info.TesterProductName());
    Reader.Into(info.TesterKitType());
    Reader.Into(info.TesterApplicationType());
    Reader.Into(info.TesterHardwareCylinders());
    Reader.Into(info.TesterEmulatorType());
    if (Len > kCommon1WithServiceMode) Reader.Into(info.TesterServiceMode());
    if (Len > kCommon1WithNoPetrolAdd) Reader.Into(info.TesterNoPetrolAdd());
    return true;
  };
  return RunSession(session);
}

bool TModuleBootloader::FlashWriteCommon1(std::uint8_t Len) {
  if (!FDeviceInfo || !ModuleCompatible()) return false;
  const TDeviceInfo& info = *FDeviceInfo;
  // The logic's values are copied to the device state before the record's fields are read into the
  // request.
  Logic().CopyToDevState(snDevInfo, kSessionCopyOptions);
  TRequestBuilder request(Protocol()->PreambPC(), boot::FlashWriteCommon1.Code);
  request.Raw(info.TesterProductName())
      .Raw(info.TesterKitType())
      .Raw(info.TesterApplicationType())
      .Raw(info.TesterHardwareCylinders())
      .Raw(info.TesterEmulatorType());
  if (Len > kCommon1WithServiceMode) request.Raw(info.TesterServiceMode());
  if (Len > kCommon1WithNoPetrolAdd) request.Raw(info.TesterNoPetrolAdd());
  // The builder is used here only to lay out the fields in wire order; the span drops the leading
  // kAnswerDataOffset bytes and the final byte, and SendStatusCommand frames what remains again.
  const TCommandArray frame = request.Finish();
  // The request is the command code followed by the record: send its data.
  const std::span<const std::uint8_t> data(frame.begin() + kAnswerDataOffset, frame.end() - 1);
  return SendStatusCommand(boot::FlashWriteCommon1, data);
}

bool TModuleBootloader::FlashReadCommon2() {
  if (!FDeviceInfo) return false;
  const TDeviceInfo& info = *FDeviceInfo;
  TCommandSession session;
  session.Name = boot::FlashReadCommon2.Name;
  session.Received = {snDevInfo};
  session.Prepare = [&] {
    // Unlike the first record, this read always asks for the fixed kBootCommon2Length.
    return TRequestBuilder(Protocol()->PreambPC(), boot::FlashReadCommon2.Code)
        .Byte(kBootCommon2Length)
        .Finish();
  };
  session.Decode = [&](TAnswerDecoder& Reader) {
    Reader.Into(info.TesterSerialNumber());
    Reader.Into(info.TesterProductionYear());
    Reader.Into(info.TesterProductionMonth());
    Reader.Into(info.TesterProductionDay());
    return true;
  };
  return RunSession(session);
}

bool TModuleBootloader::FlashWriteCommon2() {
  if (!FDeviceInfo || !ModuleCompatible()) return false;
  const TDeviceInfo& info = *FDeviceInfo;
  Logic().CopyToDevState(snDevInfo, kSessionCopyOptions);
  // The same serialize-then-strip pattern as FlashWriteCommon1, with the four fixed fields and no
  // length choice.
  const TCommandArray frame = TRequestBuilder(Protocol()->PreambPC(), boot::FlashWriteCommon2.Code)
                                  .Raw(info.TesterSerialNumber())
                                  .Raw(info.TesterProductionYear())
                                  .Raw(info.TesterProductionMonth())
                                  .Raw(info.TesterProductionDay())
                                  .Finish();
  const std::span<const std::uint8_t> data(frame.begin() + kAnswerDataOffset, frame.end() - 1);
  return SendStatusCommand(boot::FlashWriteCommon2, data);
}

}  // namespace trel
