#pragma once

// The OBD adapter's device state and its user-interface mirror: the test
// answer, the device-type bytes of the information answer, and the internal
// and test-mode state the adapter reports on request. Declared as rows in
// DevStateAdapterVars.def (device state) and UIStateAdapterVars.def (the
// one-bit views only the user-interface state has). The adapter's identity
// record is appended to the user-interface state by its module.

#include <array>
#include <cstddef>
#include <cstdint>

#include "devices/DeviceInfo.h"
#include "devices/adapter/AdapterIdentTexts.h"
#include "model/DevState.h"
#include "model/SectionName.h"
#include "model/Variable.h"
#include "model/VariableDescriptor.h"

namespace trel {

namespace adapter_catalogue {
inline constexpr TVariableClass Byte = TVariableClass::Byte;
inline constexpr TVariableClass Flags = TVariableClass::BoolByte;
}  // namespace adapter_catalogue

// Index of each variable in the device state's table.
enum TAdapterStateVar : std::size_t {
#define ADAPTER_VAR(Name, Row) av##Name,
#include "devices/adapter/DevStateAdapterVars.def"
#undef ADAPTER_VAR
  avAdapterStateVarCount,
};

inline constexpr std::array<TVariableDescriptor, avAdapterStateVarCount> kAdapterStateVars = [] {
  using namespace adapter_catalogue;
  std::array<TVariableDescriptor, avAdapterStateVarCount> t{};
  std::size_t at = 0;
#define ADAPTER_VAR(Name, Row) t[at++] = (Row).Named(#Name);
#include "devices/adapter/DevStateAdapterVars.def"
#undef ADAPTER_VAR
  return t;
}();

// A one-bit view of a device-state flag byte, in the section of its byte.
constexpr TVariableDescriptor AdapterView(TAdapterStateVar Source, std::uint16_t Mask) {
  return View(kAdapterStateVars[Source].Section, Source, Mask);
}

// Index of each variable the user-interface state adds.
enum TAdapterUIVar : std::size_t {
#define ADAPTER_UI_VAR(Name, Row) au##Name,
#include "devices/adapter/UIStateAdapterVars.def"
#undef ADAPTER_UI_VAR
  auAdapterUIVarCount,
};

inline constexpr std::array<TVariableDescriptor, auAdapterUIVarCount> kAdapterUIVars = [] {
  std::array<TVariableDescriptor, auAdapterUIVarCount> t{};
  std::size_t at = 0;
#define ADAPTER_UI_VAR(Name, Row) t[at++] = (Row).Named(#Name);
#include "devices/adapter/UIStateAdapterVars.def"
#undef ADAPTER_UI_VAR
  return t;
}();

class TDevStateAdapter : public TBaseDevState {
 public:
  explicit TDevStateAdapter(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState = nullptr);

  TVariable& Var(TAdapterStateVar Index) const { return FVars[Index]; }
  // The variable as the class its row builds.
  template <TAdapterStateVar Index>
  TVariableClassType<kAdapterStateVars[Index].Class>& Get() const {
    return FVars.As<TVariableClassType<kAdapterStateVars[Index].Class>>(Index);
  }
  const TDescribedVariables& Vars() const { return FVars; }

 private:
  TDescribedVariables FVars;
};

// The user-interface mirror: the device state's variables under the same
// names, then the views of the internal-state flags.
class TUIStateAdapter : public TDevStateAdapter {
 public:
  TUIStateAdapter(TGlobalDevState* AParent, TDevStateAdapter& ADevState);

  TVariable& UIVar(TAdapterUIVar Index) const { return FUIVars[Index]; }
  template <TAdapterUIVar Index>
  TVariableClassType<kAdapterUIVars[Index].Class>& GetUI() const {
    return FUIVars.As<TVariableClassType<kAdapterUIVars[Index].Class>>(Index);
  }
  const TDescribedVariables& UIVars() const { return FUIVars; }

 private:
  TDescribedVariables FUIVars;
};

}  // namespace trel
