/*
 * Runs TComMultiPort against a pseudo-terminal pair instead of a real serial device. The tests
 * cover the raw line settings made on open and how later changes reach the driver. They also cover
 * open failures carrying the system error code and text, and exclusive access. Further tests check
 * baud rate mapping, read timing (short reads, late bytes, gaps, hang-up), input purge, the
 * re-entrant lock and its locking strategies, and the debug log. The fixture points the port at
 * the slave end before each test and reads the terminal's attributes back through the pair's own
 * descriptor.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "PtyPair.h"
#include "comm/ComMultiPort.h"

namespace trel {
namespace {

using test::Bytes;
using test::TPtyPair;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ComMultiPortTest : public ::testing::Test {
 protected:
  // Device and speed are set but the port is left closed, so each test can set time-outs and
  // options before it calls Open.
  void SetUp() override {
    Port.SetComDevice(Pty.Path());
    Port.SetBaudRate(comBR9600);
  }
  // The pair's slave descriptor refers to the same terminal as the port's handle, so this shows
  // what the driver holds, even while the port is closed; a failing tcgetattr leaves the structure
  // zeroed.
  termios SlaveSettings() const {
    termios tio{};
    ::tcgetattr(Pty.Slave(), &tio);
    return tio;
  }

  TPtyPair Pty;
  TComMultiPort Port;
};

// Raw mode is expected: 8 data bits, no parity, one stop bit, no hardware or software flow
// control, and the receiver on. There must be no input translation, no canonical mode, echo or
// signals, and no output processing.
TEST_F(ComMultiPortTest, OpenSetsRawEightNoneOneWithoutFlowControl) {
  Port.Open();
  ASSERT_TRUE(Port.IsOpen());
  const termios tio = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_TRUE((tio.c_cflag & (CLOCAL | CREAD)) == (CLOCAL | CREAD));
  EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP));
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_FALSE(tio.c_oflag & OPOST);
}

// Changing a setting of an open port reaches the driver at once. (A
// pseudo-terminal keeps 8 data bits without parity whatever it is told, so
// speed and stop bits are what can be seen here.)
TEST_F(ComMultiPortTest, SettingsChangesAreAppliedToTheOpenPort) {
  Port.Open();
  Port.SetStopBits(comTwoStopBits);
  EXPECT_TRUE(SlaveSettings().c_cflag & CSTOPB);
  Port.SetStopBits(comOneStopBit);
  EXPECT_FALSE(SlaveSettings().c_cflag & CSTOPB);
  // The speeds are not in ascending order, so every step is a real change of the driver's speed.
  const std::pair<TComBaudRate, speed_t> rates[] = {
      {comBR115200, B115200}, {comBR19200, B19200}, {comBR300, B300}, {comBR57600, B57600}};
  for (const auto& [rate, speed] : rates) {
    Port.SetBaudRate(rate);
    const termios tio = SlaveSettings();
    EXPECT_EQ(::cfgetospeed(&tio), speed) << ComBaudRateToNumber(rate);
  }
  // Settings written while the port is closed arrive when it opens.
  Port.Close();
  // Set while closed: the driver still shows B57600, the last speed of the loop, until Open writes
  // the new one.
  Port.SetBaudRate(comBR38400);
  ::termios tio = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B57600));
  Port.Open();
  tio = SlaveSettings();
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B38400));
  // ReadCommState loads the driver's settings back into the object, so BaudRate reports what the
  // driver holds, here 38400.
  EXPECT_TRUE(Port.ReadCommState());
  EXPECT_EQ(Port.BaudRate(), comBR38400);
}

TEST_F(ComMultiPortTest, OpenFailuresRaiseWithTheSystemMessage) {
  // A regular file opens but fails the terminal request (code 25), a missing path fails to open
  // (code 2), and an unset rate is refused with its own message; the messages put "\r\n" between
  // the code and the system text.
  const auto file = std::filesystem::temp_directory_path() / "trel_not_a_tty";
  std::ofstream(file) << "x";
  struct Case {
    std::string Path;
    TComBaudRate Rate;
    std::string Message;
  };
  const Case cases[] = {
      {Pty.Path(), comBRUnknown, "Baud rate is not set"},
      {"/nonexistent/ttyUSB0", comBR9600,
       "Error while opening port /nonexistent/ttyUSB0 [code 2]:\r\nNo such file or directory"},
      {file.string(), comBR9600,
       "Error while opening port " + file.string() +
           " [code 25]:\r\nInappropriate ioctl for device"},
  };
  for (const Case& c : cases) {
    TComMultiPort port;
    port.SetComDevice(c.Path);
    port.SetBaudRate(c.Rate);
    try {
      port.Open();
      ADD_FAILURE() << "opened " << c.Path;
    } catch (const EComPortError& e) {
      EXPECT_EQ(e.what(), c.Message);
    }
    // However Open fails, the port is left closed.
    EXPECT_FALSE(port.IsOpen());
  }
  std::filesystem::remove(file);
}

// While the first object holds the device, a second open fails with code 16; once the first
// closes, the same object opens without error.
TEST_F(ComMultiPortTest, PortIsExclusiveUntilClosed) {
  Port.Open();
  TComMultiPort second;
  second.SetComDevice(Pty.Path());
  second.SetBaudRate(comBR9600);
  EXPECT_THROW(
      {
        try {
          second.Open();
        } catch (const EComPortError& e) {
          EXPECT_THAT(e.what(), HasSubstr("[code 16]"));
          throw;
        }
      },
      EComPortError);
  Port.Close();
  EXPECT_NO_THROW(second.Open());
  EXPECT_TRUE(second.IsOpen());
}

TEST_F(ComMultiPortTest, BaudRatesTheDriverCannotSetAreRefused) {
  // These rates have names but no terminal speed; setting one throws and leaves the earlier 9600
  // in place. A 9-bit byte size is refused as well.
  for (TComBaudRate rate : {comBR14400, comBR56000, comBR128000, comBR256000}) {
    EXPECT_FALSE(ComBaudRateSupported(rate));
    try {
      Port.SetBaudRate(rate);
      ADD_FAILURE() << "accepted " << ComBaudRateToNumber(rate);
    } catch (const EComPortError& e) {
      EXPECT_THAT(e.what(), HasSubstr("is not supported by the serial driver"));
    }
    EXPECT_EQ(Port.BaudRate(), comBR9600);
  }
  EXPECT_THROW(Port.SetByteSize(9), EComPortError);
}

TEST(ComBaudRateTest, NumbersMapToExactlyTheNamedRates) {
  // Only exact named rates map both ways; numbers between or above them, and 0, give comBRUnknown,
  // which maps back to 0. 14400 still has a name although the driver cannot set it.
  const std::pair<std::uint32_t, TComBaudRate> cases[] = {
      {110, comBR110},     {9600, comBR9600},    {14400, comBR14400},
      {19200, comBR19200}, {57600, comBR57600},  {256000, comBR256000},
      {0, comBRUnknown},   {9601, comBRUnknown}, {230400, comBRUnknown},
  };
  for (const auto& [number, rate] : cases) {
    EXPECT_EQ(NumberToComBaudRate(number), rate) << number;
    if (rate != comBRUnknown) {
      EXPECT_EQ(ComBaudRateToNumber(rate), number);
    }
  }
  EXPECT_EQ(ComBaudRateToNumber(comBRUnknown), 0u);
}

// Without SetThreadSafe(true) both lock calls throw. On a closed port WriteCommState throws, while
// read, write and purge return false; ReadData also resets the count from 7 to 0.
TEST_F(ComMultiPortTest, ClosedPortAndLockWithoutThreadSafety) {
  EXPECT_THROW(
      {
        try {
          Port.WriteCommState();
        } catch (const EComPortError& e) {
          EXPECT_STREQ(e.what(), "Port is not open");
          throw;
        }
      },
      EComPortError);
  try {
    Port.AcquireLock();
    ADD_FAILURE();
  } catch (const EComPortError& e) {
    EXPECT_STREQ(e.what(),
                 "Could not acquire exclusive lock when thread-safe operations are disabled");
  }
  try {
    Port.ReleaseLock();
    ADD_FAILURE();
  } catch (const EComPortError& e) {
    EXPECT_STREQ(e.what(),
                 "Could not release exclusive lock when thread-safe operations are disabled");
  }
  std::size_t n = 7;
  Bytes buffer(4);
  EXPECT_FALSE(Port.ReadData(buffer, n, 4));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(Port.WriteData(buffer, 4, n));
  EXPECT_FALSE(Port.ClearBuffer(cbRxOnly));
}

TEST_F(ComMultiPortTest, ChangingTheDeviceClosesThePort) {
  Port.Open();
  // Naming the device already open keeps the port open; a different device closes it and stores
  // the new path.
  Port.SetComDevice(Pty.Path());
  EXPECT_TRUE(Port.IsOpen());
  TPtyPair other;
  Port.SetComDevice(other.Path());
  EXPECT_FALSE(Port.IsOpen());
  EXPECT_EQ(Port.ComDevice(), other.Path());
}

TEST(ComLockingTest, StrategiesSetTheirOptions) {
  using O = TComMultiPortLockingOptions;
  struct Case {
    TComMultiPortLockingStrategy Strategy;
    O Options;
  };
  // Each named strategy sets a fixed group of options; lsAllManual sets all eight.
  const Case cases[] = {
      {lsAllAutomatic, O{}},
      {lsAllManual, O{true, true, true, true, true, true, true, true}},
      {lsGroupWriteRead, O{.ManualReadLock = true, .ManualWriteUnlock = true}},
      {lsReadDataWithControl,
       O{.ManualReadLock = true, .ManualReadUnlock = true, .ManualWriteUnlock = true}},
  };
  TComMultiPort port;
  for (const Case& c : cases) {
    port.SetLockingStrategy(c.Strategy);
    EXPECT_EQ(port.LockingStrategy(), c.Strategy);
    EXPECT_TRUE(port.LockingOptions() == c.Options) << c.Strategy;
  }
  // lsCustom keeps whatever options are current, here those of lsReadDataWithControl, the last
  // case set in the loop.
  port.SetLockingStrategy(lsCustom);
  EXPECT_TRUE(port.LockingOptions() == cases[3].Options);
  port.SetLockingStrategy(lsAllAutomatic);
  O changed;
  changed.ManualCloseLock = true;
  // Setting options directly turns the strategy into lsCustom, even from lsAllAutomatic.
  port.SetLockingOptions(changed);
  EXPECT_EQ(port.LockingStrategy(), lsCustom);
  EXPECT_TRUE(port.LockingOptions() == changed);
}

// Four bytes asked for, three arrive: false with ReadNum 3 after one per-byte
// time-out, and the missing byte stays zero.
TEST_F(ComMultiPortTest, ShortReadFailsWithWhatArrived) {
  // With a 100 ms constant and no per-byte multiplier, the missing byte ends the read after about
  // 100 ms instead of hanging.
  Port.Timeouts().SetReadConstant(100);
  Port.Timeouts().SetReadMultiplier(0);
  Port.Open();
  Pty.Write({0x11, 0x22, 0x33});
  Bytes buffer{9, 9, 9, 9, 9};
  std::size_t n = 0;
  EXPECT_FALSE(Port.ReadData(buffer, n, 4));
  EXPECT_EQ(n, 3u);
  // Only four bytes were asked for, so the zero fills the missing fourth place and the fifth keeps
  // its 9.
  EXPECT_THAT(buffer, ElementsAre(0x11, 0x22, 0x33, 0x00, 9));

  // The same with all missing bytes asked for in one call.
  Port.SetReadOneByte(false);
  Pty.Write({0x44});
  // The count reports only this call's bytes: 1, not 4.
  EXPECT_FALSE(Port.ReadData(buffer, n, 2));
  EXPECT_EQ(n, 1u);
}

TEST_F(ComMultiPortTest, ReadsWaitForBytesThatComeLate) {
  Port.Timeouts().SetReadConstant(3000);
  Port.Open();
  std::thread device([&] {
    Pty.Write({0x01});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Pty.Write({0x02, 0x03});
  });
  Bytes data{0xAA};
  std::size_t n = 0;
  // With offset 1 the bytes go after the existing 0xAA, and the buffer grows from one element to
  // four; the 50 ms pause is well inside the 3000 ms constant.
  EXPECT_TRUE(Port.ReadDataEx(data, 1, 3, n));
  device.join();
  EXPECT_EQ(n, 3u);
  EXPECT_THAT(data, ElementsAre(0xAA, 0x01, 0x02, 0x03));
}

// A read waits for all its bytes at once; the count it waited for must not
// hold back the reads after it, long or short, nor a byte that is already
// queued when the read begins.
TEST_F(ComMultiPortTest, ReadsOfEveryLengthEndWhenTheirBytesAreThere) {
  Port.Timeouts().SetReadConstant(3000);
  Port.Open();
  // Counts alternate between large and small, so a wait count left over from a long read would
  // stall the short read after it. 300 is more than the one-byte VMIN field can hold.
  const std::size_t counts[] = {40, 1, 3, 1, 255, 300, 2};
  for (std::size_t count : counts) {
    SCOPED_TRACE(count);
    Bytes sent(count);
    // The byte pattern wraps modulo 256 and depends on count, so each read gets different content.
    for (std::size_t i = 0; i < count; ++i) sent[i] = static_cast<std::uint8_t>(i * 7 + count);
    std::thread device([&] {
      // Half now, the rest a moment later, as a device's answer comes in.
      Pty.Write(Bytes(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(count / 2)));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      Pty.Write(Bytes(sent.begin() + static_cast<std::ptrdiff_t>(count / 2), sent.end()));
    });
    Bytes got(count);
    std::size_t n = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Port.ReadData(got, n, count));
    device.join();
    EXPECT_EQ(n, count);
    EXPECT_EQ(got, sent);
    // Ending far below the 3000 ms constant shows that the read returned when its bytes arrived,
    // not at the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  }
  // The next program to open the device finds reads that return at once.
  Port.Close();
  EXPECT_EQ(SlaveSettings().c_cc[VMIN], 0);
}

// Reading many bytes in one call: a pause longer than the gap allowance ends
// the read with what came, although the call's whole allowance is far off.
TEST_F(ComMultiPortTest, GapInTheMiddleOfALongReadEndsIt) {
  // Reading in one call, with a 5000 ms whole-read allowance but a 50 ms gap allowance: 3 of 6
  // bytes come, and the silence after them ends the read well before 4000 ms.
  Port.SetReadOneByte(false);
  Port.Timeouts().SetReadConstant(5000);
  Port.Timeouts().SetIntervalTimeout(50);
  Port.Open();
  Pty.Write({0x01, 0x02, 0x03});
  Bytes buffer(6);
  std::size_t n = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Port.ReadData(buffer, n, 6));
  EXPECT_EQ(n, 3u);
  EXPECT_THAT(buffer, ElementsAre(0x01, 0x02, 0x03, 0, 0, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

TEST_F(ComMultiPortTest, WriteReachesTheDeviceAndPurgeDropsInput) {
  Port.Timeouts().SetReadConstant(50);
  Port.Open();
  std::size_t written = 0;
  const Bytes frame{0xC3, 0x04, 0x02, 0xC9, 0xFF};
  // Only the first 4 bytes of the 5-byte frame are sent, as the length argument asks.
  EXPECT_TRUE(Port.WriteData(frame, 4, written));
  EXPECT_EQ(written, 4u);
  EXPECT_THAT(Pty.Read(4), ElementsAre(0xC3, 0x04, 0x02, 0xC9));

  Pty.Write({0x55, 0x66});
  // Wait until the bytes are in the port's input queue before purging.
  pollfd p{Port.Handle(), POLLIN, 0};
  // Without this wait the purge could run before the bytes reach the queue, and the read below
  // would then find them.
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_TRUE(Port.ClearBuffer(cbRxOnly));
  Bytes buffer(1);
  std::size_t n = 0;
  // The 50 ms constant makes this empty read fail quickly, showing that nothing survived the
  // purge.
  EXPECT_FALSE(Port.ReadData(buffer, n, 1));
  EXPECT_EQ(n, 0u);
}

TEST_F(ComMultiPortTest, ReadFailsWhenTheLineHangsUp) {
  Port.Timeouts().SetReadConstant(5000);
  Port.Open();
  // Closing the master end hangs up the slave, and the read fails with nothing read long before
  // its 5000 ms constant.
  Pty.CloseMaster();
  Bytes buffer(2);
  std::size_t n = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Port.ReadData(buffer, n, 2));
  EXPECT_EQ(n, 0u);
  // A dead line ends the read at once instead of waiting for the time-out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

TEST_F(ComMultiPortTest, LockIsReentrantAndBlocksOtherThreads) {
  Port.SetThreadSafe(true);
  // The same thread takes the lock twice, so the depth is 2. The other thread stays blocked after
  // one release, seen as a 100 ms time-out, and gets the lock only when the depth returns to 0.
  Port.AcquireLock();
  Port.AcquireLock();
  EXPECT_EQ(Port.LockDepth(), 2u);
  auto other = std::async(std::launch::async, [&] {
    Port.AcquireLock();
    Port.ReleaseLock();
  });
  Port.ReleaseLock();
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  Port.ReleaseLock();
  EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(Port.LockDepth(), 0u);
  // Releasing a lock this thread does not hold changes nothing.
  EXPECT_NO_THROW(Port.ReleaseLock());
}

// Which operation takes the lock and which gives it back, strategy by
// strategy: a write followed by a read, as a protocol does them.
TEST_F(ComMultiPortTest, LockingStrategiesDecideWhoKeepsTheLock) {
  Port.SetThreadSafe(true);
  Port.Timeouts().SetReadConstant(3000);
  Port.Open();
  struct Case {
    TComMultiPortLockingStrategy Strategy;
    unsigned AfterWrite;
    unsigned AfterRead;
  };
  // Lock depth after a write and then a read. Under lsGroupWriteRead the write keeps the lock and
  // the read gives it back; under lsReadDataWithControl the read keeps it as well. The loop
  // releases what is left, so each case starts at depth 0.
  const Case cases[] = {
      {lsAllAutomatic, 0, 0},
      {lsAllManual, 0, 0},
      {lsGroupWriteRead, 1, 0},
      {lsReadDataWithControl, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Strategy);
    Port.SetLockingStrategy(c.Strategy);
    std::size_t n = 0;
    EXPECT_TRUE(Port.WriteData(Bytes{0xC3}, 1, n));
    EXPECT_EQ(Port.LockDepth(), c.AfterWrite);
    EXPECT_THAT(Pty.Read(1), ElementsAre(0xC3));
    Pty.Write({0xD3});
    Bytes buffer(1);
    EXPECT_TRUE(Port.ReadData(buffer, n, 1));
    EXPECT_EQ(Port.LockDepth(), c.AfterRead);
    while (Port.LockDepth() > 0) Port.ReleaseLock();
  }
  // Under lsAllManual a read does not wait for another thread's hold.
  Port.SetLockingStrategy(lsAllManual);
  // Under lsAllManual the main thread's hold does not block the other thread's read, since
  // operations take no lock by themselves under this strategy.
  Port.AcquireLock();
  Pty.Write({0x01});
  auto read = std::async(std::launch::async, [&] {
    Bytes buffer(1);
    std::size_t n = 0;
    return Port.ReadData(buffer, n, 1);
  });
  const bool unhindered = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  Port.ReleaseLock();
  EXPECT_TRUE(unhindered);
  EXPECT_TRUE(read.get());
}

// New settings flush the line, so they wait for the exchange in progress.
TEST_F(ComMultiPortTest, SettingsWaitForTheLockHolder) {
  Port.SetThreadSafe(true);
  Port.Open();
  Port.AcquireLock();
  // The change from another thread waits while the lock is held: after 100 ms the stop bits are
  // still unchanged, and they take effect once the lock is released.
  auto change = std::async(std::launch::async, [&] { Port.SetStopBits(comTwoStopBits); });
  EXPECT_EQ(change.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_FALSE(SlaveSettings().c_cflag & CSTOPB);
  Port.ReleaseLock();
  EXPECT_EQ(change.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(SlaveSettings().c_cflag & CSTOPB);
}

TEST_F(ComMultiPortTest, DebugLogRecordsTrafficInUtf8) {
  const auto dir = std::filesystem::temp_directory_path() / "trel_comm_log_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The log records the open, the write as hex bytes, and the failed open of a non-ASCII path in
  // UTF-8. Its file is named log_ with a date and time, and each line starts with a millisecond
  // timestamp and a number in parentheses.
  Port.SetLogDirectory(dir.string());
  Port.SetDebug(true);
  Port.Open();
  std::size_t written = 0;
  Port.WriteData(Bytes{0xC3, 0x04, 0x02, 0xC9}, 4, written);
  Pty.Read(4);
  // Changing the device closes the open port first; the following Open fails and its error goes
  // into the same log.
  Port.SetComDevice("/nonexistent/Gerät");
  EXPECT_THROW(Port.Open(), EComPortError);

  const std::string name = Port.LogFileName();
  EXPECT_THAT(std::filesystem::path(name).filename().string(),
              ::testing::MatchesRegex(
                  "log_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}\\.txt"));
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("): Open port " + Pty.Path() + "\r\n"));
  EXPECT_THAT(text.str(), HasSubstr("  WriteData (Req:4 Wrote:4) << $C3 $04 $02 $C9\r\n"));
  EXPECT_THAT(text.str(), HasSubstr("Error while opening port /nonexistent/Gerät [code 2]"));
  EXPECT_THAT(
      text.str(),
      ::testing::ContainsRegex(
          "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} \\([0-9]+\\): "));
  std::filesystem::remove_all(dir);
}

// At the thread level the log shows every take and every give-back of the
// lock, also those an operation makes by itself.
TEST_F(ComMultiPortTest, ThreadLevelLogShowsEveryLockOperation) {
  const auto dir = std::filesystem::temp_directory_path() / "trel_comm_lock_log_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Port.SetLogDirectory(dir.string());
  Port.SetThreadSafe(true);
  Port.Open();
  // The level is raised after Open, so the lines checked are the lock take (depth 1) and give-back
  // (depth 0) that the write makes by itself under the default strategy.
  Port.SetDebugLevel(DBG_THREAD);
  std::size_t written = 0;
  Port.WriteData(Bytes{0xC3}, 1, written);

  std::ifstream in(Port.LogFileName(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_THAT(text.str(), HasSubstr("): AcquireLock (depth 1)\r\n"));
  EXPECT_THAT(text.str(), HasSubstr("): ReleaseLock (depth 0)\r\n"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace trel
