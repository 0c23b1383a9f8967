// The OBD status panel: every connection status has its caption, label,
// fills, image and progress indicator, and the labels carry the protocol,
// the delay and the error counters of the client's bytes, in that order.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "devices/obd/DevStateOBD.h"
#include "devices/obd/OBDStatusPanel.h"
#include "model/DevState.h"
#include "model/Translator.h"

namespace trel {
namespace {

// Counters of different values, so that a swapped pair shows.
TOBDActionBytes PanelBytes() {
  // Compatible is true so each status below is judged on a compatible module. The three error
  // counters are 5, 3 and 2, all different, so the order of the bracketed counters in the error
  // label is pinned.
  TOBDActionBytes b;
  b.Compatible = true;
  // Protocol 4 is what the expected labels print as CAN_11_500k, and the Delay text "12" is what
  // appears in "DelayConnect (12)...".
  b.Protocol = 4;
  b.Delay = "12";
  b.InitErrors = 5;
  b.SendErrors = 3;
  b.RecvErrors = 2;
  return b;
}

// Each row gives the label, the two fills, the image flag and the progress flag expected for one
// status. Each waiting status shares its label and fills with its active status, except
// DETECTING_WAIT, which shows no protocol. DISCONNECTED is the only row with an image and without
// progress. The caption stays "OBD Status" in every row.
TEST(OBDStatusPanelTest, EveryStatus) {
  constexpr const char* kReading = "Reading OBD trouble codes and freeze frame...";
  constexpr const char* kConnecting = "Connecting to OBD (CAN_11_500k)...";
  struct TCase {
    TOBDConnectionStatus Status;
    const char* Label;
    TColor Fill1, Fill2;
    bool Image, Progress;
  };
  // clang-format off
  const TCase cases[] = {
    {obdconn_DISCONNECTING,                 "Disconnecting from OBD...",                0xF0F0F0, 0xFAFAFA, false, true},
    {obdconn_DELAY_CONNECT,                 "DelayConnect (12)...",                     0xF0F040, 0xF0F040, false, true},
    {obdconn_DETECTING_WAIT,                "Detecting OBD protocol...",                0x40F040, 0x40F040, false, true},
    {obdconn_DETECTING,                     "Detecting OBD protocol (CAN_11_500k)...", 0x40F040, 0x40F040, false, true},
    {obdconn_CONNECTING_WAIT,               kConnecting,                                0xF0F000, 0xF0F000, false, true},
    {obdconn_CONNECTING,                    kConnecting,                                0xF0F000, 0xF0F000, false, true},
    {obdconn_CLEARING_ERRORS,               "Clearing OBD errors...",                   0xFF00FF, 0xFF00FF, false, true},
    {obdconn_READING_TROUBLE_CODES,         kReading,                                   0x00FFFF, 0x00FFFF, false, true},
    {obdconn_READING_PENDING_TROUBLE_CODES, kReading,                                   0x00FFFF, 0x00FFFF, false, true},
    {obdconn_READING_FREEZE_FRAME,          kReading,                                   0x00FFFF, 0x00FFFF, false, true},
    {obdconn_DISCONNECTED,                  "No connection with OBD",                   0xF0F0F0, 0xFAFAFA, true,  false},
  };
  // clang-format on
  for (const TCase& c : cases) {
    // The status number is traced so that a failing expectation names its row.
    SCOPED_TRACE(static_cast<int>(c.Status));
    // Each row gets fresh bytes from PanelBytes, so no row depends on another.
    const TOBDStatusPanel panel = OBDStatusPanel(c.Status, PanelBytes());
    EXPECT_TRUE(panel.Visible);
    EXPECT_EQ(panel.Caption, "OBD Status");
    EXPECT_EQ(panel.Label, c.Label);
    EXPECT_EQ(panel.Fill1, c.Fill1);
    EXPECT_EQ(panel.Fill2, c.Fill2);
    EXPECT_EQ(panel.Image, c.Image);
    EXPECT_EQ(panel.Progress, c.Progress);
  }
}

// Only this status swaps the caption to "Error!". The label ends with two spaces and the counters
// as init/send/receive, so PanelBytes' 5, 3 and 2 give "[5/3/2]".
TEST(OBDStatusPanelTest, ConnectionErrorsShowTheCountersUnderAnErrorCaption) {
  const TOBDStatusPanel panel = OBDStatusPanel(obdconn_CONNECTING_ERRORS, PanelBytes());
  EXPECT_TRUE(panel.Visible);
  EXPECT_EQ(panel.Caption, "Error!");
  EXPECT_EQ(panel.Label,
            "Unable to connect to OBD. Change the OBD protocol and/or check the wires to the OBD "
            "connector.  [5/3/2]")
      << "init, send, receive";
  EXPECT_EQ(panel.Fill1, 0xFFBFBFu);
  EXPECT_EQ(panel.Fill2, 0xF0AAAAu);
  EXPECT_TRUE(panel.Image);
  EXPECT_FALSE(panel.Progress);
}

// The hidden status and the out-of-range bytes 13 and 255 all give the same default panel:
// invisible, grey fills of 0xC0C0C0, the label "OBD Connection", and no image or progress.
TEST(OBDStatusPanelTest, ConnectedAndIdleHidesThePanel) {
  // A byte beyond the known statuses must not index past the rows either.
  for (const auto status : {obdconn_HIDDEN, static_cast<TOBDConnectionStatus>(13),
                            static_cast<TOBDConnectionStatus>(255)}) {
    SCOPED_TRACE(static_cast<int>(status));
    const TOBDStatusPanel panel = OBDStatusPanel(status, PanelBytes());
    EXPECT_FALSE(panel.Visible);
    EXPECT_EQ(panel.Caption, "OBD Status");
    EXPECT_EQ(panel.Label, "OBD Connection");
    EXPECT_EQ(panel.Fill1, 0xC0C0C0u);
    EXPECT_EQ(panel.Fill2, 0xC0C0C0u);
    EXPECT_FALSE(panel.Image);
    EXPECT_FALSE(panel.Progress);
  }
}

// The hook wraps each translated text in angle brackets, so the brackets show which parts were
// translated. "Connecting to OBD" is translated but " (CAN_11_500k)..." is not. The error label's
// translated sentence starts at "<" (26 characters up to "OBD.") and its ">" comes right before
// the untranslated "  [5/3/2]" (10 characters).
TEST(OBDStatusPanelTest, TextsAreTranslatedWhereTheyAreShownAndTheDetailsAreNot) {
  SetTranslateFn([](std::string_view Text) { return "<" + std::string(Text) + ">"; });
  const TOBDStatusPanel connecting = OBDStatusPanel(obdconn_CONNECTING, PanelBytes());
  const TOBDStatusPanel errors = OBDStatusPanel(obdconn_CONNECTING_ERRORS, PanelBytes());
  // The hook is cleared before any expectation runs, so later tests see untranslated text.
  SetTranslateFn({});
  EXPECT_EQ(connecting.Caption, "<OBD Status>");
  EXPECT_EQ(connecting.Label, "<Connecting to OBD> (CAN_11_500k)...");
  EXPECT_EQ(errors.Caption, "<Error!>");
  EXPECT_EQ(errors.Label.substr(0, 26), "<Unable to connect to OBD.");
  EXPECT_EQ(errors.Label.substr(errors.Label.size() - 10), ">  [5/3/2]");
}

// From the client's own variables: the status is made from its bytes and
// the label reads the protocol, the delay and the counters from them.
class OBDStatusPanelStateTest : public ::testing::Test {
 protected:
  // Stores a single raw byte as the whole value of one variable in the client's state.
  void Byte(TOBDStateVar Index, std::uint8_t Value) {
    State.Var(Index).SetRawData(std::vector<std::uint8_t>{Value}, true);
  }

