/*
 * Turns the OBD client's action and state bytes into what the status screens show.
 * TOBDActionBytes::Of takes one snapshot of the device state. OBDConnectionStatus,
 * TOBDActionTexts::Of and OBDActionMainEdit then work only on that snapshot, so a caller reads
 * once and passes the same bytes to all three. The status is the first test that holds in a fixed
 * order. The texts map each byte to a translated string with the protocol or delay filled in, and
 * the edit box picks one text and a background by the main byte. Two helpers fold the auto-connect
 * options into one choice and back.
 */
#include "devices/obd/OBDConnectionStatus.h"

#include "devices/TextFormat.h"
#include "devices/obd/DevStateOBD.h"
#include "devices/obd/OBDTexts.h"
#include "model/Translator.h"

namespace trel {

namespace {

// Main 25 is caught earlier in OBDConnectionStatus as delay-connect, so there only 2 and 3 reach
// the connecting cases.
bool Connecting(int Main) { return Main == 2 || Main == 3 || Main == 25; }
bool Disconnecting(int Main) { return Main >= 6 && Main <= 14; }
// Main 4, 5, 24 and 25 are in none of the three sets, so a connected client falls through to
// hidden.
bool Disconnected(int Main) { return Main == 0 || Main == 1 || (Main >= 15 && Main <= 23); }
// Detect 2 is caught first as the waiting case, so this covers 3..7 in practice.
bool Detecting(const TOBDActionBytes& B) { return B.Main == 24 && B.Detect >= 2 && B.Detect <= 7; }
bool ConnectionErrors(const TOBDActionBytes& B) {
  // Any one count at its threshold is enough, for example 2 receive errors with no init or send
  // errors.
  return B.InitErrors >= 4 || B.SendErrors >= 3 || B.RecvErrors >= 2;
}

// For What "Connecting", Detail "X" and Tail "..." this gives the translated word, then " (X)...".
std::string Progress(const char* What, const std::string& Detail, const char* Tail) {
  return StrFormat("%s (%s)", TranslateText(What).c_str(), Detail.c_str()) + Tail;
}

std::string UnknownState() { return TranslateText(TrNoop("Unknown state")); }

// The edit box for the main actions that show their own text. The
// disconnected states share one text; those after the first carry their
// number (16..22 as " [2]" .. " [8]") so a fitter can tell them apart.
TOBDActionEdit MainEdit(int Main, const std::string& Text) {
  // Connected (4, 5) is yellow. Main 15 and the other mains that reach the last line, such as
  // 6..14 and 23, stay light grey with no number.
  if (Main == 4 || Main == 5) return {Text, kOBDEditYellow};
  if (Main == 25) return {Text, kOBDEditOlive};
  if (Main >= 16 && Main <= 22) return {Text + StrFormat(" [%d]", Main - 14), kOBDEditLightGrey};
  return {Text, kOBDEditLightGrey};
}

}  // namespace

// Every byte is read once as an int, but the delay counter is kept as its formatted text because
// it is only shown.
TOBDActionBytes TOBDActionBytes::Of(const TDevStateOBD& S) {
  TOBDActionBytes b;
  b.Compatible = S.ModuleCompatible();
  b.Main = S.Var(ovOBDactionMain).IntValue();
  b.Detect = S.Var(ovOBDactionDetect).IntValue();
  b.Connecting = S.Var(ovOBDactionConnecting).IntValue();
  b.InitErrors = S.Var(ovOBDnrOfInitErrors).IntValue();
  b.SendErrors = S.Var(ovOBDnrOfSendControlFrameErrors).IntValue();
  b.RecvErrors = S.Var(ovOBDnrOfRecvControlFrameErrors).IntValue();
  b.ClearErrors = S.Var(ovOBDstateClearErrors).IntValue();
  b.ReadCodes = S.Var(ovOBDstateReadTroubleCodes).IntValue();
  b.ReadPending = S.Var(ovOBDstateReadPendingTroubleCodes).IntValue();
  b.ReadFreezeFrame = S.Var(ovOBDstateReadFreezeFrame).IntValue();
  b.Protocol = S.Var(ovOBDactualProtocol).IntValue();
  b.Delay = S.Var(ovOBDdelayConnectCounter).Formatted();
  return b;
}

// Order decides overlaps. For example, main 24 with detect 2 and 4 init errors gives
// DETECTING_WAIT, not CONNECTING_ERRORS.
TOBDConnectionStatus OBDConnectionStatus(const TOBDActionBytes& B) {
  // Nothing holds while the module does not answer: the panel is hidden.
  if (!B.Compatible) return obdconn_HIDDEN;
  if (Disconnecting(B.Main)) return obdconn_DISCONNECTING;
  if (B.Main == 25) return obdconn_DELAY_CONNECT;
  if (B.Main == 24 && B.Detect == 2) return obdconn_DETECTING_WAIT;
  if (Detecting(B)) return obdconn_DETECTING;
  if (Connecting(B.Main) && B.Connecting == 2) return obdconn_CONNECTING_WAIT;
  if (Connecting(B.Main)) return obdconn_CONNECTING;
  // The error counts are checked for any main not handled above, including a connected one.
  if (ConnectionErrors(B)) return obdconn_CONNECTING_ERRORS;
  // A job byte of 2 means running; other values let the test fall through.
  if (B.ClearErrors == 2) return obdconn_CLEARING_ERRORS;
  if (B.ReadCodes == 2) return obdconn_READING_TROUBLE_CODES;
  if (B.ReadPending == 2) return obdconn_READING_PENDING_TROUBLE_CODES;
  if (B.ReadFreezeFrame == 2) return obdconn_READING_FREEZE_FRAME;
  if (Disconnected(B.Main)) return obdconn_DISCONNECTED;
  return obdconn_HIDDEN;
}

// Values outside 0..25 give the untranslated "UNHANDLED".
std::string OBDActionMainText(int Main, const std::string& Protocol, const std::string& Delay) {
  if (Main == 0) return UnknownState();
  if (Main == 1) return TranslateText(TrNoop("Idle"));
  if (Main == 2 || Main == 3) return Progress(TrNoop("Connecting"), Protocol, "...");
  if (Main == 4 || Main == 5) return Progress(TrNoop("Connected"), Protocol, "");
  if (Disconnecting(Main)) return TranslateText(TrNoop("Disconnecting..."));
  // 15..22 share one text; MainEdit appends the number that tells them apart.
  if (Main >= 15 && Main <= 22) return TranslateText(TrNoop("Disconnected"));
  if (Main == 23) return TranslateText(TrNoop("Unable to connect to OBD"));
  if (Main == 24) return TranslateText(TrNoop("Detecting..."));
  if (Main == 25) return Progress(TrNoop("DelayConnect"), Delay, "...");
  return "UNHANDLED";
}

std::string OBDActionConnectingText(int Connecting, const std::string& Protocol) {
  if (Connecting == 0) return UnknownState();
  if (Connecting == 1) return TranslateText(TrNoop("Idle"));
  // The star marks the client waiting before it tries the protocol.
  if (Connecting == 2) return "* " + Progress(TrNoop("Connecting"), Protocol, "...");
  if (Connecting >= 3 && Connecting <= 7) return Progress(TrNoop("Connecting"), Protocol, "...");
  if (Connecting == 8) return TranslateText(TrNoop("Error"));
  return "UNHANDLED";
}

std::string OBDActionDetectText(int Detect, const std::string& Protocol) {
  if (Detect == 0) return UnknownState();
  if (Detect == 1) return TranslateText(TrNoop("Idle"));
  if (Detect == 2) return "* " + TranslateText(TrNoop("Detecting..."));
  if (Detect >= 3 && Detect <= 7) return Progress(TrNoop("Detecting"), Protocol, "...");
  if (Detect == 8) return Progress(TrNoop("Detected"), Protocol, "");
  if (Detect == 9) return TranslateText(TrNoop("Not detected"));
  if (Detect == 10) return TranslateText(TrNoop("Cancelled"));
  if (Detect == 11) return TranslateText(TrNoop("Error"));
  return "UNHANDLED";
}

TOBDActionTexts TOBDActionTexts::Of(const TOBDActionBytes& B) {
  if (!B.Compatible) return {UnknownState(), UnknownState(), UnknownState()};
  // The protocol is looked up once and shared by all three texts.
  const std::string protocol = TOBDTexts::Protocol(B.Protocol);
  return {OBDActionMainText(B.Main, protocol, B.Delay), OBDActionDetectText(B.Detect, protocol),
          OBDActionConnectingText(B.Connecting, protocol)};
}

TOBDActionEdit OBDActionMainEdit(const TOBDActionBytes& B) {
  const TOBDActionTexts texts = TOBDActionTexts::Of(B);
  // Main 0 or out of range shows the main text ("Unknown state" or "UNHANDLED") on silver.
  if (!B.Compatible || B.Main < 1 || B.Main > 25) return {texts.Main, kOBDEditSilver};
  // An idle client shows the detect byte's text instead, so a finished detection stays visible.
  if (B.Main == 1) return {texts.Detect, kOBDEditLightGrey};
  if (B.Main == 2) return {texts.Connecting, kOBDEditOlive};
  if (B.Main == 3) return {texts.Connecting + " *", kOBDEditOlive};
  if (B.Main == 24) return {texts.Detect, kOBDEditGreen};
  return MainEdit(B.Main, texts.Main);
}

// Maps (false, any) to 0, (true, false) to 1 and (true, true) to 2. OnGas is dropped when
// auto-connect is off.
int OBDAutoConnectType(bool AutoConnect, bool OnGas) {
  if (!AutoConnect) return 0;
  return OnGas ? 2 : 1;
}

// Any type other than 0 and 1 sets both flags. A round trip through OBDAutoConnectType gives back
// (a, a && g).
void OBDAutoConnectBits(int Type, bool& AutoConnect, bool& OnGas) {
  AutoConnect = Type != 0;
  OnGas = Type != 0 && Type != 1;
}

}  // namespace trel
