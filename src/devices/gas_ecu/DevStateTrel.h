#pragma once

// The gas ECU's device state and its user-interface mirror: the whole
// catalogue of what the program knows about the ECU, declared as rows in
// DevStateTrelVars.def (device state) and UIStateTrelVars.def (what only
// the user-interface state has: one-bit views of flag bytes and values of
// the program itself). Records and arrays expand to one variable per
// element and field, in the order the rows give.

#include <array>
#include <cstddef>
#include <iterator>

#include "devices/BlockLayout.h"
#include "devices/DeviceInfo.h"
#include "devices/gas_ecu/IdleModel.h"
#include "devices/gas_ecu/TrelRecords.h"
#include "devices/gas_ecu/TrelStateRules.h"
#include "model/DevState.h"
#include "model/SectionName.h"
#include "model/Variable.h"
#include "model/VariableDescriptor.h"

namespace trel {

// Index of each variable in the device state's table; an array or record
// array gets the index of its first element (tvEepromError + 5 * i + field).
enum TTrelStateVar : std::size_t {
#define TREL_VAR(Name, Row) tv##Name,
#define TREL_ARRAY(Name, Pattern, First, Count, Row) \
  tv##Name, tv##Name##Last_ = tv##Name + (Count)-1,
#define TREL_GRID(Name, Pattern, Rows, Cols, Row) \
  tv##Name, tv##Name##Last_ = tv##Name + (Rows) * (Cols)-1,
#define TREL_RECORDS(Name, Pattern, First, Count, Fields, Release) \
  tv##Name, tv##Name##Last_ = tv##Name + (Count)*std::size(Fields) - 1,
#include "devices/gas_ecu/DevStateTrelVars.def"
  tvTrelStateVarCount,
};

namespace trel_detail {
constexpr char Later(char A, char B) { return A > B ? A : B; }
}  // namespace trel_detail

// Expands the rows: every element of an array takes its index into the
// name pattern, every record element its fields.
constexpr std::array<TVariableDescriptor, tvTrelStateVarCount> BuildTrelStateVars() {
  using namespace catalogue;
  std::array<TVariableDescriptor, tvTrelStateVarCount> t{};
  std::size_t at = 0;
#undef TREL_VAR
#undef TREL_ARRAY
#undef TREL_GRID
#undef TREL_RECORDS
#define TREL_VAR(Name, Row) t[at++] = (Row).Named(#Name);
#define TREL_ARRAY(Name, Pattern, First, Count, Row) \
  for (int i = 0; i < (Count); ++i) t[at++] = (Row).Named(Pattern).At((First) + i);
#define TREL_GRID(Name, Pattern, Rows, Cols, Row) \
  for (int r = 0; r < (Rows); ++r)                \
    for (int c = 0; c < (Cols); ++c) t[at++] = (Row).Named(Pattern).At(r, c);
#define TREL_RECORDS(Name, Pattern, First, Count, Fields, Release) \
  for (int i = 0; i < (Count); ++i)                                \
    for (const TVariableDescriptor& f : Fields)                    \
      t[at++] = f.Named(Pattern).At((First) + i).Since(trel_detail::Later(f.MinRelease, Release));
#include "devices/gas_ecu/DevStateTrelVars.def"
#undef TREL_VAR
#undef TREL_ARRAY
#undef TREL_GRID
#undef TREL_RECORDS
  return t;
}
inline constexpr std::array<TVariableDescriptor, tvTrelStateVarCount> kTrelStateVars =
    BuildTrelStateVars();

// A one-bit view of a device-state flag byte, in the section of its byte.
constexpr TVariableDescriptor TrelView(TTrelStateVar Source, std::uint16_t Mask) {
  return View(kTrelStateVars[Source].Section, Source, Mask);
}

// Index of each variable the user-interface state adds.
enum TTrelUIVar : std::size_t {
#define TREL_UI_VAR(Name, Row) tu##Name,
#define TREL_UI_ARRAY(Name, Pattern, First, Count, Row) \
  tu##Name, tu##Name##Last_ = tu##Name + (Count)-1,
#define TREL_UI_BITS(Name, Pattern, Source, Release) tu##Name, tu##Name##Last_ = tu##Name + 7,
#include "devices/gas_ecu/UIStateTrelVars.def"
  tuTrelUIVarCount,
};

constexpr std::array<TVariableDescriptor, tuTrelUIVarCount> BuildTrelUIVars() {
  using namespace catalogue;
  std::array<TVariableDescriptor, tuTrelUIVarCount> t{};
  std::size_t at = 0;
#undef TREL_UI_VAR
#undef TREL_UI_ARRAY
#undef TREL_UI_BITS
#define TREL_UI_VAR(Name, Row) t[at++] = (Row).Named(#Name);
#define TREL_UI_ARRAY(Name, Pattern, First, Count, Row) \
  for (int i = 0; i < (Count); ++i) t[at++] = (Row).Named(Pattern).At((First) + i);
#define TREL_UI_BITS(Name, Pattern, Source, Release)                \
  for (int i = 0; i < 8; ++i)                                       \
    t[at++] = TrelView(Source, static_cast<std::uint16_t>(1u << i)) \
                  .Since(Release)                                   \
                  .Named(Pattern)                                   \
                  .At(i + 1);
#include "devices/gas_ecu/UIStateTrelVars.def"
#undef TREL_UI_VAR
#undef TREL_UI_ARRAY
#undef TREL_UI_BITS
  return t;
}
inline constexpr std::array<TVariableDescriptor, tuTrelUIVarCount> kTrelUIVars = BuildTrelUIVars();

inline constexpr std::size_t kModelPointCount = 15;

class TDevStateTrel : public TBaseDevState {
 public:
  explicit TDevStateTrel(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState = nullptr);