  // Global is declared before State, so it is built first and destroyed last, and the pointer
  // State holds stays valid for State's whole life.
  TGlobalDevState Global;
  TDevStateOBD State{&Global};
};

// The actual protocol byte (2) and the stored protocol byte (5) differ. The label shows
// KWP2000slow, which proves it reads the actual protocol.
TEST_F(OBDStatusPanelStateTest, ConnectingShowsTheActualProtocol) {
  Byte(ovOBDactionMain, 3);
  Byte(ovOBDactionConnecting, 4);
  Byte(ovOBDactualProtocol, 2);
  Byte(ovOBDProtocol_EE, 5);
  EXPECT_EQ(OBDStatusPanel(State).Label, "Connecting to OBD (KWP2000slow)...");
}

TEST_F(OBDStatusPanelStateTest, DelayedConnectShowsTheCounterInSeconds) {
  Byte(ovOBDactionMain, 25);
  // (256 A + B) x 2 / 1000 seconds: 0x1770 = 6000 -> 12 s.
  State.Var(ovOBDdelayConnectCounter).SetRawData(std::vector<std::uint8_t>{0x17, 0x70}, true);
  EXPECT_EQ(OBDStatusPanel(State).Label, "DelayConnect (12)...");
}

// The receive counter is 0 and is still printed. The last 9 characters are the two spaces and
// "[4/1/0]".
TEST_F(OBDStatusPanelStateTest, ErrorsShowInitSendAndReceiveCounters) {
  Byte(ovOBDactionMain, 4);
  Byte(ovOBDnrOfInitErrors, 4);
  Byte(ovOBDnrOfSendControlFrameErrors, 1);
  Byte(ovOBDnrOfRecvControlFrameErrors, 0);
  const TOBDStatusPanel panel = OBDStatusPanel(State);
  EXPECT_EQ(panel.Caption, "Error!");
  EXPECT_EQ(panel.Label.substr(panel.Label.size() - 9), "  [4/1/0]");
}

// The status byte alone would not hide the panel; the compatibility query returning false does.
TEST_F(OBDStatusPanelStateTest, ModuleNotCompatibleHidesThePanel) {
  Byte(ovOBDactionMain, 23);
  State.SetModuleCompatibleQuery([] { return false; });
  EXPECT_FALSE(OBDStatusPanel(State).Visible);
}

}  // namespace
}  // namespace trel
