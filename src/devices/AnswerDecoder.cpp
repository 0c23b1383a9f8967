/*
 * Each read advances FPosition and raises FFurthest even when the bytes are missing. Missing bytes
 * come back as a zero buffer kept in FPads, so callers always get Count bytes. Into and Apply only
 * record entries in FStaged. Commit replays those entries against the answer, and only once
 * Expected shows every read fitted.
 */
#include "devices/AnswerDecoder.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "devices/TextFormat.h"
#include "model/Variable.h"

namespace trel {

namespace {

// Positions never wrap: a far seek or skip stays far past the answer.
std::size_t SaturatingAdd(std::size_t A, std::size_t B) {
  return B > SIZE_MAX - A ? SIZE_MAX : A + B;
}

}  // namespace

TAnswerDecoder::TAnswerDecoder(const TAnswerArray& Answer, std::size_t Offset, std::size_t Minimum)
    : FAnswer(Answer), FStartOffset(Offset), FPosition(Offset), FMinimum(Minimum) {}

std::size_t TAnswerDecoder::Expected() const {
  // FFurthest is one past the last byte read; one more is added for the checksum. With Offset 3
  // and a Word read, FFurthest is 5 and Expected is 6.
  const std::size_t needed = FFurthest > 0 ? SaturatingAdd(FFurthest, 1) : 0;
  return std::max(FMinimum, needed);
}

void TAnswerDecoder::Skip(std::size_t Count) { FPosition = SaturatingAdd(FPosition, Count); }

void TAnswerDecoder::Require(std::size_t Minimum) { FMinimum = std::max(FMinimum, Minimum); }

std::span<const std::uint8_t> TAnswerDecoder::Bytes(std::size_t Count) {
  const std::size_t start = FPosition;
  FPosition = SaturatingAdd(start, Count);
  FFurthest = std::max(FFurthest, FPosition);
  // The check subtracts rather than adding start + Count, which cannot overflow. For a 6-byte
  // answer, DataEnd is 5 and a Word at 3 fits, since 2 <= 5 - 3.
  if (start <= DataEnd() && Count <= DataEnd() - start)
    return std::span(FAnswer).subspan(start, Count);
  FPads.emplace_back(Count, 0);
  return FPads.back();
}

std::uint8_t TAnswerDecoder::Byte() { return Bytes(1)[0]; }

std::uint16_t TAnswerDecoder::Word() {
  const auto b = Bytes(2);
  return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::uint32_t TAnswerDecoder::Long() {
  const auto b = Bytes(4);
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

std::span<const std::uint8_t> TAnswerDecoder::Into(TVariable& Variable) {
  const std::size_t index = FPosition;
  const auto bytes = Bytes(Variable.DataLength());
  // The index is taken before the read, so Commit copies exactly the bytes this call returned.
  FStaged.push_back({&Variable, index, nullptr});
  return bytes;
}

void TAnswerDecoder::Apply(std::function<void()> Effect) {
  FStaged.push_back({nullptr, 0, std::move(Effect)});
}

void TAnswerDecoder::SetReport(std::string StepName, std::string Context) {
  FStepName = std::move(StepName);
  FContext = std::move(Context);
}

std::string TAnswerDecoder::ShortAnswerText(std::string_view Tag) const {
  std::string text(Tag);
  text += ' ';
  text += FStepName;
  text += ": ";
  text += FContext;
  text += StrFormat("[Answer] = %zu, Offset = %zu, Len = %zu, Expected = %zu", Length(),
                    FStartOffset, Length(), Expected());
  return text;
}

bool TAnswerDecoder::Commit() {
  // A short answer returns here with nothing staged carried out. FCommitted stops a second Commit
  // from notifying twice.
  if (FCommitted || !Complete()) return false;
  FCommitted = true;
  for (const TStaged& staged : FStaged) {
    if (staged.Variable) {
      staged.Variable->SetRawData(
          std::span(FAnswer).subspan(staged.Index, staged.Variable->DataLength()), true);
    } else if (staged.Effect) {
      staged.Effect();
    }
  }
  return true;
}

}  // namespace trel
