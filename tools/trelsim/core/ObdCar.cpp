/*
 * Turns typed code text into the 16-bit words the car keeps, and runs the car's read and clear
 * services. The staged job error decides every outcome first. Read only reports that outcome and
 * never changes the memory. Clear empties the stored codes, pending codes and freeze frame only
 * when neither the job error nor the running-engine refusal stops it.
 */
#include "core/ObdCar.h"

#include <algorithm>

namespace trel::sim {

namespace {

constexpr std::string_view Letters = "PCBU";
constexpr std::string_view HexDigits = "0123456789ABCDEF";

// A code the car keeps from the start: a lean mixture on bank 1.
constexpr uint16_t LeanBank1 = 0x0171;

// Rejects any character outside the first `limit` hex digits, so a limit of 4 allows only 0 to 3.
// Lower case is not in the table and fails.
std::optional<unsigned> Digit(char c, unsigned limit) {
  const auto at = HexDigits.find(c);
  if (at == std::string_view::npos || at >= limit) return std::nullopt;
  return static_cast<unsigned>(at);
}

}  // namespace

std::optional<uint16_t> TObdCar::ParseCode(std::string_view text) {
  if (text.size() != 5) return std::nullopt;
  const auto letter = Letters.find(text[0]);
  if (letter == std::string_view::npos) return std::nullopt;
  // The letter's index (P 0 … U 3) becomes the top two bits.
  auto word = static_cast<unsigned>(letter);
  for (size_t i = 1; i < 5; ++i) {
    const auto digit = Digit(text[i], i == 1 ? 4 : 16);
    if (!digit) return std::nullopt;
    // The first digit adds two bits and the others four each: U0073 gives 3, 0xC, 0xC0, 0xC07,
    // then 0xC073.
    word = word << (i == 1 ? 2 : 4) | *digit;
  }
  if (word == 0) return std::nullopt;
  return static_cast<uint16_t>(word);
}

std::optional<TObdCar::TCodes> TObdCar::ParseCodes(std::span<const std::string> words) {
  // Checked before the empty test so that "none" alone gives an empty list. Beside other words,
  // "none" fails ParseCode because it has four characters.
  if (words.size() == 1 && words[0] == "none") return TCodes{};
  if (words.empty()) return std::nullopt;
  TCodes codes;
  for (const auto& word : words) {
    const auto code = ParseCode(word);
    if (!code || std::find(codes.begin(), codes.end(), *code) != codes.end()) return std::nullopt;
    codes.push_back(*code);
  }
  return codes;
}

// A new car starts with one stored code and its freeze frame, so the first read finds something.
TObdCar::TObdCar() : FStored{LeanBank1}, FFreezeCode(LeanBank1) {}

void TObdCar::SetStored(TCodes codes) {
  FStored = std::move(codes);
  FFreezeCode = FStored.empty() ? 0 : FStored.front();
}

void TObdCar::SetJobError(TJobError error, uint8_t protocolCode) {
  FJobError = error;
  // A protocol code given with Error or None is dropped, so JobError reports 0 for them.
  FJobErrorCode = error == TJobError::Protocol ? protocolCode : 0;
}

TObdCar::TOutcome TObdCar::JobError() const {
  switch (FJobError) {
    case TJobError::Error:
      return {TResult::Error, 0};
    case TJobError::Protocol:
      return {TResult::Protocol, FJobErrorCode};
    case TJobError::None:
      break;
  }
  return {};
}

TObdCar::TOutcome TObdCar::Read() const { return JobError(); }

// A failing line comes before the car's own refusal: the request never got
// an answer to refuse with.
TObdCar::TOutcome TObdCar::Clear(bool engineRunning) {
  if (FJobError != TJobError::None) return JobError();
  if (FRefuseWhileRunning && engineRunning) return {TResult::Refused, ConditionsNotCorrect};
  FStored.clear();
  FPending.clear();
  FFreezeCode = 0;
  return {};
}

}  // namespace trel::sim
