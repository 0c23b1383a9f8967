#pragma once

// Drives TAnswerDecoder with an answer and a sequence of decoding steps taken
// from arbitrary bytes, and checks every step against a plain model of what
// the decoder promises: reads bounded by the data (the checksum byte is never
// data), zeros for what does not fit, nothing stored before Commit(), Commit()
// refusing an answer shorter than the last byte wanted, staged effects run
// once in answer order. Shared by the libFuzzer target and the replay test of
// saved inputs.
//
// Input layout: byte 0 the answer length (modulo 64), then the answer bytes,
// then the start offset (modulo 8) and the minimum (modulo 72); the rest are
// steps, one opcode byte and one argument byte each (see TStep). Without a
// commit step the answer is abandoned, which must leave every variable as it
// was.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devices/AnswerDecoder.h"
#include "model/VariableList.h"

namespace trel::fuzz {

class TAnswerDecoderRun {
 public:
  // Empty when the decoder kept its promises; otherwise what it broke.
  std::string Run(std::span<const std::uint8_t> data) {
    try {
      Setup();
      return Decode(data);
    } catch (const std::exception& e) {
      return std::string("exception escaped: ") + e.what();
    } catch (...) {
      return "unknown exception escaped";
    }
  }

 private:
  // Steps; the argument byte follows the opcode.
  enum TStep : std::uint8_t {
    stBytes,    // Bytes(arg % 24)
    stByte,     // Byte()
    stWord,     // Word()
    stLong,     // Long()
    stInto,     // Into(variable arg % count)
    stApply,    // Apply(an effect that records what the variables hold)
    stSeek,     // Seek(arg % 96)
    stSkip,     // Skip(arg % 24)
    stRequire,  // Require(arg % 96)
    stCommit,   // Commit(), anywhere and any number of times
    stReport,   // SetReport and ShortAnswerText
    stStepCount,
  };

  static constexpr std::uint8_t kInitialByte = 0xA5;

  // What an effect saw of the variables when it ran.
  using TSnapshot = std::vector<std::vector<std::uint8_t>>;

  struct TStagedModel {
    int Variable;  // -1: an effect
    std::size_t Index;
    int Effect;
  };

  struct TRead {
    std::span<const std::uint8_t> Bytes;
    std::vector<std::uint8_t> Expected;
  };

  void Setup() {
    FVariables.clear();
    FList = std::make_unique<TVariableList>();
    FVariables.push_back(TByteVariable::Create(FList.get(), "Fuzz:Byte", ""));
    FVariables.push_back(TWordVariable::Create(FList.get(), "Fuzz:Word", ""));
    FVariables.push_back(TIntVariable::Create(FList.get(), "Fuzz:Int", ""));
    FVariables.push_back(TSingleVariable::Create(FList.get(), "Fuzz:Single", ""));
    FVariables.push_back(TBoolByteVariable::Create(FList.get(), "Fuzz:Flag", ""));
    FVariables.push_back(TStringVariable::Create(FList.get(), "Fuzz:Date", "", 11));
    FNotifications = 0;
    for (TVariable* v : FVariables) {
      const std::vector<std::uint8_t> initial(v->DataLength(), kInitialByte);
      v->SetRawData(initial, false);
      v->SetOnChange([this](TVariable&, TVariableReasonChange) { ++FNotifications; });
    }
    FInitial = Snapshot();
  }

  TSnapshot Snapshot() const {
    TSnapshot s;
    for (const TVariable* v : FVariables) s.emplace_back(v->RawData().begin(), v->RawData().end());
    return s;
  }

  // What the variables must hold once the first `count` staged steps ran.
  TSnapshot ModelAfter(std::size_t count) const {
    TSnapshot s = FInitial;
    for (std::size_t i = 0; i < count; ++i) {
      const TStagedModel& staged = FStaged[i];
      if (staged.Variable < 0) continue;
      auto& raw = s[static_cast<std::size_t>(staged.Variable)];
      std::copy_n(FAnswer.begin() + static_cast<std::ptrdiff_t>(staged.Index), raw.size(),
                  raw.begin());
    }
    return s;
  }

  std::size_t DataEnd() const { return FAnswer.empty() ? 0 : FAnswer.size() - 1; }

  std::size_t ModelExpected() const {
    return std::max(FMinimum, FFurthest > 0 ? FFurthest + 1 : 0);
  }

