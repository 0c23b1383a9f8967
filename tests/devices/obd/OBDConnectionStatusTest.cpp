// The connection status the screens show: the first condition that holds
// wins, so overlapping conditions (a delayed connect is also connecting,
// errors while connected) must give the earlier status.

#include <gtest/gtest.h>

#include "devices/obd/OBDConnectionStatus.h"

namespace trel {
namespace {

// The cases pin the order of the checks. Disconnecting (main 6) wins over errors, and clearing
// wins over reading codes. A module that is not compatible is hidden whatever its main byte. The
// detected value 8 on main 24 is also hidden.
TEST(OBDConnectionStatusTest, FirstMatchingConditionWins) {
  struct TCase {
    const char* Name;
    TOBDActionBytes Bytes;
    TOBDConnectionStatus Status;
  };
  // Gives a compatible module with the given main action and every other counter left at its
  // default.
  auto with = [](int Main) {
    TOBDActionBytes b;
    b.Compatible = true;
    b.Main = Main;
    return b;
  };
  // On main 24 the detect byte picks the status: 2 waiting, 5 detecting, 8 detected.
  auto detect = with(24);
  detect.Detect = 2;
  auto detecting = with(24);
  detecting.Detect = 5;
  auto detected = with(24);
  detected.Detect = 8;
  // Main 3 with Connecting 2 is the waiting case; plain main 2 is connecting.
  auto connectWait = with(3);
  connectWait.Connecting = 2;
  // Init errors 4, send errors 3 and receive errors 2 each raise the error status; fewErrors keeps
  // each counter one below that.
  auto initErrors = with(4);
  initErrors.InitErrors = 4;
  auto sendErrors = with(4);
  sendErrors.SendErrors = 3;
  auto recvErrors = with(4);
  recvErrors.RecvErrors = 2;
  auto fewErrors = with(4);
  fewErrors.InitErrors = 3;
  fewErrors.SendErrors = 2;
  fewErrors.RecvErrors = 1;
  // With both counters set, clearing is checked before reading codes.
  auto clearing = with(4);
  clearing.ClearErrors = 2;
  clearing.ReadCodes = 2;
  auto reading = with(4);
  reading.ReadCodes = 2;
  auto pending = with(4);
  pending.ReadPending = 2;
  auto freeze = with(5);
  freeze.ReadFreezeFrame = 2;
  // Main 6 with nine init errors: disconnecting is checked before the error counters.
  auto errorsWhileDisconnecting = with(6);
  errorsWhileDisconnecting.InitErrors = 9;
  auto offline = with(4);
  offline.Compatible = false;
  const TCase cases[] = {
      {"connected", with(4), obdconn_HIDDEN},
      {"disconnecting", errorsWhileDisconnecting, obdconn_DISCONNECTING},
      {"disconnecting, last", with(14), obdconn_DISCONNECTING},
      {"delayed connect, not connecting", with(25), obdconn_DELAY_CONNECT},
      {"detecting, waiting", detect, obdconn_DETECTING_WAIT},
      {"detecting", detecting, obdconn_DETECTING},
      {"detected, not yet connected", detected, obdconn_HIDDEN},
      {"connecting, waiting", connectWait, obdconn_CONNECTING_WAIT},
      {"connecting", with(2), obdconn_CONNECTING},
      {"init errors", initErrors, obdconn_CONNECTING_ERRORS},
      {"send errors", sendErrors, obdconn_CONNECTING_ERRORS},
      {"receive errors", recvErrors, obdconn_CONNECTING_ERRORS},
      {"errors below their limits", fewErrors, obdconn_HIDDEN},
      {"clearing before reading", clearing, obdconn_CLEARING_ERRORS},
      {"reading codes", reading, obdconn_READING_TROUBLE_CODES},
      {"reading pending codes", pending, obdconn_READING_PENDING_TROUBLE_CODES},
      {"reading freeze frame", freeze, obdconn_READING_FREEZE_FRAME},
      {"unknown state", with(0), obdconn_DISCONNECTED},
      {"idle", with(1), obdconn_DISCONNECTED},
      {"unable to connect", with(23), obdconn_DISCONNECTED},
      {"unhandled action", with(26), obdconn_HIDDEN},
      {"module not answering", offline, obdconn_HIDDEN},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(OBDConnectionStatus(c.Bytes), c.Status);
  }
}

// Main 2 and 3 put the protocol name in brackets, 6 to 14 read as disconnecting, 15 to 22 as
// disconnected, and 25 carries the delay text; 26 is unhandled.
TEST(OBDConnectionStatusTest, MainActionTexts) {
  const std::pair<int, const char*> cases[] = {
      {0, "Unknown state"},
      {1, "Idle"},
      {2, "Connecting (CAN)..."},
      {3, "Connecting (CAN)..."},
      {4, "Connected (CAN)"},
      {5, "Connected (CAN)"},
      {6, "Disconnecting..."},
      {14, "Disconnecting..."},
      {15, "Disconnected"},
      {22, "Disconnected"},
      {23, "Unable to connect to OBD"},
      {24, "Detecting..."},
      {25, "DelayConnect (12)..."},
      {26, "UNHANDLED"},
  };
  for (const auto& [main, text] : cases) {
    SCOPED_TRACE(main);
    EXPECT_EQ(OBDActionMainText(main, "CAN", "12"), text);
  }
}

// Only Connecting 2 gets the "* " prefix; 3 to 7 share the plain text, 8 is an error, and 9 and
// above are unhandled.
TEST(OBDConnectionStatusTest, ConnectingTexts) {
  const std::pair<int, const char*> cases[] = {
      {0, "Unknown state"},
      {1, "Idle"},
      {2, "* Connecting (CAN)..."},
      {3, "Connecting (CAN)..."},
      {7, "Connecting (CAN)..."},
      {8, "Error"},
      {9, "UNHANDLED"},
      {12, "UNHANDLED"},
  };
  for (const auto& [connecting, text] : cases) {
    SCOPED_TRACE(connecting);
    EXPECT_EQ(OBDActionConnectingText(connecting, "CAN"), text);
  }
}

// Detect 2 is the only detecting text without the protocol name; 8 to 11 are the end states, and
// 12 is unhandled.
TEST(OBDConnectionStatusTest, DetectTexts) {
  const std::pair<int, const char*> cases[] = {
      {0, "Unknown state"},
      {1, "Idle"},
      {2, "* Detecting..."},
      {3, "Detecting (CAN)..."},
      {7, "Detecting (CAN)..."},
      {8, "Detected (CAN)"},
      {9, "Not detected"},
      {10, "Cancelled"},
      {11, "Error"},
      {12, "UNHANDLED"},
  };
  for (const auto& [detect, text] : cases) {
    SCOPED_TRACE(detect);
    EXPECT_EQ(OBDActionDetectText(detect, "CAN"), text);
  }
}

// The edit box's backgrounds as RGB, written out here rather than taken
// from the code's constants.
constexpr TColor kSilver = 0xC0C0C0;     // 192,192,192
// In MainActionEditBox, light grey is used for idle and the disconnect states, olive for
// connecting and delayed connect, yellow for connected, green for main 24, and silver for unknown
// and unhandled values.
constexpr TColor kLightGrey = 0xF0F0F0;  // 240,240,240
constexpr TColor kOlive = 0xAAAA00;      // 170,170,0
constexpr TColor kYellow = 0xF2F200;     // 242,242,0
constexpr TColor kGreen = 0x00BF00;      // 0,191,0

// The bytes of a client that has just detected its protocol and is
// connecting: each of the three texts differs from the others.
TOBDActionBytes DetectedAndConnecting(int Main) {
  // Detect 8 with Connecting 3 makes the detect and connecting texts differ, so each edit-box case
  // shows which of the three texts it used.
  TOBDActionBytes b;
  b.Compatible = true;
  b.Main = Main;
  b.Detect = 8;
  b.Connecting = 3;
  // Protocol 4 names CAN_11_500k in the texts below.
  b.Protocol = 4;
  b.Delay = "12";
  return b;
}

TEST(OBDConnectionStatusTest, TextsTakeTheProtocolNameAndDelayFromTheBytes) {
  // Main 25 takes its text from the Delay string.
  const TOBDActionTexts texts = TOBDActionTexts::Of(DetectedAndConnecting(25));
  EXPECT_EQ(texts.Main, "DelayConnect (12)...");
  EXPECT_EQ(texts.Detect, "Detected (CAN_11_500k)");
  EXPECT_EQ(texts.Connecting, "Connecting (CAN_11_500k)...");
}

TEST(OBDConnectionStatusTest, TextsOfAModuleNotCompatibleAreUnknown) {
  // Only Compatible changes, yet all three texts fall back to the unknown state.
  TOBDActionBytes b = DetectedAndConnecting(4);
  b.Compatible = false;
  const TOBDActionTexts texts = TOBDActionTexts::Of(b);
  EXPECT_EQ(texts.Main, "Unknown state");
  EXPECT_EQ(texts.Detect, "Unknown state");
  EXPECT_EQ(texts.Connecting, "Unknown state");
}

TEST(OBDConnectionStatusTest, MainActionEditBox) {
  struct TCase {
    int Main;
    const char* Text;
    TColor Color;
  };
  const TCase cases[] = {
      {0, "Unknown state", kSilver},
      {1, "Detected (CAN_11_500k)", kLightGrey},
      {2, "Connecting (CAN_11_500k)...", kOlive},
      {3, "Connecting (CAN_11_500k)... *", kOlive},
      {4, "Connected (CAN_11_500k)", kYellow},
      {5, "Connected (CAN_11_500k)", kYellow},
      {6, "Disconnecting...", kLightGrey},
      {14, "Disconnecting...", kLightGrey},
      {15, "Disconnected", kLightGrey},
      {16, "Disconnected [2]", kLightGrey},
      {22, "Disconnected [8]", kLightGrey},
      {23, "Unable to connect to OBD", kLightGrey},
      {24, "Detected (CAN_11_500k)", kGreen},
      {25, "DelayConnect (12)...", kOlive},
      {26, "UNHANDLED", kSilver},
      {255, "UNHANDLED", kSilver},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Main);
    // Main 1 and 24 show the detect text, and 2, 3 and 25 show connecting or delay texts; main 3
    // adds " *". Mains 16 to 22 add main less 14 in brackets, so 22 gives [8].
    const TOBDActionEdit edit = OBDActionMainEdit(DetectedAndConnecting(c.Main));
    EXPECT_EQ(edit.Text, c.Text);
    EXPECT_EQ(edit.Color, c.Color);
  }
}

TEST(OBDConnectionStatusTest, MainActionEditBoxOfAModuleNotCompatible) {
  // Incompatibility overrides even the connected and detected mains.
  for (int main : {1, 2, 4, 24}) {
    SCOPED_TRACE(main);
    TOBDActionBytes b = DetectedAndConnecting(main);
    b.Compatible = false;
    const TOBDActionEdit edit = OBDActionMainEdit(b);
    EXPECT_EQ(edit.Text, "Unknown state");
    EXPECT_EQ(edit.Color, kSilver);
  }
}

TEST(OBDConnectionStatusTest, AutoConnectFoldsBothBitsAndBack) {
  EXPECT_EQ(OBDAutoConnectType(false, false), 0);
  EXPECT_EQ(OBDAutoConnectType(true, false), 1);
  // On gas alone folds to 0, the same as off.
  EXPECT_EQ(OBDAutoConnectType(false, true), 0) << "on gas alone does not connect";
  EXPECT_EQ(OBDAutoConnectType(true, true), 2);
  const std::tuple<int, bool, bool> back[] = {
      {0, false, false}, {1, true, false}, {2, true, true}, {7, true, true}};
  for (const auto& [type, autoConnect, onGas] : back) {
    SCOPED_TRACE(type);
    // Both outputs start opposite to the expected bits, so a call that leaves them unset fails.
    bool a = !autoConnect;
    bool g = !onGas;
    OBDAutoConnectBits(type, a, g);
    EXPECT_EQ(a, autoConnect);
    EXPECT_EQ(g, onGas);
  }
}

}  // namespace
}  // namespace trel
