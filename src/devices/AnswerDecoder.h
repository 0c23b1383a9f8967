#pragma once

// Reading a device answer into device-state variables without ever reading
// past it.
//
// An answer frame is preamble, length, command echo, data and a final
// checksum byte. A decoder walks the data with the reads below; each read is
// bounded by the data (the checksum byte is never data). A read that does
// not fit yields zeros and marks the answer short, but still advances, so
// that Expected() ends up as the length the whole layout needs: the answer
// length check is made against the last byte the decoder actually wanted,
// including fields that only newer device versions carry.
//
// Nothing reaches a variable while the decoder reads: Into() and Apply()
// only stage their effects, and Commit() carries them out, in answer order,
// when every byte read was there. A short answer therefore leaves the device
// state exactly as it was.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comm/BaseProtocol.h"

namespace trel {

class TVariable;

class TAnswerDecoder {
 public:
  // Decoding starts at Offset (3 after the command echo, 4 after a block or
  // action echo). Minimum is the answer length the command needs even when
  // the decoder reads less (0: only what is read counts).
  TAnswerDecoder(const TAnswerArray& Answer, std::size_t Offset, std::size_t Minimum = 0);
  TAnswerDecoder(const TAnswerDecoder&) = delete;
  TAnswerDecoder& operator=(const TAnswerDecoder&) = delete;

  const TAnswerArray& Answer() const { return FAnswer; }
  std::size_t StartOffset() const { return FStartOffset; }
  std::size_t Position() const { return FPosition; }
  // The whole answer, checksum included.
  std::size_t Length() const { return FAnswer.size(); }
  // The answer length the reads so far need: past the furthest byte read,
  // plus the checksum; never below the minimum.
  std::size_t Expected() const;
  // Every byte read so far was in the answer.
  bool Complete() const { return Length() >= Expected(); }

  // Raise the minimum (a command whose layout ends with bytes it ignores).
  void Require(std::size_t Minimum);
  // Move to an absolute answer index (layouts given by fixed indexes).
  void Seek(std::size_t Index) { FPosition = Index; }
  void Skip(std::size_t Count);

  // Read and advance. Values are big-endian, as the devices send them.
  std::span<const std::uint8_t> Bytes(std::size_t Count);
  std::uint8_t Byte();
  std::uint16_t Word();
  std::uint32_t Long();

  // Stages the variable's next DataLength() bytes and returns them, so that a
  // decoder can base later fields on a value of the same answer.
  std::span<const std::uint8_t> Into(TVariable& Variable);
  // Stages any other effect of the answer (a module field, a manager flag).
  void Apply(std::function<void()> Effect);

  // How a short answer is reported: the decoding step's name and what goes
  // before "[Answer]" ("Decode_ReadMapPetrol", "Block = 2, "). A step that
  // learns from the answer which layout applies may rename itself.
  void SetReport(std::string StepName, std::string Context);
  const std::string& StepName() const { return FStepName; }
  // "[Trel] Decode_GetInfo: [Answer] = 60, Offset = 3, Len = 60, Expected = 68".
  std::string ShortAnswerText(std::string_view Tag) const;

  // Stores the staged bytes (SetRawData with notification) and runs the
  // staged effects, in the order they were staged. Does nothing and returns
  // false when the answer was short. Runs at most once.
  bool Commit();

 private:
  struct TStaged {
    TVariable* Variable;
    std::size_t Index;
    std::function<void()> Effect;
  };

  std::size_t DataEnd() const { return FAnswer.empty() ? 0 : FAnswer.size() - 1; }

  const TAnswerArray& FAnswer;
  std::size_t FStartOffset;
  std::size_t FPosition;
  std::size_t FMinimum;
  std::size_t FFurthest = 0;
  bool FCommitted = false;
  std::string FStepName;
  std::string FContext;
  std::vector<TStaged> FStaged;
  // Zeros handed out for reads that did not fit; each read keeps its own.
  std::vector<TByteArray> FPads;
};

}  // namespace trel
