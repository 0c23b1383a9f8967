/*
 * Builds what the OBD status panel shows from a table with one row per connection status. The
 * table row gives the visibility, caption, label text, fill colours, warning image and progress
 * flag. The table is indexed directly by the status value, and a compile-time check keeps each row
 * at the index of its status. Label translates the row's text and appends a detail taken from the
 * action bytes. The overload taking the client state first derives both the status and the bytes
 * from that state, then builds the panel the same way.
 */
#include "devices/obd/OBDStatusPanel.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "devices/TextFormat.h"
#include "devices/obd/OBDTexts.h"
#include "model/Translator.h"

namespace trel {

namespace {

// What fills the "%s" forms of a label beside its text.
enum class TLabelDetail : std::uint8_t { Plain, WithDelay, WithProtocol, WithErrors };

// One table row: its status, the untranslated caption and label text, which detail the label gets,
// the two fill colours, and whether the warning image and the progress indicator show.
struct TPanelRow {
  TOBDConnectionStatus Status;
  const char* Caption;
  const char* Text;
  TLabelDetail Detail;
  TColor Fill1, Fill2;
  bool Image, Progress;
};

// These texts stay untranslated in the table; TranslateText is applied each time a panel is built.
constexpr const char* kCaption = TrNoop("OBD Status");
constexpr const char* kError = TrNoop("Error!");
constexpr const char* kReading = TrNoop("Reading OBD trouble codes and freeze frame...");
constexpr const char* kConnectingTo = TrNoop("Connecting to OBD");
constexpr const char* kUnableToConnect = TrNoop(
    "Unable to connect to OBD. Change the OBD protocol and/or check the wires to the OBD "
    "connector.");

using enum TLabelDetail;

// clang-format off
constexpr std::array<TPanelRow, 13> kPanelRows = {{
  // Status                                 Caption   Label text                                   Detail        Fill 1    Fill 2    Image  Progress
  {obdconn_HIDDEN,                          kCaption, TrNoop("OBD Connection"),                    Plain,        0xC0C0C0, 0xC0C0C0, false, false},
  {obdconn_DISCONNECTING,                   kCaption, TrNoop("Disconnecting from OBD..."),         Plain,        0xF0F0F0, 0xFAFAFA, false, true},
  {obdconn_DELAY_CONNECT,                   kCaption, TrNoop("DelayConnect"),                      WithDelay,    0xF0F040, 0xF0F040, false, true},
  {obdconn_DETECTING_WAIT,                  kCaption, TrNoop("Detecting OBD protocol..."),         Plain,        0x40F040, 0x40F040, false, true},
  {obdconn_DETECTING,                       kCaption, TrNoop("Detecting OBD protocol"),            WithProtocol, 0x40F040, 0x40F040, false, true},
  {obdconn_CONNECTING_WAIT,                 kCaption, kConnectingTo,                               WithProtocol, 0xF0F000, 0xF0F000, false, true},
  {obdconn_CONNECTING,                      kCaption, kConnectingTo,                               WithProtocol, 0xF0F000, 0xF0F000, false, true},
  {obdconn_CONNECTING_ERRORS,               kError,   kUnableToConnect,                            WithErrors,   0xFFBFBF, 0xF0AAAA, true,  false},
  {obdconn_CLEARING_ERRORS,                 kCaption, TrNoop("Clearing OBD errors..."),            Plain,        0xFF00FF, 0xFF00FF, false, true},
  {obdconn_READING_TROUBLE_CODES,           kCaption, kReading,                                    Plain,        0x00FFFF, 0x00FFFF, false, true},
  {obdconn_READING_PENDING_TROUBLE_CODES,   kCaption, kReading,                                    Plain,        0x00FFFF, 0x00FFFF, false, true},
  {obdconn_READING_FREEZE_FRAME,            kCaption, kReading,                                    Plain,        0x00FFFF, 0x00FFFF, false, true},
  {obdconn_DISCONNECTED,                    kCaption, TrNoop("No connection with OBD"),            Plain,        0xF0F0F0, 0xFAFAFA, true,  false},
}};
// clang-format on

constexpr bool RowsInStatusOrder() {
  // Row i must carry the status whose value is i, so OBDStatusPanel can index the table by the
  // status value; a row out of order fails the build through the static_assert below.
  for (std::size_t i = 0; i < kPanelRows.size(); ++i)
    if (kPanelRows[i].Status != static_cast<TOBDConnectionStatus>(i)) return false;
  return true;
}
static_assert(RowsInStatusOrder(), "one panel row per status, indexed by it");

// Translates the row text, then appends what Detail names. For example, WithErrors with counters
// 2, 0 and 1 gives the text, two spaces and "[2/0/1]". Plain rows return the translated text
// alone.
std::string Label(const TPanelRow& Row, const TOBDActionBytes& B) {
  const std::string text = TranslateText(Row.Text);
  switch (Row.Detail) {
    case WithDelay:
      return StrFormat("%s (%s)...", text.c_str(), B.Delay.c_str());
    case WithProtocol:
      return StrFormat("%s (%s)...", text.c_str(), TOBDTexts::Protocol(B.Protocol).c_str());
    case WithErrors:
      return StrFormat("%s  [%d/%d/%d]", text.c_str(), B.InitErrors, B.SendErrors, B.RecvErrors);
    case Plain:
      break;
  }
  return text;
}

}  // namespace

TOBDStatusPanel OBDStatusPanel(TOBDConnectionStatus Status, const TOBDActionBytes& Bytes) {
  // A status byte beyond the rows shows as connected and idle: hidden.
  const auto index = static_cast<std::size_t>(Status);
  // Index 0 is the obdconn_HIDDEN row, so an out-of-range status takes the hidden row and Visible
  // below is false.
  const TPanelRow& row = kPanelRows[index < kPanelRows.size() ? index : 0];
  // Only the hidden row yields an invisible panel; its caption and label are still filled in.
  return {row.Status != obdconn_HIDDEN,
          TranslateText(row.Caption),
          Label(row, Bytes),
          row.Fill1,
          row.Fill2,
          row.Image,
          row.Progress};
}

// The bytes are read once, and that one copy gives both the status and the label details, so the
// two agree.
TOBDStatusPanel OBDStatusPanel(const TDevStateOBD& State) {
  const TOBDActionBytes bytes = TOBDActionBytes::Of(State);
  return OBDStatusPanel(OBDConnectionStatus(bytes), bytes);
}

}  // namespace trel