  TVariable& Var(TTrelStateVar Index) const { return FVars[Index]; }
  // Element Element of the array or record array starting at First; for a
  // record, Element counts variables (element * fields + field).
  TVariable& Var(TTrelStateVar First, std::size_t Element) const { return FVars[First + Element]; }
  // The variable as the class its row builds.
  template <TTrelStateVar Index>
  TVariableClassType<kTrelStateVars[Index].Class>& Get() const {
    return FVars.As<TVariableClassType<kTrelStateVars[Index].Class>>(Index);
  }
  template <class T>
  T& As(TTrelStateVar First, std::size_t Element = 0) const {
    return FVars.As<T>(First + Element);
  }
  const TDescribedVariables& Vars() const { return FVars; }

  // What the text, colour and validation rules ask of the module; none:
  // no device, nothing compatible.
  const ITrelStateContext* Context() const { return FContext; }
  void SetContext(const ITrelStateContext* Value) { FContext = Value; }

 private:
  TDescribedVariables FVars;
  const ITrelStateContext* FContext = nullptr;
};

// The user-interface mirror: the device state's variables under the same
// names, then its own views and values (the module appends its identity
// record after them).
class TUIStateTrel : public TDevStateTrel {
 public:
  TUIStateTrel(TGlobalDevState* AParent, TDevStateTrel& ADevState);

  TVariable& UIVar(TTrelUIVar Index) const { return FUIVars[Index]; }
  TVariable& UIVar(TTrelUIVar First, std::size_t Element) const { return FUIVars[First + Element]; }
  template <TTrelUIVar Index>
  TVariableClassType<kTrelUIVars[Index].Class>& GetUI() const {
    return FUIVars.As<TVariableClassType<kTrelUIVars[Index].Class>>(Index);
  }
  const TDescribedVariables& UIVars() const { return FUIVars; }
  TDevStateTrel& DevState() const { return FDevState; }

  // Values worked out from the device state once the user-interface state
  // has taken its values over.
  void CopyExtraFromDevState() override;
  // The model as last read, its points after the first invalid one emptied
  // (65535, 65535): what the model page restores and builds its template
  // from. OriginalModelLastIdx is -1 when even point 0 was invalid.
  const std::array<TModelPointValue, kModelPointCount>& OriginalModel() const {
    return FOriginalModel;
  }
  int OriginalModelLastIdx() const { return FOriginalModelLastIdx; }
  // The engine speed lies within the range the maps collect points in.
  bool RpmBaseMapBeep() const { return FRpmBaseMapBeep; }

 private:
  void CopyOriginalModel();

  TDevStateTrel& FDevState;
  TDescribedVariables FUIVars;
  std::array<TModelPointValue, kModelPointCount> FOriginalModel{};
  int FOriginalModelLastIdx = -1;
  bool FRpmBaseMapBeep = false;
};

}  // namespace trel
