#include "core/Bootloader.h"

#include <algorithm>

namespace trel::sim {

namespace {

// Bootloader versions from which the information answer carries the extra
// fields: (main version, first release).
struct TVersionGate {
  uint8_t Main, Release;
};
constexpr TVersionGate ExtendedGates[] = {{7, 4}, {8, 2}, {5, 4}, {9, 4}};
constexpr TVersionGate NoPetrolAddGates[] = {{7, 6}, {8, 4}, {5, 6}, {9, 6}};

template <size_t N>
bool Passes(const TVersionGate (&gates)[N], uint8_t main, uint8_t release) {
  for (const auto& gate : gates)
    if (gate.Main == main && release >= gate.Release) return true;
  return false;
}

constexpr size_t IdentityPrefix = 60;  // application identity shared with the bootloader

// Where the common flash records sit in the identity block: the five tester
// values, service mode and no-petrol-add of the first; serial number and
// production date of the second.
constexpr size_t Common1Offset = 48, ServiceModeOffset = 64, NoPetrolAddOffset = 69;
constexpr size_t Common2Offset = 53, Common2Length = 7;
constexpr uint8_t Common1Min = 5, Common1Max = 7;

constexpr uint8_t Done = 0;  // status byte of a command that worked

}  // namespace

TBootloader::TBootloader(uint8_t mainVersion, uint8_t releaseVersion, uint8_t family)
    : FMain(mainVersion), FRelease(releaseVersion), FFamily(family) {}

bool TBootloader::ExtendedInfo() const { return Passes(ExtendedGates, FMain, FRelease); }
bool TBootloader::NoPetrolAddInfo() const { return Passes(NoPetrolAddGates, FMain, FRelease); }

void TBootloader::RejectBlocks(unsigned count, uint8_t error4, uint8_t error5) {
  FRejectCount = count;
  FReject4 = error4;
  FReject5 = error5;
}

TBootloader::TBytes TBootloader::Answer(uint8_t command, const TBytes& data) const {
  return BuildAnswer(PreambleBootAnswer, command, data);
}

TBootloader::TBytes TBootloader::Refuse(uint8_t command, TRefusal why) const {
  return BuildErrorFrame(PreambleBootAnswer, command, static_cast<uint8_t>(why));
}

TBootloader::TOutcome TBootloader::Handle(const TRequest& request, TByteStore::TBlock& identity) {
  const uint8_t command = request.Command();
  const size_t length = request.Bytes.size();
  const bool bare = length == 4;
  switch (static_cast<TBootCommand>(command)) {
    case TBootCommand::Test:
      if (!bare) return {Refuse(command, TRefusal::BadLength)};
      return {Answer(command, {FMain, FRelease, FFamily})};
    case TBootCommand::Info:
      if (!bare) return {Refuse(command, TRefusal::BadLength)};
      return {Answer(command, InfoData(identity))};
    case TBootCommand::Reset:
      if (!bare) return {Refuse(command, TRefusal::BadLength)};
      return Reset();
    case TBootCommand::Action:
      return Action(request);
    case TBootCommand::ProgramBlock:
      if (length != UpdateBlockSize + 4) return {Refuse(command, TRefusal::BadLength)};
      return {Answer(command, ProgramBlock(request.Data()))};
    case TBootCommand::MassErase: {
      if (!bare) return {Refuse(command, TRefusal::BadLength)};
      FFlash.Erase();
      TOutcome out{Answer(command, {Done})};
      out.DelayMs = FEraseMs;
      return out;
    }
    case TBootCommand::SetFirstTimeFlag:
      if (!bare) return {Refuse(command, TRefusal::BadLength)};
      FFirstTimeFlag = true;
      return {Answer(command, {Done})};
    case TBootCommand::ReadSpecialArea:
    case TBootCommand::WriteSpecialSector:
      return Special(request);
    case TBootCommand::ReadCommon1:
    case TBootCommand::WriteCommon1:
    case TBootCommand::ReadCommon2:
    case TBootCommand::WriteCommon2:
      return Common(request, identity);
    case TBootCommand::ChangeBaud: {
      if (length != 5) return {Refuse(command, TRefusal::BadLength)};
      const unsigned baud = BaudFromCode(request.Data()[0]);
      if (baud == 0) return {Refuse(command, TRefusal::BadParameter)};
      TOutcome out{Answer(command, {ConfirmByte})};
      out.NewBaud = baud;
      return out;
    }
    case TBootCommand::GoToAppService:
      // Older bootloaders do not have the command.
      if (!ExtendedInfo()) break;
      if (!bare) return {Refuse(command, TRefusal::BadLength)};
      return {Answer(command, {ConfirmByte})};
  }
  return {Refuse(command, TRefusal::UnknownCommand)};
}

// The reset is always confirmed; what runs afterwards depends on the flags
// and on what the flash holds. Either way the device restarts at the safe
// link speed with its default of falling back to it.
TBootloader::TOutcome TBootloader::Reset() {
  TOutcome out{Answer(uint8_t(TBootCommand::Reset), {ConfirmByte})};
  out.NewBaud = 9600;
  out.ReturnTo9600Allowed = true;
  // With the emergency flag still set the bootloader restarts into itself.
  if (FBitOptions & EmergencyActive) return out;
  const auto check = FFlash.Check();
  if (check.Verdict == TFlashArea::TVerdict::Broken) {
    // No application to run: the bootloader holds the device and says why.
    FBitOptions = EmergencyActive | EmergencyCrc;
    return out;
  }
  FFlash.Started();
  out.StartApplication = true;
  out.NewFirmware = check.Tag;
  return out;
}

// Answer: acknowledgement, first and second error byte (0, 0: written).
TBootloader::TBytes TBootloader::ProgramBlock(std::span<const uint8_t> block) {
  if (FRejectCount > 0) {
    --FRejectCount;
    return {ConfirmByte, FReject4, FReject5};
  }
  // Flash that was not erased cannot take new data.
  if (!FFlash.Erased()) return {ConfirmByte, BlockNotErased, 0};
  // The same block right after itself is the program sending it again
  // because the answer got lost on the line: it was written the first
  // time, so it is answered as written and not written twice. Two equal
  // neighbouring blocks of an image could not be told from a repeat; the
  // simulator's images, with their pseudo-random payload, have none.
  if (FFlash.EndsWith(block)) return {ConfirmByte, Done, 0};
  if (!FFlash.Append(block)) return {ConfirmByte, BlockFlashFull, 0};
  return {ConfirmByte, Done, 0};
}

TBootloader::TOutcome TBootloader::Common(const TRequest& request, TByteStore::TBlock& identity) {
  const uint8_t command = request.Command();
  const auto data = request.Data();
  switch (static_cast<TBootCommand>(command)) {
    case TBootCommand::ReadCommon1: {
      if (data.size() != 1) return {Refuse(command, TRefusal::BadLength)};
      const uint8_t length = data[0];
      if (length < Common1Min || length > Common1Max)
        return {Refuse(command, TRefusal::BadParameter)};
      TBytes out(identity.begin() + Common1Offset, identity.begin() + Common1Offset + Common1Min);
      if (length > 5) out.push_back(identity[ServiceModeOffset]);
      if (length > 6) out.push_back(identity[NoPetrolAddOffset]);
      return {Answer(command, out)};
    }
    case TBootCommand::WriteCommon1: {
      if (data.size() < Common1Min || data.size() > Common1Max)
        return {Refuse(command, TRefusal::BadLength)};
      std::copy_n(data.begin(), Common1Min, identity.begin() + Common1Offset);
      if (data.size() > 5) identity[ServiceModeOffset] = data[5];
      if (data.size() > 6) identity[NoPetrolAddOffset] = data[6];
      return {Answer(command, {Done})};
    }
    case TBootCommand::ReadCommon2:
      if (data.size() != 1) return {Refuse(command, TRefusal::BadLength)};
      if (data[0] != Common2Length) return {Refuse(command, TRefusal::BadParameter)};
      return {Answer(command, TBytes(identity.begin() + Common2Offset,
                                     identity.begin() + Common2Offset + Common2Length))};
    default:  // WriteCommon2
      if (data.size() != Common2Length) return {Refuse(command, TRefusal::BadLength)};
      std::copy(data.begin(), data.end(), identity.begin() + Common2Offset);
      return {Answer(command, {Done})};
  }
}

TBootloader::TOutcome TBootloader::Special(const TRequest& request) {
  const uint8_t command = request.Command();
  const auto data = request.Data();
  if (command == uint8_t(TBootCommand::ReadSpecialArea)) {
    if (!data.empty()) return {Refuse(command, TRefusal::BadLength)};
    TBytes out{Done};
    out.insert(out.end(), FSpecial.begin(), FSpecial.end());
    return {Answer(command, out)};
  }
  if (data.size() != 5) return {Refuse(command, TRefusal::BadLength)};
  const uint8_t sector = data[0];
  if (sector >= SpecialSectors) return {Refuse(command, TRefusal::BadParameter)};
  std::copy_n(data.begin() + 1, 4, FSpecial.begin() + sector * 4);
  return {Answer(command, {Done})};
}

TBootloader::TOutcome TBootloader::Action(const TRequest& request) {
  const uint8_t command = request.Command();
  if (request.Bytes.size() != 5) return {Refuse(command, TRefusal::BadLength)};
  const uint8_t action = request.Data()[0];
  switch (action) {
    case 1:  // read the emergency flags
      return {Answer(command, {action, FBitOptions})};
    case 2:  // clear them
      FBitOptions = 0;
      return {Answer(command, {action, FBitOptions})};
    case 3:  // keep or give up a changed link speed
    case 4: {
      TOutcome out{Answer(command, {action})};
      out.ReturnTo9600Allowed = action == 4;
      return out;
    }
    default:
      return {Refuse(command, TRefusal::BadParameter)};
  }
}

std::vector<uint8_t> TBootloader::InfoData(const TByteStore::TBlock& identity) const {
  std::vector<uint8_t> data(identity.begin(), identity.begin() + IdentityPrefix);
  // The bootloader reports its own versions.
  data[26] = FMain;
  data[27] = FRelease;
  data.push_back(FBitOptions);
  const uint8_t hardwareVersion = identity[63];
  if (ExtendedInfo()) {
    data.push_back(identity[64]);                                           // service mode
    data.insert(data.end(), identity.begin() + 65, identity.begin() + 69);  // minimum PC version
  } else {
    // Older bootloaders carry the hardware type in bits 1..2.
    data.push_back(static_cast<uint8_t>(((hardwareVersion - 1) & 3) << 1));
  }
  if (NoPetrolAddInfo()) data.push_back(identity[69]);
  return data;
}

}  // namespace trel::sim
