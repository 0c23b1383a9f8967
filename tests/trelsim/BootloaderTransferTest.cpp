// The firmware transfer as the simulated bootloader plays it: erase, blocks,
// the check at the reset, the version the new application reports, and the
// update files the simulator writes for it.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "core/Control.h"
#include "core/GasEcu.h"
#include "core/SimLink.h"
#include "core/UpdateImage.h"

namespace trel::sim {
namespace {

using TBytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

TRequest Frame(uint8_t preamble, uint8_t command, const TBytes& data = {}) {
  TBytes bytes{preamble, static_cast<uint8_t>(data.size() + 4), command};
  bytes.insert(bytes.end(), data.begin(), data.end());
  bytes.push_back(Sum8(bytes));
  return TRequest{bytes, false};
}
TRequest App(uint8_t command, const TBytes& data = {}) { return Frame(0xC3, command, data); }
TRequest Boot(uint8_t command, const TBytes& data = {}) { return Frame(0xBE, command, data); }

TBytes Data(const std::optional<TBytes>& a) {
  if (!a || a->size() < 4) return {};
  return {a->begin() + 3, a->end() - 1};
}

bool IsErrorFrame(const std::optional<TBytes>& a, uint8_t reason) {
  return a && a->size() == 6 && (*a)[2] == 0xEE && (*a)[4] == reason;
}

// The data area of an update file in 36-byte blocks.
std::vector<TBytes> DataBlocks(const TBytes& file) {
  std::vector<TBytes> blocks;
  for (size_t at = 0; at + UpdateBlockSize <= file.size() - UpdateInfoSize; at += UpdateBlockSize)
    blocks.emplace_back(file.begin() + long(at), file.begin() + long(at + UpdateBlockSize));
  return blocks;
}

TUpdateFileOptions Firmware(uint8_t version, char release, uint8_t revision, size_t blocks = 5) {
  TUpdateFileOptions o;
  o.Version = version;
  o.Release = release;
  o.Revision = revision;
  o.Blocks = blocks;
  return o;
}

// A gas ECU with its control channel, no terminal.
struct TRig {
  explicit TRig(TRelease release = 'K') : Ecu(release) {}
  std::string Control(std::string_view line) {
    TControlTarget target{Ecu, Faults, Log, Baud};
    return ExecuteControl(target, line);
  }
  TBytes BootData(uint8_t command, const TBytes& data = {}) {
    return Data(Ecu.Handle(Boot(command, data)));
  }
  void EnterBootloader() { ASSERT_EQ(Data(Ecu.Handle(App(0x03))), TBytes{0xA5}); }
  // What the program does after the transfer: clear the emergency flags,
  // reset.
  void Restart() {
    ASSERT_EQ(BootData(0x04, {2}), (TBytes{2, 0}));
    ASSERT_EQ(BootData(0x03), TBytes{0xA5});
  }

