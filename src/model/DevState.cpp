/*
 * Registers each module state with its global list and builds the two global lists from those
 * states. A state adds itself to its parent's list when constructed and removes itself when
 * destroyed. A global list that is destroyed first clears each registered state's parent, so a
 * later state destructor skips the list. MergeDevStates runs Merge over the registered states
 * twice, so every module's mirrored variables are appended before any local ones.
 */
#include "model/DevState.h"

#include <algorithm>

#include "model/ScaledConversion.h"

namespace trel {

namespace {

// Two signed raw bytes read as millivolts divided by 1000, so a count of 3000 reads as 3.0.
constexpr TScaledConversion kRealAnalog{2, true, 1000.0, false};

}  // namespace

TBaseDevState::TBaseDevState(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState)
    : FParent(AParent), FMirroredDevState(AMirroredDevState) {
  if (FParent) FParent->FDevStateList.push_back(this);
}

TBaseDevState::~TBaseDevState() {
  if (!FParent) return;
  auto& list = FParent->FDevStateList;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TBaseDevState::Merge(bool DevStateOnly) {
  if (FMirroredDevState) Merge(DevStateOnly, *FMirroredDevState, *this);
}

void TBaseDevState::Merge(bool DevStateOnly, TBaseDevState& ADevState, TBaseDevState& AUIState) {
  if (!ADevState.Parent() || !AUIState.Parent()) {
    throw EVariableError("Cannot merge a state that belongs to no global list");
  }
  // Pass one takes only as many of the user-interface state's variables as the device state holds,
  // so both global lists grow by the same count and stay index-aligned.
  const int mirrors = ADevState.VariableCount();
  if (DevStateOnly) {
    ADevState.Parent()->Append(ADevState);
    AUIState.Parent()->Append(AUIState, 0, mirrors);
  } else {
    AUIState.Parent()->Append(AUIState, mirrors, -1);
  }
}

void TBaseDevState::RealAnalogRawToValue(TVariable& Variable, std::span<std::uint8_t> RawData) {
  Variable.SetDoubleValue(kRealAnalog.RawToValue(RawData));
}

void TBaseDevState::RealAnalogValueToRaw(TVariable& Variable, std::span<std::uint8_t> RawData) {
  kRealAnalog.ValueToRaw(Variable.DoubleValue(), RawData);
}

const TRawValueConversion& TBaseDevState::RealAnalogRawToValueHandler() {
  static const TRawValueConversion handler(&TBaseDevState::RealAnalogRawToValue);
  return handler;
}

const TRawValueConversion& TBaseDevState::RealAnalogValueToRawHandler() {
  static const TRawValueConversion handler(&TBaseDevState::RealAnalogValueToRaw);
  return handler;
}

TGlobalDevState::TGlobalDevState() : TVariableList(false) {}

TGlobalDevState::~TGlobalDevState() {
  for (TBaseDevState* state : FDevStateList) state->FParent = nullptr;
}

void TGlobalDevState::MergeDevStates() {
  const std::vector<TBaseDevState*> states = FDevStateList;
  for (TBaseDevState* state : states) state->Merge(true);
  for (TBaseDevState* state : states) state->Merge(false);
}

}  // namespace trel
