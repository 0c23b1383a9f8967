#pragma once

// What the screens make of the client's action bytes: the connection
// status (the first condition that holds, in the order of the enum), the
// texts of the action bytes and the main action's edit box, and the
// auto-connect options folded into one choice.

#include <cstdint>
#include <string>

#include "model/VariableHandlers.h"

namespace trel {

class TDevStateOBD;

enum TOBDConnectionStatus : std::uint8_t {
  obdconn_HIDDEN = 0,  // connected and idle: the status panel is hidden
  obdconn_DISCONNECTING = 1,
  obdconn_DELAY_CONNECT = 2,
  obdconn_DETECTING_WAIT = 3,
  obdconn_DETECTING = 4,
  obdconn_CONNECTING_WAIT = 5,
  obdconn_CONNECTING = 6,
  obdconn_CONNECTING_ERRORS = 7,
  obdconn_CLEARING_ERRORS = 8,
  obdconn_READING_TROUBLE_CODES = 9,
  obdconn_READING_PENDING_TROUBLE_CODES = 10,
  obdconn_READING_FREEZE_FRAME = 11,
  obdconn_DISCONNECTED = 12,
};

// The client's bytes the status is made of.
struct TOBDActionBytes {
  bool Compatible = false;
  int Main = 0, Detect = 0, Connecting = 0;
  int InitErrors = 0, SendErrors = 0, RecvErrors = 0;
  int ClearErrors = 0, ReadCodes = 0, ReadPending = 0, ReadFreezeFrame = 0;
  // What the texts show beside the bytes: the protocol in use (its code)
  // and the delay counter as the client's reading shows it.
  int Protocol = 0;
  std::string Delay;

  static TOBDActionBytes Of(const TDevStateOBD& State);
};

TOBDConnectionStatus OBDConnectionStatus(const TOBDActionBytes& Bytes);

// The main action byte as text; Protocol and Delay fill its "%s (%s)" forms.
std::string OBDActionMainText(int Main, const std::string& Protocol, const std::string& Delay);
// The connecting and detect action bytes as text; Protocol fills their
// "%s (%s)" forms.
std::string OBDActionConnectingText(int Connecting, const std::string& Protocol);
std::string OBDActionDetectText(int Detect, const std::string& Protocol);

// The three action texts as shown: all "Unknown state" while the module is
// not compatible, since its bytes then mean nothing.
struct TOBDActionTexts {
  std::string Main, Detect, Connecting;

  static TOBDActionTexts Of(const TOBDActionBytes& Bytes);
};

inline constexpr TColor kOBDEditSilver = 0xC0C0C0;
inline constexpr TColor kOBDEditLightGrey = 0xF0F0F0;
inline constexpr TColor kOBDEditOlive = 0xAAAA00;
inline constexpr TColor kOBDEditYellow = 0xF2F200;
inline constexpr TColor kOBDEditGreen = 0x00BF00;

// The edit box of the main action: while the client connects or detects it
// shows the finer byte's text instead of the main one, and its background
// tells the phase at a glance.
struct TOBDActionEdit {
  std::string Text;
  TColor Color = kOBDEditSilver;
};

TOBDActionEdit OBDActionMainEdit(const TOBDActionBytes& Bytes);

// Auto-connect options: (auto-connect, on gas) -> choice 0, 1 or 2, and back.
int OBDAutoConnectType(bool AutoConnect, bool OnGas);
void OBDAutoConnectBits(int Type, bool& AutoConnect, bool& OnGas);

}  // namespace trel