  // Checks one read of `count` bytes at the model's position and advances the
  // model. A view is what Bytes() and Into() hand out and must stay valid; a
  // copy is the value Byte(), Word() or Long() returned, laid out big-endian.
  std::string CheckRead(std::span<const std::uint8_t> got, std::size_t count, bool view = true) {
    const std::size_t start = FPosition;
    FPosition += count;
    FFurthest = std::max(FFurthest, FPosition);
    if (got.size() != count)
      return "read of " + std::to_string(count) + " gave " + std::to_string(got.size());
    TRead read{got, {}};
    if (FPosition <= DataEnd()) {
      read.Expected.assign(FAnswer.begin() + static_cast<std::ptrdiff_t>(start),
                           FAnswer.begin() + static_cast<std::ptrdiff_t>(FPosition));
      // Within the data the read is the answer itself, not a copy.
      if (view && count > 0 && got.data() != FAnswer.data() + start)
        return "read within the data is not the answer";
    } else {
      read.Expected.assign(count, 0);
      // A read that does not fit must not hand out answer bytes (the checksum included).
      const auto* first = FAnswer.data();
      if (view && count > 0 && !FAnswer.empty() && got.data() >= first &&
          got.data() < first + FAnswer.size())
        return "read past the data points into the answer";
    }
    if (!std::equal(got.begin(), got.end(), read.Expected.begin()))
      return "read at " + std::to_string(start) + " of " + std::to_string(count) +
             " gave other bytes";
    if (view) FReads.push_back(std::move(read));
    return {};
  }

  std::string CheckState(const TAnswerDecoder& decoder) const {
    if (decoder.Position() != FPosition)
      return "position " + std::to_string(decoder.Position()) + ", expected " +
             std::to_string(FPosition);
    if (decoder.Expected() != ModelExpected())
      return "expected length " + std::to_string(decoder.Expected()) + ", model " +
             std::to_string(ModelExpected());
    if (decoder.Complete() != (FAnswer.size() >= ModelExpected()))
      return "Complete() disagrees with the length";
    if (decoder.Length() != FAnswer.size()) return "Length() is not the answer's length";
    if (decoder.StartOffset() != FStart) return "start offset changed";
    return {};
  }

  std::string CheckCommit(TAnswerDecoder& decoder) {
    const bool shouldCommit = !FCommitted && FAnswer.size() >= ModelExpected();
    const TSnapshot before = Snapshot();
    const int notificationsBefore = FNotifications;
    const std::size_t effectsBefore = FEffectsSeen.size();
    const bool committed = decoder.Commit();
    if (committed && FCommitted) return "Commit() ran a second time";
    if (committed != shouldCommit)
      return committed ? "Commit() took an answer of " + std::to_string(FAnswer.size()) +
                             " bytes needing " + std::to_string(ModelExpected())
                       : "Commit() refused a complete answer";
    if (!committed) {
      if (Snapshot() != before || FNotifications != notificationsBefore ||
          FEffectsSeen.size() != effectsBefore)
        return "a refused Commit() changed something";
      return {};
    }
    FCommitted = true;
    if (Snapshot() != ModelAfter(FStaged.size()))
      return "Commit() stored other bytes than the answer's";
    std::vector<int> expectedEffects;
    for (std::size_t i = 0; i < FStaged.size(); ++i)
      if (FStaged[i].Variable < 0) {
        expectedEffects.push_back(FStaged[i].Effect);
        // Each effect sees the writes staged before it, and none staged after.
        if (FEffectSnapshots[static_cast<std::size_t>(FStaged[i].Effect)] != ModelAfter(i))
          return "an effect ran out of answer order";
      }
    if (FEffectsSeen != expectedEffects) return "effects did not run once each, in order";
    FCommittedState = Snapshot();
    return {};
  }

