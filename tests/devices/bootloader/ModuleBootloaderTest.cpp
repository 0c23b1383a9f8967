// The bootloader module: its answer is bootloader mode, and its information
// answer fills the shared identity record in the layout of its version.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <thread>

#include "devices/ModuleTestSupport.h"
#include "devices/SupportedDevices.h"
#include "devices/bootloader/ModuleBootloader.h"
#include "devices/gas_ecu/ModuleTrel.h"

namespace trel {
namespace {

using test::Bytes;

// Builds an answer frame from the unit: 0xBF, a length that counts the data plus 4 frame bytes,
// the command, the data, and Sum8 over everything before it. For example, three data bytes give a
// length of 7.
Bytes BootAnswer(std::uint8_t Command, const Bytes& Data) {
  Bytes frame{0xBF, static_cast<std::uint8_t>(Data.size() + 4), Command};
  frame.insert(frame.end(), Data.begin(), Data.end());
  frame.push_back(Sum8(frame));
  return frame;
}

// The protocol uses 0xBE as the PC's preamble and 0xBF as the unit's, 0xEE as the error frame
// byte, and 6 as the error frame length. The bootloader writes into the gas-ECU module's identity
// record, which Info() reads back.
class ModuleBootloaderTest : public ::testing::Test {
 protected:
  ModuleBootloaderTest() {
    Protocol.SetRepeatCommandIfError(false);
    Manager.Port = &Line;
    Logic.Link(Boot.DevStateBootloader(), Boot.UIStateBootloader());
    Boot.SetDeviceInfo(&Trel.DeviceInfo());
  }
  TDeviceInfo& Info() { return Trel.DeviceInfo(); }