  TGasEcu Ecu;
  TFaultPlan Faults;
  std::deque<TLogEntry> Log;
  unsigned Baud = 0;
};

const TBytes Accepted{0xA5, 0, 0};

// Each case transfers (part of) an update file, resets and looks at what
// runs: the new application with the image's version, the old one, or the
// bootloader holding the device with the CRC flag.
TEST(BootloaderTransferTest, WhatRunsAfterTheResetFollowsTheImage) {
  enum class TSend { All, AllButLast, OneMore, OneTwice, None };
  struct TCase {
    const char* Name;
    TUpdateFileOptions File;
    bool Erase;
    TSend Send;
    std::function<void(TBytes&)> Spoil;  // on the data area before it is sent
    bool Application;                    // runs after the reset
    uint8_t Version = 0;                 // what it reports: version, release, revision
    char Release = 0;
    uint8_t Revision = 0;
  };
  auto none = [](TBytes&) {};
  const TCase cases[] = {
      {"same release, new version", Firmware(0x41, 'K', 9), true, TSend::All, none, true, 0x41, 'K',
       9},
      {"another release", Firmware(0x40, 'J', 2), true, TSend::All, none, true, 0x40, 'J', 2},
      {"no erase: blocks refused, old application", Firmware(0x41, 'K', 9), false, TSend::All, none,
       true, 0x40, 'K', 3},
      {"a block missing", Firmware(0x41, 'K', 9), true, TSend::AllButLast, none, false},
      {"a block to spare", Firmware(0x41, 'K', 9), true, TSend::OneMore, none, false},
      {"a block sent again right after itself (its answer lost): written once",
       Firmware(0x41, 'K', 9), true, TSend::OneTwice, none, true, 0x41, 'K', 9},
      {"erased, nothing written", Firmware(0x41, 'K', 9), true, TSend::None, none, false},
      {"one byte changed", Firmware(0x41, 'K', 9), true, TSend::All,
       [](TBytes& d) { d[100] ^= 0x01; }, false},
      {"a release the device cannot run", Firmware(0x41, 'Z', 1), true, TSend::All, none, false},
      {"no tag: runs as the old version", Firmware(0x41, 'J', 9), true, TSend::All,
       [](TBytes& d) { d[0] = 'X'; }, true, 0x40, 'K', 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRig rig('K');
    rig.EnterBootloader();
    TBytes file = BuildUpdateFile(c.File);
    c.Spoil(file);
    auto blocks = DataBlocks(file);
    if (c.Send == TSend::AllButLast) blocks.pop_back();
    if (c.Send == TSend::OneMore) blocks.push_back(blocks.front());
    if (c.Send == TSend::OneTwice) blocks.insert(blocks.begin() + 2, blocks[2]);
    if (c.Send == TSend::None) blocks.clear();
    if (c.Erase) {
      EXPECT_EQ(rig.BootData(0x06), TBytes{0});
      EXPECT_EQ(rig.Ecu.TakeAnswerDelay(), 2500u);  // under the program's 3 s
    }
    const TBytes expected = c.Erase ? Accepted : TBytes{0xA5, 1, 0};
    for (const auto& block : blocks) ASSERT_EQ(rig.BootData(0x05, block), expected);
    rig.Restart();
    if (!c.Application) {
      EXPECT_EQ(rig.Ecu.Mode(), TMode::Bootloader);
      EXPECT_FALSE(rig.Ecu.Handle(App(0x01)).has_value());  // "ECU does not respond after reset."
      EXPECT_EQ(rig.BootData(0x04, {1}), (TBytes{1, 0x81}));
      // It stays so however often it is reset.
      rig.Restart();
      EXPECT_EQ(rig.Ecu.Mode(), TMode::Bootloader);
      continue;
    }
    ASSERT_EQ(rig.Ecu.Mode(), TMode::Application);
    const TBytes test = Data(rig.Ecu.Handle(App(0x01)));
    ASSERT_GE(test.size(), 2u);
    EXPECT_EQ(test[0], c.Version);
    EXPECT_EQ(test[1], c.Release);
    const TBytes info = Data(rig.Ecu.Handle(App(0x02)));
    ASSERT_GE(info.size(), 5u);
    EXPECT_EQ(info[2], c.Version);
    EXPECT_EQ(info[3], c.Release);
    EXPECT_EQ(info[4], c.Revision);
    EXPECT_EQ(rig.Ecu.Release(), c.Release);
  }
}

// An update within a release keeps the settings; one to another release
// brings that release's factory settings, as a real update does.
TEST(BootloaderTransferTest, AnotherReleaseBringsItsFactorySettings) {
  struct TCase {
    char Release;
    bool SettingsKept;
  };
  for (const TCase c : {TCase{'K', true}, TCase{'J', false}}) {
    SCOPED_TRACE(c.Release);
    TRig rig('K');
    const uint8_t factory = rig.Ecu.Store().Block(0x07)[0];
    ASSERT_EQ(rig.Control("store 07 0 0 " + ToHex(TBytes{uint8_t(factory + 1)})), "OK\n");
    rig.EnterBootloader();
    rig.BootData(0x06);
    for (const auto& block : DataBlocks(BuildUpdateFile(Firmware(0x41, c.Release, 1))))
      ASSERT_EQ(rig.BootData(0x05, block), Accepted);
    rig.Restart();
    ASSERT_EQ(rig.Ecu.Mode(), TMode::Application);
    EXPECT_EQ(rig.Ecu.Store().Block(0x07)[0], c.SettingsKept ? factory + 1 : factory);
  }
}

// The unit stays what it is through an update to another release: the
// functions it runs itself (those the new release has), its kind, and the
// records the bootloader keeps. A test answer that claimed the factory's
// OBD client and analog in/out would send the program after settings the
// device cannot take.
TEST(BootloaderTransferTest, AnotherReleaseKeepsTheUnit) {
  struct TCase {
    const char* Name;
    std::function<void(TGasEcu&)> Unit;
    char Release;
    uint8_t Type, Modules;  // in the test answer after the update
  };
  const TCase cases[] = {
      {"alone, without either", [](TGasEcu& e) { e.SetApplicationType(4, 0); }, 'J', 4, 0},
      {"beside an adapter", [](TGasEcu& e) { e.SetApplicationType(2, 0); }, 'J', 2, 0},
      {"with the OBD client", [](TGasEcu& e) { e.CarryObdClient(); }, 'J', 3, 1},
      {"with both",
       [](TGasEcu& e) {
         e.CarryObdClient();
         e.CarryAio();
       },
       'J', 3, 3},
      {"with analog in/out, to a release without it",
       [](TGasEcu& e) {
         e.SetApplicationType(4, 0);
         e.CarryAio();
       },
       'B', 4, 0},
  };
  const TBytes common2{0x00, 0x0B, 0xCD, 0xEF, 21, 7, 9};  // serial number, production date
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRig rig('K');
    c.Unit(rig.Ecu);
    rig.EnterBootloader();
    ASSERT_EQ(rig.BootData(0x13, common2), TBytes{0});
    rig.BootData(0x06);
    for (const auto& block : DataBlocks(BuildUpdateFile(Firmware(0x40, c.Release, 1))))
      ASSERT_EQ(rig.BootData(0x05, block), Accepted);
    rig.Restart();
    ASSERT_EQ(rig.Ecu.Mode(), TMode::Application);
    const TBytes test = Data(rig.Ecu.Handle(App(0x01)));
    ASSERT_GE(test.size(), 6u);
    EXPECT_EQ(test[1], c.Release);
    EXPECT_EQ(test[4], c.Type);
    EXPECT_EQ(test[5], c.Modules);
    EXPECT_EQ(rig.Ecu.Obd() != nullptr, (c.Modules & 1) != 0);
    EXPECT_EQ(rig.Ecu.Aio() != nullptr, (c.Modules & 2) != 0);
    const TBytes info = Data(rig.Ecu.Handle(App(0x02)));
    ASSERT_GE(info.size(), 60u);
    EXPECT_EQ(info[50], c.Type);
    EXPECT_EQ(TBytes(info.begin() + 53, info.begin() + 60), common2);
  }
}

TEST(BootloaderTransferTest, RefusedBlocksAreNotWritten) {
  TRig rig;
  rig.EnterBootloader();
  const auto blocks = DataBlocks(BuildUpdateFile(Firmware(0x41, 'K', 1, 3)));
  // Before the erase the flash takes nothing.
  EXPECT_EQ(rig.BootData(0x05, blocks[0]), (TBytes{0xA5, 1, 0}));
  rig.BootData(0x06);
  ASSERT_EQ(rig.Control("bootreject 2 7 9"), "OK\n");
  EXPECT_EQ(rig.BootData(0x05, blocks[0]), (TBytes{0xA5, 7, 9}));
  EXPECT_EQ(rig.BootData(0x05, blocks[0]), (TBytes{0xA5, 7, 9}));
  EXPECT_EQ(rig.Control("boot"),
            "mode boot emergency 0x41 erased 1 blocks 0 bytes 0 erasetime 2500 rejections 0 "
            "firsttime 0\nOK\n");
  // The program sends the same block again until it is taken.
  for (const auto& block : blocks) ASSERT_EQ(rig.BootData(0x05, block), Accepted);
  // A wrong block length is refused, not written.
  EXPECT_TRUE(IsErrorFrame(rig.Ecu.Handle(Boot(0x05, TBytes(35, 0))), 2));
  EXPECT_NE(rig.Control("boot").find("blocks 3 bytes 108 "), std::string::npos);
  rig.Restart();
  EXPECT_EQ(rig.Ecu.Mode(), TMode::Application);

  for (const char* bad : {"bootreject", "bootreject 1 0", "bootreject x", "bootreject 1 256",
                          "bootreject 1 1 1 1", "boot erasetime 60001"})
    EXPECT_EQ(rig.Control(bad).substr(0, 4), "ERR ") << bad;
}

TEST(BootloaderTransferTest, FlashDumpIsTheDataAreaByteForByte) {
  TRig rig;
  rig.EnterBootloader();
  ASSERT_EQ(rig.Control("boot erasetime 40"), "OK\n");
  rig.BootData(0x06);
  EXPECT_EQ(rig.Ecu.TakeAnswerDelay(), 40u);
  EXPECT_EQ(rig.Ecu.TakeAnswerDelay(), 0u);  // handed out once
  const TBytes file = BuildUpdateFile(Firmware(0x41, 'K', 1, 7));
  for (const auto& block : DataBlocks(file)) rig.BootData(0x05, block);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("trelsim-flash-" + std::to_string(::getpid())))
          .string();
  ASSERT_EQ(rig.Control("flashdump " + path), "OK\n");
  std::ifstream in(path, std::ios::binary);
  const TBytes dumped{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(path);
  EXPECT_EQ(dumped, TBytes(file.begin(), file.end() - UpdateInfoSize));
  EXPECT_EQ(rig.Control("flashdump /nonexistent/dir/x").substr(0, 4), "ERR ");
}

// The common flash records hold what the identity answers show; the
// special area keeps its sectors; the jump into the application's service
// mode exists from the bootloader versions with the longer information
// answer.
TEST(BootloaderTransferTest, ServiceCommandsOfTheBootloader) {
  TRig rig('K');
  rig.EnterBootloader();
  EXPECT_EQ(rig.BootData(0x11, {2, 3, 5, 6, 7, 1, 1}), TBytes{0});
  EXPECT_EQ(rig.BootData(0x10, {7}), (TBytes{2, 3, 5, 6, 7, 1, 1}));
  EXPECT_EQ(rig.BootData(0x10, {5}), (TBytes{2, 3, 5, 6, 7}));
  EXPECT_TRUE(IsErrorFrame(rig.Ecu.Handle(Boot(0x10, {8})), 3));
  EXPECT_EQ(rig.BootData(0x11, {9, 9, 9, 9, 9}), TBytes{0});  // the shortest record
  EXPECT_EQ(rig.BootData(0x10, {7}), (TBytes{9, 9, 9, 9, 9, 1, 1}));

  const TBytes serialAndDate{0x00, 0x00, 0x30, 0x39, 24, 6, 1};
  EXPECT_EQ(rig.BootData(0x13, serialAndDate), TBytes{0});
  EXPECT_EQ(rig.BootData(0x12, {7}), serialAndDate);
  const TBytes info = rig.BootData(0x02);
  ASSERT_GE(info.size(), 60u);
  EXPECT_EQ(TBytes(info.begin() + 53, info.begin() + 60), serialAndDate);
  EXPECT_EQ(info[48], 9);

  EXPECT_EQ(rig.BootData(0x0F, {2, 1, 2, 3, 4}), TBytes{0});
  TBytes special(1 + 32, 0);
  std::copy_n(TBytes{1, 2, 3, 4}.begin(), 4, special.begin() + 1 + 8);
  EXPECT_EQ(rig.BootData(0x0D), special);
  EXPECT_TRUE(IsErrorFrame(rig.Ecu.Handle(Boot(0x0F, {8, 1, 2, 3, 4})), 3));
  EXPECT_EQ(rig.BootData(0x0C), TBytes{0});
  EXPECT_NE(rig.Control("boot").find("firsttime 1"), std::string::npos);

  struct TCase {
    TRelease Release;  // the bootloader that comes with it
    bool HasService;
  };
  for (const TCase c : {TCase{'A', false}, TCase{'E', true}, TCase{'K', true}}) {
    TRig r(c.Release);
    r.EnterBootloader();
    const auto answer = r.Ecu.Handle(Boot(0x19));
    if (c.HasService)
      EXPECT_EQ(Data(answer), TBytes{0xA5}) << c.Release;
    else
      EXPECT_TRUE(IsErrorFrame(answer, 1)) << c.Release;
  }
}

// Whatever the speed of the transfer, the device restarts at 9600 bit/s and
// falls back to it again on a quiet link.
TEST(BootloaderTransferTest, ResetBringsTheSafeSpeedBack) {
  TRig rig;
  rig.EnterBootloader();
  EXPECT_EQ(rig.BootData(0x18, {5}), TBytes{0xA5});
  EXPECT_EQ(rig.Ecu.TakeBaudChange(), 115200u);
  EXPECT_EQ(rig.BootData(0x04, {3}), TBytes{3});
  EXPECT_FALSE(rig.Ecu.ReturnTo9600Allowed());
  rig.Restart();
  EXPECT_EQ(rig.Ecu.TakeBaudChange(), 9600u);
  EXPECT_TRUE(rig.Ecu.ReturnTo9600Allowed());
}

// ---------------------------------------------------------------- files

TEST(UpdateImageTest, InfoSectionByteForByte) {
  TUpdateFileOptions o = Firmware(0x40, 'K', 4, 0);
  o.Time = "14:03:12";
  o.Date = "Oct 28 2020";
  // "###", 99, 9, 4.0, 'K', r4, "14:03:12", ' ', "Oct 28 2020", 0,
  // sum of bytes 3..28 = 1358 -> 0x4E, file size 31.
  const TBytes expected{0x23, 0x23, 0x23, 0x63, 0x09, 0x40, 0x4B, 0x04, 0x31, 0x34, 0x3A,
                        0x30, 0x33, 0x3A, 0x31, 0x32, 0x20, 0x4F, 0x63, 0x74, 0x20, 0x32,
                        0x38, 0x20, 0x32, 0x30, 0x32, 0x30, 0x00, 0x4E, 0x1F};
  EXPECT_EQ(BuildUpdateFile(o), expected);

  // One block: the tag in front, the size byte of 36 + 31 = 67 bytes, and
  // the adapter's device code in the checksum.
  o.Blocks = 1;
  o.Device = 98;
  const TBytes file = BuildUpdateFile(o);
  ASSERT_EQ(file.size(), 67u);
  const TBytes tag{'T', 'S', 'I', 'M', 0x40, 'K', 4, 0, 36, 0, 0, 0};
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 12), tag);
  EXPECT_EQ(file[36 + 3], 98);
  EXPECT_EQ(file[36 + 29], 0x4D);
  EXPECT_EQ(file.back(), 67);
  // Sizes above 255 keep only the low byte: 7 * 36 + 31 = 283.
  o.Blocks = 7;
  EXPECT_EQ(BuildUpdateFile(o).back(), 283 % 256);
}

