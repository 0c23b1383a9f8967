#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "model/VariableList.h"

namespace trel {

class TGlobalDevState;

// Base of every module's device state and user-interface state.
//
// A device state is written only by the communication code; its
// user-interface state has the same shape (the same variables, same names,
// same order, created first) followed by local variables of its own, and is
// read and edited by the user interface. Give a user-interface state the
// device state it mirrors so that Merge can align the global lists.
class TBaseDevState : public TVariableList {
 public:
  // Registers the state with AParent (the global device state for a device
  // state, the global user-interface state for a user-interface state).
  explicit TBaseDevState(TGlobalDevState* AParent, TBaseDevState* AMirroredDevState = nullptr);
  ~TBaseDevState() override;

  TGlobalDevState* Parent() const { return FParent; }
  TBaseDevState* MirroredDevState() const { return FMirroredDevState; }

  // Pass one (DevStateOnly): the device state's variables join the global
  // device state and this state's mirrors the global user-interface state.
  // Pass two: this state's local variables follow all mirrors. A state
  // without a mirrored device state does nothing.
  virtual void Merge(bool DevStateOnly);
  static void Merge(bool DevStateOnly, TBaseDevState& ADevState, TBaseDevState& AUIState);

  // User-interface states override this to copy derived data not held in
  // variables after a copy from the device state.
  virtual void CopyExtraFromDevState() {}

  // Analog readings in volts: a signed big-endian 16-bit count of millivolts.
  static void RealAnalogRawToValue(TVariable& Variable, std::span<std::uint8_t> RawData);
  static void RealAnalogValueToRaw(TVariable& Variable, std::span<std::uint8_t> RawData);
  static const TRawValueConversion& RealAnalogRawToValueHandler();
  static const TRawValueConversion& RealAnalogValueToRawHandler();

 private:
  friend class TGlobalDevState;

  TGlobalDevState* FParent;
  TBaseDevState* FMirroredDevState;
};

// A global list of all module states' variables, index-aligned with its
// counterpart. It refers to variables owned by the module states.
class TGlobalDevState : public TVariableList {
 public:
  TGlobalDevState();
  ~TGlobalDevState() override;

  // The module states registered with this list, in registration order.
  const std::vector<TBaseDevState*>& DevStateList() const { return FDevStateList; }

  // The two-pass merge over the registered states (call it on the global
  // user-interface state once every module exists): afterwards the global
  // device state and the first part of the global user-interface state hold
  // the same variables in the same order, local variables after them.
  void MergeDevStates();

  using TVariableList::InternalCopyFrom;

 private:
  friend class TBaseDevState;

  std::vector<TBaseDevState*> FDevStateList;
};

}  // namespace trel
