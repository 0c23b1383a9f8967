#include "core/Bootloader.h"

#include "core/Layouts.h"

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

constexpr uint8_t ProductFamilyGasEcu = 99;
constexpr size_t IdentityPrefix = 60;  // application identity shared with the bootloader

std::vector<uint8_t> Confirm() { return {ConfirmByte}; }

}  // namespace

TBootloader::TBootloader(uint8_t mainVersion, uint8_t releaseVersion)
    : FMain(mainVersion), FRelease(releaseVersion) {}

bool TBootloader::ExtendedInfo() const { return Passes(ExtendedGates, FMain, FRelease); }
bool TBootloader::NoPetrolAddInfo() const { return Passes(NoPetrolAddGates, FMain, FRelease); }

TBootloader::TOutcome TBootloader::Handle(const TRequest& request,
                                          const TByteStore::TBlock& identity) {
  const uint8_t command = request.Command();
  auto answer = [&](std::vector<uint8_t> data) {
    return BuildAnswer(PreambleBootAnswer, command, data);
  };
  auto refuse = [&](TRefusal why) {
    return BuildErrorFrame(PreambleBootAnswer, command, static_cast<uint8_t>(why));
  };
  const bool bare = request.Bytes.size() == 4;
  switch (static_cast<TBootCommand>(command)) {
    case TBootCommand::Test:
      if (!bare) return {refuse(TRefusal::BadLength)};
      return {answer({FMain, FRelease, ProductFamilyGasEcu})};
    case TBootCommand::Info:
      if (!bare) return {refuse(TRefusal::BadLength)};
      return {answer(InfoData(identity))};
    case TBootCommand::Reset: {
      if (!bare) return {refuse(TRefusal::BadLength)};
      // With the emergency flag still set the bootloader restarts into
      // itself: the reset is confirmed but the application does not run.
      TOutcome out{answer(Confirm())};
      out.StartApplication = (FBitOptions & EmergencyActive) == 0;
      return out;
    }
    case TBootCommand::Action:
      return Action(request);
    case TBootCommand::ChangeBaud: {
      if (request.Bytes.size() != 5) return {refuse(TRefusal::BadLength)};
      const unsigned baud = BaudFromCode(request.Data()[0]);
      if (baud == 0) return {refuse(TRefusal::BadParameter)};
      TOutcome out{answer(Confirm())};
      out.NewBaud = baud;
      return out;
    }
  }
  return {refuse(TRefusal::UnknownCommand)};
}

TBootloader::TOutcome TBootloader::Action(const TRequest& request) {
  const uint8_t command = request.Command();
  if (request.Bytes.size() != 5)
    return {BuildErrorFrame(PreambleBootAnswer, command, uint8_t(TRefusal::BadLength))};
  const uint8_t action = request.Data()[0];
  switch (action) {
    case 1:  // read the emergency flags
      return {BuildAnswer(PreambleBootAnswer, command, std::vector<uint8_t>{action, FBitOptions})};
    case 2:  // clear them
      FBitOptions = 0;
      return {BuildAnswer(PreambleBootAnswer, command, std::vector<uint8_t>{action, FBitOptions})};
    case 3:  // keep or give up a changed link speed
    case 4: {
      TOutcome out{BuildAnswer(PreambleBootAnswer, command, std::vector<uint8_t>{action})};
      out.ReturnTo9600Allowed = action == 4;
      return out;
    }
    default:
      return {BuildErrorFrame(PreambleBootAnswer, command, uint8_t(TRefusal::BadParameter))};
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
    data.push_back(identity[64]);                                       // service mode
    data.insert(data.end(), identity.begin() + 65, identity.begin() + 69);  // minimum PC version
  } else {
    // Older bootloaders carry the hardware type in bits 1..2.
    data.push_back(static_cast<uint8_t>(((hardwareVersion - 1) & 3) << 1));
  }
  if (NoPetrolAddInfo()) data.push_back(identity[69]);
  return data;
}

}  // namespace trel::sim