TEST(UpdateImageTest, TagCarriesLengthAndCrc) {
  const TBytes check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(check), 0xCBF43926u);  // the CRC-32 check value
  const TBytes file = BuildUpdateFile(Firmware(0x52, 'G', 17, 4));
  const auto tag = DecodeImageTag(file);
  ASSERT_TRUE(tag.has_value());
  EXPECT_EQ(tag->Version, 0x52);
  EXPECT_EQ(tag->Release, 'G');
  EXPECT_EQ(tag->Revision, 17);
  EXPECT_EQ(tag->Length, 144u);
  EXPECT_EQ(tag->Checksum, Crc32(std::span(file).subspan(16, 128)));
  EXPECT_FALSE(DecodeImageTag(std::span(file).first(15)).has_value());
  // Another seed, another payload under the same tag fields.
  TUpdateFileOptions other = Firmware(0x52, 'G', 17, 4);
  other.Seed = 2;
  EXPECT_NE(BuildUpdateFile(other), file);
}

TEST(UpdateImageTest, FirmwareTextAsTheProgramShowsIt) {
  struct TCase {
    const char* Text;
    bool Ok;
    uint8_t Version = 0;
    char Release = 0;
    uint8_t Revision = 0;
  };
  const TCase cases[] = {
      {"4.0K r4", true, 0x40, 'K', 4},
      {"4.0J r10", true, 0x40, 'J', 10},
      {"15.15z r255", true, 0xFF, 'z', 255},
      {"4.0K", false},
      {"4.0K r", false},
      {"16.0K r1", false},
      {"4.0K r256", false},
      {"4.0 r1", false},
      {"4.0K  r1", false},
      {"4.0Kr1", false},
      {"4.0K r1 ", false},
      {"", false},
  };
  for (const auto& c : cases) {
    TUpdateFileOptions o;
    EXPECT_EQ(ParseFirmwareText(c.Text, o), c.Ok) << c.Text;
    if (!c.Ok) continue;
    EXPECT_EQ(o.Version, c.Version) << c.Text;
    EXPECT_EQ(o.Release, c.Release) << c.Text;
    EXPECT_EQ(o.Revision, c.Revision) << c.Text;
  }
}