  std::string Decode(std::span<const std::uint8_t> data) {
    if (data.empty()) return {};
    const std::size_t length = std::min<std::size_t>(data[0] % 64, data.size() - 1);
    FAnswer.assign(data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(length));
    std::size_t at = 1 + length;
    FStart = at < data.size() ? data[at++] % 8 : 3;
    FMinimum = at < data.size() ? data[at++] % 72 : 0;
    FPosition = FStart;
    FFurthest = 0;
    FCommitted = false;
    FStaged.clear();
    FReads.clear();
    FEffectsSeen.clear();
    FEffectSnapshots.clear();

    std::string fault;
    {
      TAnswerDecoder decoder(FAnswer, FStart, FMinimum);
      for (; fault.empty() && at + 1 < data.size(); at += 2) {
        const std::uint8_t arg = data[at + 1];
        switch (static_cast<TStep>(data[at] % stStepCount)) {
          case stBytes: {
            const std::size_t count = arg % 24;
            fault = CheckRead(decoder.Bytes(count), count);
            break;
          }
          case stByte: {
            const std::uint8_t value = decoder.Byte();
            fault = CheckRead(std::span(&value, 1), 1, false);
            break;
          }
          case stWord: {
            const std::uint16_t value = decoder.Word();
            const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(value >> 8),
                                                    static_cast<std::uint8_t>(value)};
            fault = CheckRead(bytes, bytes.size(), false);
            break;
          }
          case stLong: {
            const std::uint32_t value = decoder.Long();
            const std::array<std::uint8_t, 4> bytes{
                static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
            fault = CheckRead(bytes, bytes.size(), false);
            break;
          }
          case stInto: {
            const int index = arg % static_cast<int>(FVariables.size());
            TVariable& variable = *FVariables[static_cast<std::size_t>(index)];
            const std::size_t position = FPosition;
            fault = CheckRead(decoder.Into(variable), variable.DataLength());
            if (!FCommitted) FStaged.push_back({index, position, -1});
            break;
          }
          case stApply: {
            const int effect = static_cast<int>(FEffectSnapshots.size());
            FEffectSnapshots.emplace_back();
            decoder.Apply([this, effect] {
              FEffectsSeen.push_back(effect);
              FEffectSnapshots[static_cast<std::size_t>(effect)] = Snapshot();
            });
            if (!FCommitted) FStaged.push_back({-1, 0, effect});
            break;
          }
          case stSeek:
            decoder.Seek(arg % 96);
            FPosition = arg % 96;
            break;
          case stSkip:
            decoder.Skip(arg % 24);
            FPosition += arg % 24;
            break;
          case stRequire:
            decoder.Require(arg % 96);
            FMinimum = std::max<std::size_t>(FMinimum, arg % 96);
            break;
          case stCommit:
            fault = CheckCommit(decoder);
            break;
          case stReport:
            fault = CheckReport(decoder, arg);
            break;
          case stStepCount:
            break;
        }
        if (fault.empty()) fault = CheckState(decoder);
        // Nothing reaches a variable before a commit, nor after it.
        if (fault.empty() && !FCommitted &&
            (Snapshot() != FInitial || FNotifications != 0 || !FEffectsSeen.empty()))
          fault = "a variable changed before Commit()";
        if (fault.empty() && FCommitted && Snapshot() != FCommittedState)
          fault = "a variable changed after Commit()";
      }
      // The bytes handed out stay valid, and unchanged, while the decoder lives.
      for (const TRead& read : FReads)
        if (fault.empty() &&
            !std::equal(read.Bytes.begin(), read.Bytes.end(), read.Expected.begin()))
          fault = "bytes handed out earlier changed";
    }
    // An abandoned answer leaves everything as it was.
    if (fault.empty() && !FCommitted &&
        (Snapshot() != FInitial || FNotifications != 0 || !FEffectsSeen.empty()))
      fault = "an abandoned answer changed a variable";
    return fault;
  }

  // The short-answer report names the step and gives the lengths as the model has them.
  std::string CheckReport(TAnswerDecoder& decoder, std::uint8_t arg) const {
    const std::string step = "Decode_Step" + std::to_string(arg);
    const std::string context = arg % 2 ? "Block = " + std::to_string(arg / 2) + ", " : "";
    decoder.SetReport(step, context);
    const std::string text = decoder.ShortAnswerText("[Fuzz]");
    const std::string n = std::to_string(FAnswer.size());
    const std::string wanted = "[Fuzz] " + step + ": " + context + "[Answer] = " + n +
                               ", Offset = " + std::to_string(FStart) + ", Len = " + n +
                               ", Expected = " + std::to_string(ModelExpected());
    if (text != wanted) return "short-answer text \"" + text + "\", expected \"" + wanted + "\"";
    return {};
  }

  std::unique_ptr<TVariableList> FList;
  std::vector<TVariable*> FVariables;
  int FNotifications = 0;
  TSnapshot FInitial;
  TSnapshot FCommittedState;
  TAnswerArray FAnswer;
  std::size_t FStart = 0, FMinimum = 0, FPosition = 0, FFurthest = 0;
  bool FCommitted = false;
  std::vector<TStagedModel> FStaged;
  std::vector<TRead> FReads;
  std::vector<int> FEffectsSeen;
  std::vector<TSnapshot> FEffectSnapshots;
};

inline std::string RunAnswerDecoder(std::span<const std::uint8_t> data) {
  TAnswerDecoderRun run;
  return run.Run(data);
}

}  // namespace trel::fuzz
