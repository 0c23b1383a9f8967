// Reading a recording file into the recorder's buffer. Files come from this
// program, from older ones (another decimal separator, no recording-time
// column, names in an 8-bit code page) and from anywhere else: whatever a
// file holds, reading takes time in proportion to its size and memory of a
// small multiple of it, and ends with the buffer, a warning or an error.

#include <span>
#include <vector>

#include "recorder/RecorderFile.h"
#include "recorder/RecorderFileDecoder.h"

namespace trel {
namespace {

// Each set, block and sample the decoder reads goes into the buffer.
class TBufferSink : public IRecorderFileSink {
 public:
  TBufferSink(TRecorderBuffer& Buffer, std::size_t& Position)
      : FBuffer(Buffer), FPosition(Position) {}

  TVariableRecList& StartSet() override {
    FSet = &FBuffer.AddSet(false);
    FBlock = nullptr;
    return FSet->RecList();
  }
  void SetRead(const TVariableRecList& List) override { FBuffer.CurrentVariables().Assign(&List); }
  // The whole file is at hand: the block holds exactly its samples, not
  // twice as many places.
  void StartBlock(std::size_t SampleLines) override {
    FBlock = &FSet->AddBlock(FPosition);
    FBlock->Reserve(SampleLines);
  }
  void Sample(TRecTime When, std::span<const double> Values) override {
    FBlock->Append(When, std::vector<double>(Values.begin(), Values.end()));
    ++FPosition;
  }

 private:
  TRecorderBuffer& FBuffer;
  std::size_t& FPosition;
  TRecorderSet* FSet = nullptr;
  TRecorderBlock* FBlock = nullptr;
};

TRecorderLoad ReadFile(const std::filesystem::path& Path, TRecorderBuffer& Buffer,
                       TRecorderFileVariables& Variables, TChannelOrder& Order,
                       std::size_t& Position) {
  Buffer.Clear();
  Position = 0;
  Order.fill(std::string());
  TBufferSink sink(Buffer, Position);
  TRecorderFileDecoder decoder(Variables, sink, Order);
  return DecodeRecorderFile(Path, decoder, true);
}

}  // namespace

TRecorderLoad ReadRecorderFile(const std::filesystem::path& Path, TRecorderBuffer& Buffer,
                               const TVariableRecList& Catalogue,
                               const std::function<void(TVariableRecList&)>& DefaultSelection,
                               TChannelOrder& Order, std::size_t& Position) {
  TRecorderFileVariables variables(Catalogue, DefaultSelection);
  return ReadFile(Path, Buffer, variables, Order, Position);
}

TRecorderLoad ReadRecorderFile(const std::filesystem::path& Path, TRecorderBuffer& Buffer,
                               const TRecorderStandIn& StandIn, TChannelOrder& Order,
                               std::size_t& Position) {
  TRecorderFileVariables variables(StandIn);
  return ReadFile(Path, Buffer, variables, Order, Position);
}

}  // namespace trel