// The executable writes such files for the demo and for trials by hand.
TEST(UpdateImageTest, ExecutableWritesAnUpdateFile) {
  struct TCase {
    std::string Args;
    int Exit;
    size_t Size = 0;  // of the file written
    uint8_t Device = 0, Bootloader = 0;
  };
  const TCase cases[] = {
      {"--firmware '4.1J r7' --blocks 3", 0, 3 * 36 + 31, 99, 9},
      {"--firmware '4.1J r7' --size 37 --device 98 --bootloader 4", 0, 2 * 36 + 31, 98, 4},
      {"--firmware '4.1J r7' --blocks 0", 0, 31, 99, 9},
      {"--firmware '4.1J'", 1, 0},
      {"--firmware '4.1J r7' --device 97", 1, 0},
  };
  const std::string program = std::string(TREL_RUNTIME_DIR) + "/trelsim";
  const auto path =
      std::filesystem::temp_directory_path() / ("trelsim-update-" + std::to_string(::getpid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args);
    std::filesystem::remove(path);
    const std::string command =
        program + " --write-update " + path.string() + " " + c.Args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) != 0, c.Exit != 0);
    if (c.Exit) continue;
    std::ifstream in(path, std::ios::binary);
    const TBytes file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(file.size(), c.Size);
    const TBytes info(file.end() - UpdateInfoSize, file.end());
    EXPECT_EQ(TBytes(info.begin(), info.begin() + 8),
              (TBytes{'#', '#', '#', c.Device, c.Bootloader, 0x41, 'J', 7}));
    unsigned sum = 0;
    for (size_t i = 3; i <= 28; ++i) sum += info[i];
    EXPECT_EQ(info[29], sum % 256);
    EXPECT_EQ(info[30], c.Size % 256);
    if (c.Size > UpdateInfoSize) {
      EXPECT_EQ(DecodeImageTag(file)->Length, c.Size - UpdateInfoSize);
    }
  }
  std::filesystem::remove(path);
}

