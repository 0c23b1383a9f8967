// Frame layer speed: checksums, frames built and verified per second through
// an in-memory channel, and one request/answer exchange over a
// pseudo-terminal with a device thread answering at once (no wire pacing).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <numeric>
#include <thread>

#include "comm/Checksum.h"
#include "comm/ComMultiPort.h"
#include "comm/MemoryChannel.h"
#include "comm/TrelProtocol.h"

namespace {

using trel::TByteArray;

// Counting bytes from 1, wrapping to 0 after 255 because the element type is uint8_t; size 5 gives
// 1,2,3,4,5. The content is fixed, so every run checksums the same data.
TByteArray Payload(std::size_t size) {
  TByteArray data(size);
  std::iota(data.begin(), data.end(), std::uint8_t{1});
  return data;
}

// DoNotOptimize keeps the unused sum from being dropped. SetBytesProcessed turns the time into a
// throughput, so the 5-byte and 255-byte runs can be compared per byte.
void BM_Sum8(benchmark::State& state) {
  const TByteArray data = Payload(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(trel::Sum8(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Sum8)->Arg(5)->Arg(255);

void BM_Crc16Table(benchmark::State& state) {
  const TByteArray data = Payload(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(trel::Crc16Xmodem(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc16Table)->Arg(5)->Arg(255);

// Same sizes as the table-driven variant, so the two CRC figures compare directly.
void BM_Crc16ShiftRegister(benchmark::State& state) {
  const TByteArray data = Payload(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(trel::Crc16XmodemBitwise(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc16ShiftRegister)->Arg(5)->Arg(255);

// A device answer of the given total length for command 6, checksum included.
TByteArray Answer(std::uint8_t preamble, std::size_t length) {
  // Byte 0 is the preamble, byte 1 the total length, byte 2 the command, and the last byte is Sum8
  // over everything before it. With length 5 and preamble 0xD3 this gives D3 05 06 04 plus that
  // sum. The lengths used here run from 5 to 255, so the length fits its byte.
  TByteArray answer = Payload(length);
  answer[0] = preamble;
  answer[1] = static_cast<std::uint8_t>(length);
  answer[2] = 0x06;
  answer.back() = trel::Sum8(std::span(answer).first(length - 1));
  return answer;
}

// One request framed and written, one answer read, searched, length-checked
// and verified: frames per second of the protocol itself.
template <class Protocol>
void FramesBuiltAndVerified(benchmark::State& state, std::uint8_t pc, std::uint8_t mk) {
  trel::TMemoryChannel channel;
  Protocol protocol(&channel, pc, mk, 0xEE, 6);
  const TByteArray answer = Answer(mk, static_cast<std::size_t>(state.range(0)));
  // Each write queues the same answer at once, so every SendAndReceive finds its answer waiting.
  // The written bytes are then cleared.
  channel.SetOnWrite([&](std::span<const std::uint8_t>) {
    channel.QueueInput(answer);
    channel.ClearWritten();
  });
  // Byte 1 is 4, the request's own length. This follows the same convention Answer uses and
  // TEchoDevice reads.
  TByteArray request{pc, 0x04, 0x06, 0x00}, received;
  std::size_t written = 0;
  bool isError = false;
  for (auto _ : state) {
    if (!protocol.SendAndReceive(request, request.size(), written, received, isError))
      state.SkipWithError("exchange failed");
    benchmark::DoNotOptimize(received.data());
  }
  // One item per request/answer exchange, so the report gives frames per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_GasEcuFrames(benchmark::State& state) {
  // The second preamble is the one Answer puts in front of every answer.
  FramesBuiltAndVerified<trel::TTrelProtocol>(state, 0xC3, 0xD3);
}
BENCHMARK(BM_GasEcuFrames)->Arg(5)->Arg(64)->Arg(255);

void BM_AdapterFrames(benchmark::State& state) {
  FramesBuiltAndVerified<trel::TAdapterProtocol>(state, 0xC4, 0xD4);
}
BENCHMARK(BM_AdapterFrames)->Arg(5)->Arg(64)->Arg(255);

// A device on the master side of a pseudo-terminal that answers every
// length-byte request at once with a fixed answer.
class TEchoDevice {
 public:
  // The slave is set raw so the terminal layer passes bytes unchanged in both directions. Its name
  // is the path the port opens. The thread starts last, once FMaster and FPath are set.
  explicit TEchoDevice(TByteArray answer) : FAnswer(std::move(answer)) {
    char name[128] = {};
    ::openpty(&FMaster, &FSlave, name, nullptr, nullptr);
    termios tio{};
    ::tcgetattr(FSlave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(FSlave, TCSANOW, &tio);
    FPath = name;
    FThread = std::thread([this] { Serve(); });
  }
  // Serve sees FStop within one 50 ms poll timeout. Joining before closing keeps the thread from
  // touching closed descriptors.
  ~TEchoDevice() {
    FStop = true;
    FThread.join();
    ::close(FMaster);
    ::close(FSlave);
  }
  const std::string& Path() const { return FPath; }

 private:
  // Partial reads add up until count bytes are in. The 50 ms poll timeout rechecks FStop
  // regularly. A read of 0 or an error returns false, and so does stopping before all bytes
  // arrive.
  bool ReadExactly(std::uint8_t* data, std::size_t count) {
    std::size_t got = 0;
    while (got < count && !FStop) {
      pollfd p{FMaster, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(FMaster, data + got, count - got);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return got == count;
  }
  // Two bytes come first: the preamble and the length. Then length-2 more are read, so
  // {C3,04,06,00} needs 2 more bytes. A length of 2 or less reads nothing further. Every request
  // gets the same fixed answer. 256 bytes hold any length byte.
  void Serve() {
    std::uint8_t request[256];
    while (!FStop) {
      if (!ReadExactly(request, 2)) continue;
      if (request[1] > 2 && !ReadExactly(request + 2, request[1] - 2u)) continue;
      if (::write(FMaster, FAnswer.data(), FAnswer.size()) < 0) return;
    }
  }

  TByteArray FAnswer;
  int FMaster = -1, FSlave = -1;
  std::string FPath;
  // Atomic because the destructor writes it on one thread while Serve reads it on another.
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

void BM_PtyExchange(benchmark::State& state) {
  // The answer's preamble matches the second preamble given to the protocol below.
  TEchoDevice device(Answer(0xD3, static_cast<std::size_t>(state.range(0))));
  trel::TComMultiPort port;
  port.SetComDevice(device.Path());
  port.SetBaudRate(trel::comBR9600);
  port.SetThreadSafe(true);
  port.SetLockingStrategy(trel::lsReadDataWithControl);
  port.Open();
  trel::TTrelProtocol protocol(&port, 0xC3, 0xD3, 0xEE, 6);
  protocol.SetPreambleDetectExtraBytes(50);
  TByteArray request{0xC3, 0x04, 0x06, 0x00}, received;
  std::size_t written = 0;
  bool isError = false;
  for (auto _ : state) {
    if (!protocol.SendAndReceive(request, request.size(), written, received, isError))
      state.SkipWithError("exchange failed");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
// Real time, because the exchange mostly waits on the device thread and the kernel. That wait
// would not show in this thread's CPU time.
BENCHMARK(BM_PtyExchange)->Arg(5)->Arg(64)->UseRealTime();

}  // namespace
