#pragma once

// The OBD client's device state and its user-interface mirror: the client's
// state bytes, the live readings of the car with the PID each comes from,
// the trouble codes and freeze frame, the allow masks, the settings block
// and the debug bytes, declared as rows in DevStateOBDVars.def; the one-bit
// views and the program's own values in UIStateOBDVars.def.
//
// A reading's row names its PID and the scaling of that PID
// (OBDConversions.h); the state installs the scaling and the display rule:
// a reading is shown only while the client is connected to the car and its
// PID is both allowed by the PC and supported by the car, else "-----".

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>

#include "devices/obd/OBDConversions.h"
#include "model/DevState.h"
#include "model/SectionName.h"
#include "model/Variable.h"
#include "model/VariableDescriptor.h"

namespace trel {

namespace obd_catalogue {
inline constexpr TVariableClass Byte = TVariableClass::Byte;
inline constexpr TVariableClass Word = TVariableClass::Word;
inline constexpr TVariableClass SmallInt = TVariableClass::SmallInt;
inline constexpr TVariableClass Double = TVariableClass::Double;
inline constexpr TVariableClass Flags = TVariableClass::BoolByte;
inline constexpr TConversionMark None = TConversionMark::None;
inline constexpr TConversionMark SB = TConversionMark::SB;
inline constexpr TConversionMark C = TConversionMark::C;
// The PID's own scaling replaces it when the state is built.
inline constexpr TConversionMark PidScaled = TConversionMark::U;
inline constexpr std::uint8_t kNoPid = 0;
}  // namespace obd_catalogue

// Index of each variable in the device state's table; an array gets the
// index of its first element.
enum TOBDStateVar : std::size_t {
#define OBD_VAR(Name, Row) ov##Name,
#define OBD_PID(Name, Pid, Conversion, Row) ov##Name,
#define OBD_ARRAY(Name, Pattern, First, Count, Row) \
  ov##Name, ov##Name##Last_ = ov##Name + (Count)-1,
#define OBD_GRID(Name, Pattern, Rows, Cols, Row) \
  ov##Name, ov##Name##Last_ = ov##Name + (Rows) * (Cols)-1,
#include "devices/obd/DevStateOBDVars.def"
#undef OBD_VAR
#undef OBD_PID
#undef OBD_ARRAY
#undef OBD_GRID
  ovOBDStateVarCount,
};

constexpr std::array<TVariableDescriptor, ovOBDStateVarCount> BuildOBDStateVars() {
  using namespace obd_catalogue;
  std::array<TVariableDescriptor, ovOBDStateVarCount> t{};
  std::size_t at = 0;
#define OBD_VAR(Name, Row) t[at++] = (Row).Named(#Name);
#define OBD_PID(Name, Pid, Conversion, Row) t[at++] = (Row).Named(#Name);
#define OBD_ARRAY(Name, Pattern, First, Count, Row) \
  for (int i = 0; i < (Count); ++i) t[at++] = (Row).Named(Pattern).At((First) + i);
#define OBD_GRID(Name, Pattern, Rows, Cols, Row) \
  for (int r = 0; r < (Rows); ++r)               \
    for (int c = 0; c < (Cols); ++c) t[at++] = (Row).Named(Pattern).At(r, c);
#include "devices/obd/DevStateOBDVars.def"
#undef OBD_VAR
#undef OBD_PID
#undef OBD_ARRAY
#undef OBD_GRID
  return t;
}
inline constexpr std::array<TVariableDescriptor, ovOBDStateVarCount> kOBDStateVars =
    BuildOBDStateVars();

// A value the client takes from the car: its variable, its PID (kNoPid:
// the client's own) and the scaling of its raw bytes.
struct TOBDPidRule {
  TOBDStateVar Variable;
  std::uint8_t Pid;
  const TScaledConversion* Conversion;
};

namespace obd_catalogue {
inline constexpr TOBDPidRule kOBDPidRules[] = {
#define OBD_VAR(Name, Row)
#define OBD_PID(Name, Pid, Conversion, Row) {ov##Name, Pid, &obd_conversion::Conversion},
#define OBD_ARRAY(Name, Pattern, First, Count, Row)
#define OBD_GRID(Name, Pattern, Rows, Cols, Row)
#include "devices/obd/DevStateOBDVars.def"
#undef OBD_VAR
#undef OBD_PID
#undef OBD_ARRAY
#undef OBD_GRID
};
}  // namespace obd_catalogue
using obd_catalogue::kOBDPidRules;

// The supported-PID and allow bytes in PID order: byte i holds PIDs
// 8 i + 1 .. 8 i + 8.
inline constexpr TOBDStateVar kOBDPidBytes[] = {
    ovOBDPIDs01to08, ovOBDPIDs09to10, ovOBDPIDs11to18, ovOBDPIDs19to20,
    ovOBDPIDs21to28, ovOBDPIDs29to30, ovOBDPIDs31to38, ovOBDPIDs39to40,
    ovOBDPIDs41to48, ovOBDPIDs49to50, ovOBDPIDs51to58, ovOBDPIDs59to60,
};
inline constexpr TOBDStateVar kOBDAllowBytes[] = {
    ovOBDAllows01to08, ovOBDAllows09to10, ovOBDAllows11to18, ovOBDAllows19to20,
    ovOBDAllows21to28, ovOBDAllows29to30, ovOBDAllows31to38, ovOBDAllows39to40,
    ovOBDAllows41to48, ovOBDAllows49to50, ovOBDAllows51to58, ovOBDAllows59to60,
};
inline constexpr std::uint8_t kOBDLastPid = 0x60;

// Where PID Pid (1..0x60) sits in its byte.
constexpr std::uint8_t OBDPidMask(std::uint8_t Pid) {
  return static_cast<std::uint8_t>(0x80 >> ((Pid - 1) % 8));
}
constexpr TOBDStateVar OBDPidByte(std::uint8_t Pid) { return kOBDPidBytes[(Pid - 1) / 8]; }
constexpr TOBDStateVar OBDAllowByte(std::uint8_t Pid) { return kOBDAllowBytes[(Pid - 1) / 8]; }

// A one-bit view of a device byte, in the section of its byte.
constexpr TVariableDescriptor OBDView(TOBDStateVar Source, std::uint16_t Mask) {
  return View(kOBDStateVars[Source].Section, Source, Mask);
}
// Client flag Index (1..32): bits 0..7 of OBDFlags1, then the next bytes.
constexpr TVariableDescriptor OBDFlagView(int Index) {
  return OBDView(static_cast<TOBDStateVar>(ovOBDFlags1 + (Index - 1) / 8),
                 static_cast<std::uint16_t>(1u << ((Index - 1) % 8)));
}

// Index of each variable the user-interface state adds.
enum TOBDUIVar : std::size_t {
#define OBD_UI_VAR(Name, Row) ou##Name,
#define OBD_FLAG(Index, Name) ouOBD_flg_##Name,
#define OBD_PID_VIEWS(Pid, Name) ouOBD_pid_##Name, ouOBD_alw_##Name,
#include "devices/obd/UIStateOBDVars.def"
#undef OBD_UI_VAR
#undef OBD_FLAG
#undef OBD_PID_VIEWS
  ouOBDUIVarCount,
};

constexpr std::array<TVariableDescriptor, ouOBDUIVarCount> BuildOBDUIVars() {
  using namespace obd_catalogue;
  std::array<TVariableDescriptor, ouOBDUIVarCount> t{};
  std::size_t at = 0;
#define OBD_UI_VAR(Name, Row) t[at++] = (Row).Named(#Name);
#define OBD_FLAG(Index, Name) t[at++] = OBDFlagView(Index).Named("OBD_flg_" #Name);
#define OBD_PID_VIEWS(Pid, Name)                                                           \
  t[at++] = View(snOBDReadings, OBDPidByte(Pid), OBDPidMask(Pid)).Named("OBD_pid_" #Name); \
  t[at++] = View(snOBDAllows, OBDAllowByte(Pid), OBDPidMask(Pid)).Named("OBD_alw_" #Name);
#include "devices/obd/UIStateOBDVars.def"
#undef OBD_UI_VAR
#undef OBD_FLAG
#undef OBD_PID_VIEWS
  return t;
}
inline constexpr std::array<TVariableDescriptor, ouOBDUIVarCount> kOBDUIVars = BuildOBDUIVars();

class TDevStateOBD : public TBaseDevState {
 public:
  explicit TDevStateOBD(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState = nullptr);

  TVariable& Var(TOBDStateVar Index) const { return FVars[Index]; }
  template <TOBDStateVar Index>
  TVariableClassType<kOBDStateVars[Index].Class>& Get() const {
    return FVars.As<TVariableClassType<kOBDStateVars[Index].Class>>(Index);
  }
  const TDescribedVariables& Vars() const { return FVars; }

  // Whether the OBD module answers; every connection condition is false
  // while it does not (empty: it does).
  void SetModuleCompatibleQuery(std::function<bool()> Query) { FCompatible = std::move(Query); }
  bool ModuleCompatible() const { return !FCompatible || FCompatible(); }

  // The client is connected to the car (main action 4 or 5).
  bool SystemConnected() const;
  // PID Pid is allowed by the PC and supported by the car.
  bool PidAvailable(std::uint8_t Pid) const;
  // Shows a reading by the display rule: its value while connected and
  // available, else "-----".
  bool ReadingShown(std::uint8_t Pid) const { return SystemConnected() && PidAvailable(Pid); }
  // The readings' texts again, after the bytes the display rule looks at
  // changed.
  void RefreshReadingTexts();

 private:
  void InstallPidRules();

  TDescribedVariables FVars;
  std::function<bool()> FCompatible;
};

// The user-interface mirror: the device state's variables under the same
// names, then the views and the program's own values.
class TUIStateOBD : public TDevStateOBD {
 public:
  TUIStateOBD(TGlobalDevState* AParent, TDevStateOBD& ADevState);

  TVariable& UIVar(TOBDUIVar Index) const { return FUIVars[Index]; }
  template <TOBDUIVar Index>
  TVariableClassType<kOBDUIVars[Index].Class>& GetUI() const {
    return FUIVars.As<TVariableClassType<kOBDUIVars[Index].Class>>(Index);
  }
  const TDescribedVariables& UIVars() const { return FUIVars; }

  // After a copy from the device state: the readings' texts, the
  // connection status, and the end of a protocol detection.
  void CopyExtraFromDevState() override;
  // Sections of the client, in the order of their flags below.
  static constexpr TSectionName kSections[] = {snOBDReadings, snOBDErrors,       snOBDAllows,
                                               snOBDSettings, snOBDExtdReadings, snOBDDebug};
  // Raised by the module while it copies the section from the device state:
  // the copy's extra step then refreshes what depends on it.
  void SetSectionsChanged(const TSectionNames& Sections, bool Value);
  bool SectionChanged(TSectionName Section) const;
  // A page that shows a section afresh asks for its refresh with the next
  // copy; the flag is cleared once it is done.
  void RequestSectionRefresh(TSectionName Section);
  // A new connection starts with no refresh pending.
  void ClearSectionRefreshes() {
    for (std::atomic<bool>& refresh : FRefresh) refresh = false;
  }
  bool SectionRefreshPending(TSectionName Section) const;

  // A detection was started (by the detect action or the client's bytes).
  bool ProtocolDetectionStarted() const { return FProtocolDetectionStarted; }
  void SetProtocolDetectionStarted() { FProtocolDetectionStarted = true; }
  // Fired once when a started detection found a protocol, after it was
  // taken as the protocol to connect with: the controller offers to connect.
  void SetOnOBDConnectInvokeLater(std::function<void()> Event) {
    FOnOBDConnectInvokeLater = std::move(Event);
  }

 private:
  static constexpr std::size_t kSectionCount = std::size(kSections);
  static std::size_t SectionIndex(TSectionName Section);
  void FollowProtocolDetection();
  // CLR* follows the Auto-Clear switch; the notice and warning texts follow
  // the client's flags.
  void InstallAutoClearRules();

  TDescribedVariables FUIVars;
  std::array<std::atomic<bool>, kSectionCount> FChanged{};
  std::array<std::atomic<bool>, kSectionCount> FRefresh{};
  std::atomic<bool> FProtocolDetectionStarted{false};
  std::function<void()> FOnOBDConnectInvokeLater;
};

}  // namespace trel