// ---------------------------------------------------------------- on the line

// The whole update over the pseudo-terminal at the fast speed, with a block
// lost on the way (the program repeats it) and the cable pulled after
// another: the flash ends up with each block once, and the new application
// answers at 9600 bit/s.
TEST(BootloaderLinkTest, FastTransferSurvivesLineFaults) {
  TSimOptions options = TSimLink::Quiet('K');
  options.Baud = 9600;
  options.LinkPath = "/tmp/trelsim-boot-" + std::to_string(::getpid());
  TSimLink link(options);
  ASSERT_EQ(link.Sim().Control("boot erasetime 60"), "OK\n");
  ASSERT_TRUE(link.App(0x03).Ok);
  ASSERT_EQ(link.Boot(0x18, {5}).Data(), TBytes{0xA5});
  link.Port().SetBaudRate(comBR115200);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(link.Boot(0x06).Data(), TBytes{0});
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);

  ASSERT_EQ(link.Sim().Control("fault silence@05#3,disconnect=300@05#6"), "OK\n");
  const TBytes file = BuildUpdateFile(Firmware(0x41, 'J', 5, 10));
  const auto blocks = DataBlocks(file);
  for (size_t i = 0; i < blocks.size(); ++i) {
    TExchange x = link.Boot(0x05, blocks[i]);
    if (!x.Ok) {  // the cable: plugged in again, the block goes once more
      std::this_thread::sleep_for(600ms);
      link.Reopen();
      link.Port().SetBaudRate(comBR115200);
      x = link.Boot(0x05, blocks[i]);
    }
    ASSERT_TRUE(x.Ok) << i;
    ASSERT_EQ(x.Data(), Accepted) << i;
  }
  const std::string status = link.Sim().Control("boot");
  EXPECT_NE(status.find("blocks 10 bytes 360 "), std::string::npos) << status;
  size_t blockRequests = 0;
  for (const auto& entry : link.Sim().Log())
    if (entry.Request.size() == 40 && entry.Request[0] == 0xBE && entry.Request[2] == 0x05)
      ++blockRequests;
  EXPECT_GE(blockRequests, 11u);  // each block, and the lost one again

  ASSERT_EQ(link.Boot(0x04, {2}).Data(), (TBytes{2, 0}));
  ASSERT_EQ(link.Boot(0x03).Data(), TBytes{0xA5});
  EXPECT_EQ(link.Sim().Baud(), 9600u);
  link.Port().SetBaudRate(comBR9600);
  const TExchange test = link.App(0x01);
  ASSERT_TRUE(test.Ok);
  EXPECT_EQ(test.Data().at(0), 0x41);
  EXPECT_EQ(test.Data().at(1), 'J');
}

// Started in the bootloader, the device answers only as one.
TEST(BootloaderLinkTest, StartsInTheBootloaderWhenAsked) {
  TSimOptions options = TSimLink::Quiet('K');
  options.StartInBootloader = true;
  TSimLink link(options);
  EXPECT_EQ(link.Boot(0x01).Data(), (TBytes{9, 6, 99}));
  EXPECT_EQ(link.Boot(0x04, {1}).Data(), (TBytes{1, 0x41}));
  link.AppProtocol().SetRepeatCommandIfError(false);
  EXPECT_FALSE(link.App(0x01).Ok);
}

}  // namespace
}  // namespace trel::sim
