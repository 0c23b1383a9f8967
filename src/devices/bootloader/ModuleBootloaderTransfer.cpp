// The firmware transfer: the data area of an update file goes to the
// bootloader in 36-byte blocks, one exchange per step of the module's own
// worker, while the window only watches the flags and counters.

#include <algorithm>

#include "devices/RequestBuilder.h"
#include "devices/TextFormat.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "model/Translator.h"

namespace trel {

namespace {
// Where the rejected block's error bytes stand in the answer.
constexpr std::size_t kBlockVerdictIndex = 4;
constexpr std::size_t kBlockDetailIndex = 5;
constexpr std::size_t kBlockAnswerMinimum = kBlockDetailIndex + 2;

const char* const kNoFirmwareData = TrNoop("Update file error: no firmware data");
const char* const kSendingFailed = TrNoop("Error while sending new program to ECU");
const char* const kNotWholeBlocks =
    TrNoop("Update file error: firmware data is not a whole number of blocks");
}  // namespace

std::string TModuleBootloader::UpdateError() const {
  std::lock_guard lock(FUpdateErrorLock);
  return FUpdateError;
}

void TModuleBootloader::SetUpdateError(std::string Text) {
  std::lock_guard lock(FUpdateErrorLock);
  FUpdateError = std::move(Text);
}

bool TModuleBootloader::CheckUpdateFile(TUpdateFile& AFile, std::string& Error, bool Refresh,
                                        std::optional<int> Customisation) const {
  TUpdateFileContext context;
  context.OffLine = Manager().OffLineMode();
  context.BootMainVersion = static_cast<unsigned>(BootVersion().Main);
  context.Customisation = Customisation;
  return TUpdateFileCheck(context).Check(AFile, Error, Refresh);
}

bool TModuleBootloader::StartUpdate(std::span<const std::uint8_t> FileBytes) {
  FUpdateStreamIn.assign(FileBytes.begin(), FileBytes.end());
  FUpdatePosition = 0;
  const std::size_t data =
      FUpdateStreamIn.size() >= kUpdateInfoSize ? FUpdateStreamIn.size() - kUpdateInfoSize : 0;
  FUpdateMax = static_cast<int>(data / kUpdateBlockSize);
  FUpdateStep = 0;
  FUpdateAccepted = 0;
  FUpdateActErrRepeatCnt = 0;
  FUpdatePrevErrRepeatCnt = 0;
  FUpdateSumErrRepeatCnt = 0;
  FUpdateActLostCnt = 0;
  FUpdateSumLostCnt = 0;
  SetUpdateError({});
  // Half a block, or none at all, would leave the device with an image it
  // cannot run (or with none while reporting success): nothing is started.
  if (FUpdateMax == 0 || data % kUpdateBlockSize != 0) {
    SetUpdateError(TranslateText(FUpdateMax == 0 ? kNoFirmwareData : kNotWholeBlocks));
    FUpdateInProgress = false;
    FUpdateFinished = true;
    return false;
  }
  FUpdateFinished = false;
  FUpdateInProgress = true;
  TimerThreadUpdate.SetEnabled(true);
  return true;
}

void TModuleBootloader::StopUpdate() {
  FUpdateInProgress = false;
  FUpdateFinished = true;
  TimerThreadUpdate.SetEnabled(false);
}

void TModuleBootloader::CancelUpdate() {
  if (!FUpdateInProgress) return;
  StopUpdate();
  SetUpdateError(TranslateText(TrNoop("Update cancelled")));
}

void TModuleBootloader::UpdateWorkStep() {
  if (!FUpdateInProgress) {
    FUpdateFinished = true;
    return;
  }
  ++FUpdateStep;
  if (!ProgramBinaryFile()) StopUpdate();
  if (FUpdateInProgress && FUpdatePosition >= FUpdateStreamIn.size() - kUpdateInfoSize) {
    StopUpdate();
    FUpdateStep = FUpdateMax.load();
  }
}

bool TModuleBootloader::ProgramBinaryFile() {
  // A transfer that ends here must not pass for a finished one.
  if (!ModuleCompatible()) {
    SetUpdateError(TranslateText(kSendingFailed));
    return false;
  }
  const std::size_t dataEnd =
      FUpdateStreamIn.size() - std::min(FUpdateStreamIn.size(), kUpdateInfoSize);
  if (FUpdatePosition >= dataEnd) {
    // Only reached when there was nothing to send: never a success.
    SetUpdateError(TranslateText(kNoFirmwareData));
    return false;
  }
  if (dataEnd - FUpdatePosition < kUpdateBlockSize) {
    SetUpdateError(TranslateText(TrNoop("Error while reading update file.")));
    return false;
  }
  const std::span<const std::uint8_t> block(FUpdateStreamIn.data() + FUpdatePosition,
                                            kUpdateBlockSize);
  FUpdatePosition += kUpdateBlockSize;

  TExchangeRecord exchange;
  TCommandSession session;
  session.Name = boot::ProgramBinaryFile.Name;
  session.Minimum = kBlockAnswerMinimum;
  session.Exchange = &exchange;
  // The transfer sends a block again itself when its answer is lost, and
  // counts it; the protocol's own repeat would do so unseen and unbounded
  // by the transfer's limit.
  session.RepeatCommandIfError = false;
  session.Prepare = [&] {
    return TRequestBuilder(Protocol()->PreambPC(), boot::ProgramBinaryFile.Code)
        .Bytes(block)
        .Finish();
  };
  session.Decode = [](TAnswerDecoder& Reader) {
    Reader.Skip(kBlockDetailIndex - kAnswerDataOffset + 1);
    return true;
  };
  FBlockGoesAgainIfLost = FUpdateActLostCnt + 1 < kUpdateBlockExchanges;
  const bool answered = RunSession(session);
  FBlockGoesAgainIfLost = false;
  // An error frame, a damaged or a short answer tells nothing of the block
  // either: it goes again like one whose answer never came.
  if (!answered) return AnswerLost();
  FUpdateActLostCnt = 0;
  const std::uint8_t verdict = exchange.Answer[kBlockVerdictIndex];
  if (verdict != 0) return BlockRejected(verdict, exchange.Answer[kBlockDetailIndex]);
  FUpdateActErrRepeatCnt = 0;
  ++FUpdateAccepted;
  return true;
}

bool TModuleBootloader::AnswerLost() {
  ++FUpdateSumLostCnt;
  if (++FUpdateActLostCnt < kUpdateBlockExchanges) {
    // The same block goes again at the next step.
    FUpdatePosition -= kUpdateBlockSize;
    --FUpdateStep;
    return true;
  }
  SetUpdateError(TranslateText(kSendingFailed));
  return false;
}

bool TModuleBootloader::BlockRejected(std::uint8_t A4, std::uint8_t A5) {
  ++FUpdateSumErrRepeatCnt;
  if (FUpdateActErrRepeatCnt == 0) FUpdatePrevErrRepeatCnt = 0;
  ++FUpdatePrevErrRepeatCnt;
  ++FUpdateActErrRepeatCnt;
  if (FUpdateActErrRepeatCnt < kUpdateBlockAttempts) {
    // The same block goes again at the next step.
    FUpdatePosition -= kUpdateBlockSize;
    --FUpdateStep;
    return true;
  }
  SetUpdateError(StrFormat("%s (A4:%d, A5:%d) [a:%d/p:%d/s:%d]",
                           TranslateText(kSendingFailed).c_str(), A4, A5,
                           FUpdateActErrRepeatCnt.load(), FUpdatePrevErrRepeatCnt.load(),
                           FUpdateSumErrRepeatCnt.load()));
  return false;
}

}  // namespace trel
