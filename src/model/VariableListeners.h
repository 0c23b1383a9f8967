#pragma once

// The listeners of one variable's change notification and the subscription
// that keeps a listener in them. Included by "model/Variable.h".

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/VariableHandlers.h"

namespace trel {

class TVariable;

// The two places an after-change rule comes from: a rule of the device state
// (it follows what the device reports) and a rule of the user-interface
// state (it follows the fitter's edits and what the screen shows). A variable
// holds one of each, apart from each other and from its own after-change
// handler, so installing one never replaces another.
enum class TAfterChangeSide : std::uint8_t { DevState, UIState };

namespace variable_detail {

// What a listener entry stands for. Subscriptions may be many; each of the
// others is at most once in a list and is replaced in its place.
enum class TListenerRole : std::uint8_t {
  Subscription,
  OwnChange,       // SetOnChange
  OwnAfterChange,  // SetOnAfterChange
  DevStateRule,    // SetAfterChangeRule(TAfterChangeSide::DevState, ...)
  UIStateRule,     // SetAfterChangeRule(TAfterChangeSide::UIState, ...)
};

struct TListener {
  std::uint64_t Token = 0;  // rises with every new entry: the list is sorted by it
  TListenerRole Role = TListenerRole::Subscription;
  // Exactly one is set. Shared so that a notification keeps the handler it
  // is running alive when the listener is removed or replaced meanwhile.
  std::shared_ptr<const TVariableReasonEvent> Change;
  std::shared_ptr<const TVariableEvent> After;
};

// Owned by the variable; subscriptions watch it weakly, so one that outlives
// its variable does nothing when it ends. Touched only under the variables'
// section.
struct TListenerList {
  TVariable* Owner = nullptr;  // null once the variable is gone
  std::uint64_t NextToken = 1;
  std::vector<TListener> Entries;
};

}  // namespace variable_detail

// One listener subscribed to one variable (TVariable::SubscribeChange,
// SubscribeAfterChange). The listener stays until Unsubscribe, until the
// subscription is destroyed or assigned over, or until the variable goes.
// Movable, not copyable; an empty subscription does nothing.
class TVariableSubscription {
 public:
  TVariableSubscription() = default;
  TVariableSubscription(TVariableSubscription&& Other) noexcept;
  TVariableSubscription& operator=(TVariableSubscription&& Other) noexcept;
  TVariableSubscription(const TVariableSubscription&) = delete;
  TVariableSubscription& operator=(const TVariableSubscription&) = delete;
  ~TVariableSubscription() { Unsubscribe(); }

  // Takes the variables' section; safe from within a notification, the
  // listener's own included (a listener not yet called is then not called).
  void Unsubscribe() noexcept;
  // Whether the listener is still subscribed to a living variable.
  bool Active() const;

 private:
  friend class TVariable;
  TVariableSubscription(std::weak_ptr<variable_detail::TListenerList> List, std::uint64_t Token)
      : FList(std::move(List)), FToken(Token) {}

  std::weak_ptr<variable_detail::TListenerList> FList;
  std::uint64_t FToken = 0;
};

}  // namespace trel
