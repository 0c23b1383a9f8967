#pragma once
// The car's engine controller as far as its trouble codes go: the codes it
// stores and holds pending, the freeze frame, and how it answers the
// services that read and clear them. The control channel sets all of it so
// that the tests can stage whatever the PC must cope with.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trel::sim {

class TObdCar {
 public:
  using TCodes = std::vector<uint16_t>;

  // How the next services on the car end: normally, with a plain error,
  // or with the negative answer code the car sent.
  enum class TJobError : uint8_t { None, Error, Protocol };

  // What one service came to.
  enum class TResult : uint8_t { Done, Error, Protocol, Refused };
  struct TOutcome {
    TResult Result = TResult::Done;
    uint8_t ProtocolCode = 0;  // for Protocol and Refused
  };

  // The negative answer of a car that will not clear its memory while the
  // engine runs: conditions not correct.
  static constexpr uint8_t ConditionsNotCorrect = 0x22;

  // A code word from its five characters (P0133 → 0x0133, U0073 → 0xC073);
  // nothing for anything else, lower case included, and for P0000, which
  // on the wire means "no code".
  static std::optional<uint16_t> ParseCode(std::string_view text);
  // A list of codes, or the single word "none" for an empty one; nothing
  // for an empty list, a bad code or a code given twice.
  static std::optional<TCodes> ParseCodes(std::span<const std::string> words);

  TObdCar();

  const TCodes& Stored() const { return FStored; }
  const TCodes& Pending() const { return FPending; }
  // The code whose freeze frame the car keeps; 0: none.
  uint16_t FreezeCode() const { return FFreezeCode; }

  // New stored codes bring the freeze frame of the first of them, as a
  // car records it with the first fault it detects.
  void SetStored(TCodes codes);
  void SetPending(TCodes codes) { FPending = std::move(codes); }
  void SetFreezeCode(uint16_t code) { FFreezeCode = code; }
  void SetJobError(TJobError error, uint8_t protocolCode = 0);
  void SetRefuseClearWhileRunning(bool refuse) { FRefuseWhileRunning = refuse; }

  TOutcome Read() const;
  // Clears the codes, pending codes and freeze frame unless the outcome
  // says otherwise.
  TOutcome Clear(bool engineRunning);

 private:
  TOutcome JobError() const;

  TCodes FStored, FPending;
  uint16_t FFreezeCode = 0;
  TJobError FJobError = TJobError::None;
  uint8_t FJobErrorCode = 0;
  bool FRefuseWhileRunning = false;
};

}  // namespace trel::sim
