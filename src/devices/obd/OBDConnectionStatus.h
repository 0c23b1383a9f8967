#pragma once

// What the screens make of the client's action bytes: the connection
// status (the first condition that holds, in the order of the enum), the
// texts of the action bytes, and the auto-connect options folded into one
// choice.

#include <cstdint>
#include <string>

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

  static TOBDActionBytes Of(const TDevStateOBD& State);
};

TOBDConnectionStatus OBDConnectionStatus(const TOBDActionBytes& Bytes);

// The main action byte as text; Protocol and Delay fill its "%s (%s)" forms.
std::string OBDActionMainText(int Main, const std::string& Protocol, const std::string& Delay);

// Auto-connect options: (auto-connect, on gas) -> choice 0, 1 or 2, and back.
int OBDAutoConnectType(bool AutoConnect, bool OnGas);
void OBDAutoConnectBits(int Type, bool& AutoConnect, bool& OnGas);

}  // namespace trel