  TMemoryChannel Line;
  test::TScriptedDevice Device{Line};
  TTrelProtocol Protocol{&Line, 0xBE, 0xBF, 0xEE, 6};
  test::TFakeManager Manager;
  test::TFakeLogic Logic;
  TGlobalDevState UIParent;
  TSupportedDevices Catalogue;
  TModuleTrel Trel{Manager, Logic, nullptr, &UIParent, &Catalogue};
  TModuleBootloader Boot{Manager, Logic, &Protocol, &UIParent};
};

TEST_F(ModuleBootloaderTest, ItsAnswerIsBootloaderMode) {
  // While the application is compatible, InitCommunication sends no request.
  Manager.SetDeviceCompatible(true);
  // With an application connected the bootloader is not asked.
  Boot.InitCommunication();
  EXPECT_TRUE(Device.Requests.empty());

  Manager.SetDeviceCompatible(false);
  // A test answer (command 0x01) while the application is not compatible puts the manager into
  // bootloader mode, and the logic is reconfigured for it.
  Device.Then(BootAnswer(0x01, {9, 6, 99}));
  EXPECT_TRUE(Boot.GetTest(false));
  EXPECT_TRUE(Manager.BootloaderMode());
  EXPECT_TRUE(Boot.ModuleCompatible());
  EXPECT_FALSE(Boot.PresentInSession()) << "the bootloader is not an application";
  EXPECT_EQ(Logic.Log.back(), "reconfigure:Bootloader");

  // Losing the application does not end bootloader mode.
  Manager.SetDeviceCompatible(false);
  EXPECT_TRUE(Boot.ModuleCompatible());
  // The application answering does.
  Manager.SetDeviceCompatible(true);
  // The return of the application is checked on a timer step, after which the bootloader module is
  // no longer compatible.
  Boot.TimerThreadWorkStep();
  EXPECT_FALSE(Boot.ModuleCompatible());
}

Bytes BootInfoData(std::uint8_t Main, std::uint8_t Release, std::size_t Length) {
  // Builds the information payload: five identity bytes, a 19-character build text, five bytes
  // holding the bootloader's Main and Release at offsets 26 and 27, the text again, and 12 more
  // bytes, which brings the options to offset 60. resize cuts the payload short, or pads it with
  // zeros, to the length under test.
  Bytes d = {99, 9, 0x40, 'K', 3};
  const std::string texts = "10:42:17Mar 14 2019";
  d.insert(d.end(), texts.begin(), texts.end());
  d.insert(d.end(), {1, 99, Main, Release, 0});
  d.insert(d.end(), texts.begin(), texts.end());
  d.insert(d.end(), {1, 1, 4, 1, 1, 0x00, 0x01, 0xE2, 0x40, 19, 3, 14});
  d.push_back(0x41);                      // 60: options
  d.insert(d.end(), {0x04, 4, 1, 2, 3});  // 61: hardware byte or service mode, minimum PC version
  d.push_back(1);                         // 66: no petrol add
  d.resize(Length);
  return d;
}

TEST_F(ModuleBootloaderTest, InformationFollowsTheBootloaderVersion) {
  struct TCase {
    const char* Label;
    std::uint8_t Main, Release;
    std::size_t Length;
    const char* HardwareType;  // "9": left as it was
    const char* ServiceMode;
    const char* MinSoftMajor;  // "7": left as it was
    const char* NoPetrolAdd;
  };
  const TCase cases[] = {
      {"7.3 with the hardware byte", 7, 3, 62, "3", "0", "7", "0"},
      {"7.3 at the minimum length", 7, 3, 61, "9", "0", "7", "0"},
      {"9.5 extended", 9, 5, 66, "9", "4", "4", "0"},
      {"9.6 extended with no-petrol-add", 9, 6, 67, "9", "4", "4", "1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Manager.Errors.clear();
    Boot.SetModuleCompatible(true);
    // The presets of 9 and 7 make any field left unread visible in the formatted text.
    Info().HardwareType().SetIntValue(9);
    Info().MinSoftVer_Major().SetIntValue(7);
    Device.Then(BootAnswer(0x02, BootInfoData(c.Main, c.Release, c.Length)));
    ASSERT_TRUE(Boot.GetInfo());
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{});
    EXPECT_EQ(Info().BootVersionText(bfoFull),
              std::to_string(c.Main) + "." + std::to_string(c.Release) + " r0");
    EXPECT_EQ(Info().HardwareType().Formatted(), c.HardwareType);
    EXPECT_EQ(Info().TesterServiceMode().Formatted(), c.ServiceMode);
    EXPECT_EQ(Info().MinSoftVer_Major().Formatted(), c.MinSoftMajor);
    EXPECT_EQ(Info().TesterNoPetrolAdd().Formatted(), c.NoPetrolAdd);
    EXPECT_EQ(Boot.UIStateBootloader().BootInfoBitOptions().IntValue(), 0x41);
  }
}

TEST_F(ModuleBootloaderTest, ShortInformationChangesNothing) {
  // Below the minimum, and long enough for the minimum but not for the
  // fields the answer's own version carries.
  struct TCase {
    std::uint8_t Main, Release;
    std::size_t Length;
    const char* Error;
  };
  // 7.3 needs 61 data bytes and gets 60, so 64 against 65. 9.5 needs 66 and gets 62, so 66 against
  // 70. 9.6 needs 67 and gets 66, so 70 against 71. A BootMainVersion still at 0 shows that
  // nothing was stored.
  const TCase cases[] = {
      {7, 3, 60, "[B] Decode_GetInfo: [Answer] = 64, Offset = 3, Len = 64, Expected = 65"},
      {9, 5, 62, "[B] Decode_GetInfo: [Answer] = 66, Offset = 3, Len = 66, Expected = 70"},
      {9, 6, 66, "[B] Decode_GetInfo: [Answer] = 70, Offset = 3, Len = 70, Expected = 71"},
  };
  for (const TCase& c : cases) {
    Manager.Errors.clear();
    Boot.SetModuleCompatible(true);
    Device.Then(BootAnswer(0x02, BootInfoData(c.Main, c.Release, c.Length)));
    EXPECT_FALSE(Boot.GetInfo());
    EXPECT_EQ(Manager.Errors, std::vector<std::string>{c.Error});
    EXPECT_EQ(Info().BootMainVersion().IntValue(), 0);
  }
}

// ---- Actions, status texts and the fast-update gate ------------------------

TEST_F(ModuleBootloaderTest, ActionsKeepTheFlagsRawAndReportShortAnswers) {
  struct TCase {
    const char* Label;
    std::uint8_t Action;
    Bytes Answer;  // empty: none expected, nothing may be sent
    bool Done;
    const char* Error;  // "" none
    int Flags;          // the option bits afterwards
  };
  // Action 1 stores the answer's second byte as the flags, unchanged, and action 2 stores 0.
  // Action 3 only needs its echo. A one-byte answer to action 1 is reported with its frame length
  // of 5 against 6. A bare frame fails without an error, and the unknown action 7 fails while the
  // request is being prepared, so nothing is sent.
  const TCase cases[] = {
      {"read flags", 1, BootAnswer(0x04, {1, 0xC1}), true, "", 0xC1},
      {"clear flags", 2, BootAnswer(0x04, {2, 0x00}), true, "", 0x00},
      {"read flags, answer one byte short", 1, BootAnswer(0x04, {1}), false,
       "[B] Decode_DoAction {1B}: Param = 1, [Answer] = 5, Offset = 4, Len = 5, Expected = 6",
       0x55},
      {"keep the fast speed", 3, BootAnswer(0x04, {3}), true, "", 0x55},
      // A frame without any data is no answer at all to the protocol.
      {"keep the fast speed, bare frame", 3, BootAnswer(0x04, {}), false, "", 0x55},
      {"unknown action", 7, {}, false, "[B] Prepare_DoAction {case}: Param = 7", 0x55},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Boot.SetModuleCompatible(true);
    // Flags preset to 0x55, so every case that must not store anything shows 0x55 afterwards.
    Boot.DevStateBootloader().BootInfoBitOptions().SetIntValue(0x55);
    Manager.Errors.clear();
    Device.Requests.clear();
    if (!c.Answer.empty()) Device.Then(c.Answer);
    EXPECT_EQ(Boot.DoAction(c.Action), c.Done);
    EXPECT_EQ(Manager.Errors,
              c.Error[0] ? std::vector<std::string>{c.Error} : std::vector<std::string>{});
    EXPECT_EQ(Boot.DevStateBootloader().BootInfoBitOptions().IntValue(), c.Flags);
    EXPECT_EQ(Device.Requests.size(), c.Answer.empty() ? 0u : 1u);
    if (!c.Answer.empty()) {
      // The request frame is 0xBE, length 5, command 4, the action code and Sum8 of those four
      // bytes.
      EXPECT_EQ(Device.Requests[0],
                (Bytes{0xBE, 5, 4, c.Action, Sum8(Bytes{0xBE, 5, 4, c.Action})}));
    }
  }
}

TEST_F(ModuleBootloaderTest, EmergencyStatusShowsEachFlag) {
  // The three slots show bits 7, 6 and 0 in that order: 0x40 sets only the middle one, and 0x81
  // sets the outer two.
  const std::pair<int, const char*> cases[] = {
      {0x00, " [0/0/0]"}, {0xC1, " [1/1/1]"}, {0x40, " [0/1/0]"}, {0x81, " [1/0/1]"}};
  for (const auto& [bits, text] : cases) {
    Boot.UIStateBootloader().BootInfoBitOptions().SetIntValue(bits);
    EXPECT_EQ(Boot.GetEmergencyActiveStatus(), text) << bits;
  }
}

TEST_F(ModuleBootloaderTest, FastUpdateNeedsARecentBootloader) {
  struct TCase {
    int Main, Release;
    bool Available;
    const char* Required;
  };
  // Each main version has its own minimum release: 8 needs 8.2, 5 needs 5.4, 7 needs 7.4 and 9
  // needs 9.4, while 6.0 passes. The required text is written even when the check passes, where it
  // becomes empty, since it starts as "x".
  const TCase cases[] = {{8, 1, false, " 8.2"}, {8, 2, true, ""}, {5, 3, false, " 5.4"},
                         {7, 3, false, " 7.4"}, {9, 4, true, ""}, {6, 0, true, ""},
                         {9, 3, false, " 9.4"}};
  for (const TCase& c : cases) {
    Info().BootMainVersion().SetIntValue(c.Main);
    Info().BootReleaseVersion().SetIntValue(c.Release);
    std::string required = "x";
    EXPECT_EQ(Boot.CheckFastUpdateAvailableMinVer(required), c.Available)
        << c.Main << "." << c.Release;
    EXPECT_EQ(required, c.Required);
  }
  // The speed change is not even sent to a bootloader that is too old.
  Boot.SetModuleCompatible(true);
  Info().BootMainVersion().SetIntValue(8);
  Info().BootReleaseVersion().SetIntValue(1);
  // With bootloader 8.1 the baud-rate change fails before any request goes out.
  EXPECT_FALSE(Boot.ChangeBaudRate(3));
  EXPECT_TRUE(Device.Requests.empty());
}

TEST_F(ModuleBootloaderTest, StatusCommandsReportTheStatusByte) {
  struct TCase {
    const char* Label;
    Bytes Answer;  // empty: silence
    bool Done, Error;
    std::uint8_t Status;
  };
  // Status 0 means done. A non-zero status is a refusal without an error. An error frame reports
  // its 0xEE byte as the status, and silence reports an error with status 0.
  const TCase cases[] = {
      {"done", BootAnswer(12, {0}), true, false, 0},
      {"refused with a status", BootAnswer(12, {3}), false, false, 3},
      {"error frame", BootAnswer(0xEE, {1, 2}), false, true, 0xEE},
      {"silence", {}, false, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Boot.SetModuleCompatible(true);
    if (!c.Answer.empty()) Device.Then(c.Answer);
    // Both out-values start as the opposite of, or different from, what each case expects, so the
    // call must write them.
    bool error = !c.Error;
    std::uint8_t status = 0x77;
    EXPECT_EQ(Boot.EepromSetFirstTimeFlag(error, status), c.Done);
    EXPECT_EQ(error, c.Error);
    EXPECT_EQ(status, c.Status);
  }
  // Not compatible: nothing is sent, and the out-values say so.
  Boot.SetModuleCompatible(false);
  Device.Requests.clear();
  bool error = false;
  std::uint8_t status = 9;
  // Not compatible: the call fails, sets error to true and status to 0, and sends nothing.
  EXPECT_FALSE(Boot.EepromSetFirstTimeFlag(error, status));
  EXPECT_TRUE(error);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Device.Requests.empty());
}

TEST_F(ModuleBootloaderTest, FactoryRecordsTravelInTheirOrder) {
  Boot.SetModuleCompatible(true);
  // Reading record 1 with parameter 7 sends command 16. The answer's fifth byte becomes the
  // emulator type, and its last two become the service mode and no-petrol-add.
  Device.Then(BootAnswer(16, {11, 12, 13, 4, 15, 1, 1}));
  ASSERT_TRUE(Boot.FlashReadCommon1(7));
  EXPECT_EQ(Device.Requests.back(), (Bytes{0xBE, 5, 16, 7, Sum8(Bytes{0xBE, 5, 16, 7})}));
  EXPECT_EQ(Info().TesterEmulatorType().IntValue(), 15);
  EXPECT_EQ(Info().TesterServiceMode().IntValue(), 1);
  EXPECT_EQ(Info().TesterNoPetrolAdd().IntValue(), 1);

  // The first record written at its shortest length carries the five values only.
  Device.Then(BootAnswer(17, {0}));
  ASSERT_TRUE(Boot.FlashWriteCommon1(5));
  // Length 9 covers the five stored values plus 4 frame bytes, and the values are the ones the
  // read just stored.
  Bytes expected{0xBE, 9, 17, 11, 12, 13, 4, 15};
  expected.push_back(Sum8(expected));
  EXPECT_EQ(Device.Requests.back(), expected);

  // Record 2 is read with a fixed parameter of 7, and its last byte becomes the production day.
  // The write sends the same seven bytes back with length 11.
  Device.Then(BootAnswer(18, {0x00, 0x01, 0xE2, 0x40, 21, 6, 30}));
  ASSERT_TRUE(Boot.FlashReadCommon2());
  EXPECT_EQ(Device.Requests.back(), (Bytes{0xBE, 5, 18, 7, Sum8(Bytes{0xBE, 5, 18, 7})}));
  EXPECT_EQ(Info().TesterProductionDay().IntValue(), 30);
  Device.Then(BootAnswer(19, {0}));
  ASSERT_TRUE(Boot.FlashWriteCommon2());
  expected = {0xBE, 11, 19, 0x00, 0x01, 0xE2, 0x40, 21, 6, 30};
  expected.push_back(Sum8(expected));
  EXPECT_EQ(Device.Requests.back(), expected);
}

// ---- The transfer ------------------------------------------------------------

// An update file of Blocks blocks (block i filled with i) and a dummy info
// section: the module sends the data area and never looks at the rest.
Bytes UpdateFileOf(std::size_t Blocks, std::size_t Extra = 0) {
  Bytes file;
  for (std::size_t i = 0; i < Blocks; ++i)
    file.insert(file.end(), kUpdateBlockSize, static_cast<std::uint8_t>(i + 1));
  // Extra bytes between the blocks and the info section make the data area a partial number of
  // blocks.
  file.insert(file.end(), Extra, 0xAA);
  file.insert(file.end(), kUpdateInfoSize, '#');
  return file;
}

// An answer to block command 5: A4 of 0 means taken, and the tests use 2 with A5 9 as a rejection.
Bytes BlockAnswer(std::uint8_t A4, std::uint8_t A5 = 0) { return BootAnswer(5, {0, A4, A5}); }

class BootloaderTransferTest : public ModuleBootloaderTest {
 protected:
  // The transfer goes on after StartUpdate returns, so this polls every 2 ms for up to 10 seconds
  // and then requires the transfer to have finished.
  void WaitFinished() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Boot.UpdateFinished() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(Boot.UpdateFinished());
  }
  // Keeps only requests whose command byte is 5, leaving out every other request to the unit.
  std::vector<Bytes> BlockRequests() const {
    std::vector<Bytes> blocks;
    for (const Bytes& r : Device.Requests)
      if (r.size() > 2 && r[2] == 5) blocks.push_back(r);
    return blocks;
  }
};

// Rejections and lost answers each send the block again, up to their own
// limit; a lost answer leaves the bootloader mode alone until the block's
// last try has gone unanswered too.
TEST_F(BootloaderTransferTest, SendsTheDataAreaBlockByBlock) {
  struct TCase {
    const char* Label;
    std::size_t Blocks;
    std::vector<Bytes> Answers;
    std::size_t Frames;
    int Prev, Sum;
    int Lost;
    const char* Error;
    bool Unreached = false;  // the bootloader mode ends with it
  };
  // damaged inverts the checksum byte. refused is an error frame. tooShort lacks A4. The test
  // expects all three to count as lost answers, not rejections.
  const Bytes ok = BlockAnswer(0);
  const Bytes no = BlockAnswer(2, 9);
  Bytes damaged = ok;
  damaged.back() ^= 0xFF;
  const Bytes refused = BootAnswer(0xEE, {5, 2});
  const Bytes tooShort = BootAnswer(5, {0});
  const char* const failed = "Error while sending new program to ECU";
  const TCase cases[] = {
      {"three blocks", 3, {ok, ok, ok}, 3, 0, 0, 0, ""},
      {"four rejections, then taken", 2, {no, no, no, no, ok, ok}, 6, 4, 4, 0, ""},
      {"two runs of rejections", 3, {no, ok, no, no, ok, ok}, 6, 2, 3, 0, ""},
      {"five rejections end it",
       2,
       {no, no, no, no, no},
       5,
       5,
       5,
       0,
       "Error while sending new program to ECU (A4:2, A5:9) [a:5/p:5/s:5]"},
      {"a damaged answer: the block goes again", 2, {ok, damaged, ok}, 3, 0, 0, 1, ""},
      {"an error frame and a short answer: likewise",
       2,
       {refused, ok, tooShort, ok},
       4,
       0,
       0,
       2,
       ""},
      {"four lost in a row, then taken",
       1,
       {damaged, damaged, damaged, damaged, ok},
       5,
       0,
       0,
       4,
       ""},
      {"lost and rejected answers of one block", 1, {damaged, no, damaged, ok}, 4, 1, 1, 2, ""},
      {"no answer five times ends it", 2, {ok}, 6, 0, 0, 5, failed, true},
      {"five error frames end it",
       2,
       {refused, refused, refused, refused, refused},
       5,
       0,
       0,
       5,
       failed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    Device.Requests.clear();
    Manager.Errors.clear();
    Boot.SetModuleCompatible(true);
    // Every answer is queued in advance and used once per block request; Unused() at the end shows
    // none was left over.
    for (const Bytes& a : c.Answers) Device.Then(a);
    const Bytes file = UpdateFileOf(c.Blocks);
    ASSERT_TRUE(Boot.StartUpdate(file));
    EXPECT_EQ(Boot.UpdateMax(), static_cast<int>(c.Blocks));
    WaitFinished();
    EXPECT_FALSE(Boot.UpdateInProgress());
    EXPECT_EQ(Boot.UpdateError(), c.Error);
    // Five rejections of one block, or five lost answers in a row, end the transfer. With 2 blocks
    // and a single ok answer, that makes 1 + 5 = 6 frames.
    EXPECT_EQ(BlockRequests().size(), c.Frames);
    EXPECT_EQ(Boot.UpdatePrevErrRepeatCnt(), c.Prev);
    EXPECT_EQ(Boot.UpdateSumErrRepeatCnt(), c.Sum);
    EXPECT_EQ(Boot.UpdateSumLostCnt(), c.Lost);
    // Only a block whose last try went unanswered gives the bootloader up;
    // one that answers with its error frame is still there.
    EXPECT_EQ(Manager.BootloaderMode(), !c.Unreached);
    if (c.Error[0] == 0) {
      EXPECT_EQ(Boot.UpdateActErrRepeatCnt(), 0);
      EXPECT_EQ(Boot.UpdateActLostCnt(), 0);
      EXPECT_EQ(Boot.UpdateStep(), Boot.UpdateMax());
      // Every block went out as it stands in the file, in order (one sent
      // again right after itself).
      std::vector<std::uint8_t> sent;
      for (const Bytes& r : BlockRequests()) {
        // 40 bytes are 3 header bytes, one block and a checksum, so a block is 36 bytes and every
        // byte of it equals the first.
        ASSERT_EQ(r.size(), 40u);
        EXPECT_EQ(Bytes(r.begin() + 3, r.end() - 1), Bytes(kUpdateBlockSize, r[3]));
        // Repeats of the same block right after each other are folded, so resends do not break the
        // order check.
        if (sent.empty() || sent.back() != r[3]) sent.push_back(r[3]);
      }
      std::vector<std::uint8_t> expected;
      for (std::size_t i = 0; i < c.Blocks; ++i)
        expected.push_back(static_cast<std::uint8_t>(i + 1));
      EXPECT_EQ(sent, expected);
    }
    EXPECT_EQ(Device.Unused(), 0u);
  }
}

TEST_F(BootloaderTransferTest, RefusesAFileWithoutWholeBlocks) {
  struct TCase {
    const char* Label;
    Bytes File;
    const char* Error;
  };
  const TCase cases[] = {
      {"info section only", UpdateFileOf(0), "Update file error: no firmware data"},
      {"shorter than an info section", Bytes(20, 0), "Update file error: no firmware data"},
      {"half a block more", UpdateFileOf(2, 18),
       "Update file error: firmware data is not a whole number of blocks"},
  };
  Boot.SetModuleCompatible(true);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    EXPECT_FALSE(Boot.StartUpdate(c.File));
    EXPECT_TRUE(Boot.UpdateFinished());
    EXPECT_FALSE(Boot.UpdateInProgress());
    EXPECT_EQ(Boot.UpdateError(), c.Error);
  }
  // Waits before checking, so a transfer that started by mistake would have time to send a
  // request.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(Device.Requests.empty());
}

TEST_F(BootloaderTransferTest, CancelEndsTheTransferWithItsText) {
  Boot.SetModuleCompatible(true);
  // A slow device: every block takes a while, long enough to cancel.
  Line.SetOnWrite([this](std::span<const std::uint8_t> Request) {
    Device.Requests.emplace_back(Request.begin(), Request.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Line.QueueInput(BlockAnswer(0));
  });
  const Bytes file = UpdateFileOf(50);
  ASSERT_TRUE(Boot.StartUpdate(file));
  Boot.CancelUpdate();
  WaitFinished();
  EXPECT_EQ(Boot.UpdateError(), "Update cancelled");
  EXPECT_LT(BlockRequests().size(), 50u);
  // Outside a transfer cancelling changes nothing.
  Boot.CancelUpdate();
  EXPECT_EQ(Boot.UpdateError(), "Update cancelled");
}

TEST_F(ModuleBootloaderTest, UpdateFilesAreHeldToTheTargetsBootloader) {
  // One block for bootloader 7, firmware 4.0K r3, then its info section.
  Bytes file(kUpdateBlockSize, 0x11);
  // The info section holds three '#' bytes, then the bootloader version 7, then 0x40 'K' 3, which
  // read as firmware 4.0K r3, then a build text and a 0 byte.
  Bytes info = {'#', '#', '#', 99, 7, 0x40, 'K', 3};
  const std::string built = "09:15:00 Mar 15 2021";
  info.insert(info.end(), built.begin(), built.end());
  info.push_back(0);
  std::uint8_t sum = 0;
  // The 8-bit sum covers the info bytes from offset 3, and the last byte is the file's total size
  // cut to a byte.
  for (std::size_t i = 3; i < info.size(); ++i) sum = static_cast<std::uint8_t>(sum + info[i]);
  info.push_back(sum);
  info.push_back(static_cast<std::uint8_t>(file.size() + kUpdateInfoSize));
  file.insert(file.end(), info.begin(), info.end());
  const std::string path = ::testing::TempDir() + "/boot7.up4";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), file.size());

  struct TCase {
    bool OffLine;
    int BootMain;
    bool Valid;
  };
  // Off line, the file is valid even for bootloader 9. On line it must match the target's
  // bootloader main version, 7. In every case the firmware text is read and no error text is set.
  for (const TCase c : {TCase{true, 9, true}, TCase{false, 9, false}, TCase{false, 7, true}}) {
    Manager.OffLine = c.OffLine;
    Info().BootMainVersion().SetIntValue(c.BootMain);
    TUpdateFile update(path);
    std::string error;
    EXPECT_EQ(Boot.CheckUpdateFile(update, error, true), c.Valid) << c.OffLine << " " << c.BootMain;
    EXPECT_EQ(error, "");
    EXPECT_EQ(update.Firmware, "4.0K r3");
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace trel
