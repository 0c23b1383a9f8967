// The listeners of a variable's change notification: subscriptions, the
// variable's own handlers and its after-change rules.

#include <algorithm>
#include <mutex>

#include "model/Variable.h"

namespace trel {

using variable_detail::TListener;
using variable_detail::TListenerList;
using variable_detail::TListenerRole;

namespace {

// The entry of Token in a list sorted by token, or end.
std::vector<TListener>::iterator FindToken(std::vector<TListener>& Entries, std::uint64_t Token) {
  // The binary search relies on Entries staying sorted by Token. Tokens only rise from NextToken,
  // new entries are appended, and a replaced role keeps its entry. NextToken starts at 1, so the
  // token 0 of an empty or moved-from subscription never matches.
  const auto it = std::lower_bound(
      Entries.begin(), Entries.end(), Token,
      [](const TListener& Listener, std::uint64_t T) { return Listener.Token < T; });
  return it != Entries.end() && it->Token == Token ? it : Entries.end();
}

// The first entry after token Last that listens in the given pass.
std::vector<TListener>::const_iterator NextListener(const std::vector<TListener>& Entries,
                                                    std::uint64_t Last, bool After) {
  // upper_bound finds the first token strictly above Last. The walk therefore resumes correctly
  // even if the entry with token Last was erased meanwhile. For example, with tokens 1, 3, 4 and
  // Last 3, it lands on 4 whether or not 3 is still there; it then skips entries with no handler
  // for this pass.
  auto it = std::upper_bound(
      Entries.begin(), Entries.end(), Last,
      [](std::uint64_t T, const TListener& Listener) { return T < Listener.Token; });
  while (it != Entries.end() && (After ? !it->After : !it->Change)) ++it;
  return it;
}

// Each side maps to its own role, so a DevState rule and a UIState rule sit in separate entries
// and never replace each other.
TListenerRole RuleRole(TAfterChangeSide Side) {
  return Side == TAfterChangeSide::DevState ? TListenerRole::DevStateRule
                                            : TListenerRole::UIStateRule;
}

}  // namespace

// ---------------------------------------------------------------------------
// TVariableSubscription

TVariableSubscription::TVariableSubscription(TVariableSubscription&& Other) noexcept
    : FList(std::move(Other.FList)), FToken(std::exchange(Other.FToken, 0)) {}

// Without this check, Unsubscribe below would remove the very listener this object is about to
// keep.
TVariableSubscription& TVariableSubscription::operator=(TVariableSubscription&& Other) noexcept {
  if (this != &Other) {
    // The listener held until now is removed first, so assigning over a subscription ends it.
    Unsubscribe();
    FList = std::move(Other.FList);
    FToken = std::exchange(Other.FToken, 0);
  }
  return *this;
}

void TVariableSubscription::Unsubscribe() noexcept {
  // The weak pointer is locked and both fields are cleared before the section is taken. The object
  // is empty whichever return is taken below, and a second call finds no list.
  const std::shared_ptr<TListenerList> list = FList.lock();
  FList.reset();
  const std::uint64_t token = std::exchange(FToken, 0);
  if (!list) return;
  const std::lock_guard section(TVariable::AtomicSection());
  // Owner is null once the variable's destructor ran, and that destructor already cleared the
  // entries.
  if (!list->Owner) return;
  const auto it = FindToken(list->Entries, token);
  // A token not in the list, such as 0 from an empty subscription, changes nothing.
  if (it == list->Entries.end()) return;
  list->Entries.erase(it);
  // The count follows every change to Entries, so that NotifyChange can read 0 and skip the
  // section entirely.
  list->Owner->FListenerCount.store(static_cast<std::uint32_t>(list->Entries.size()),
                                    std::memory_order_release);
}

bool TVariableSubscription::Active() const {
  const std::shared_ptr<TListenerList> list = FList.lock();
  if (!list) return false;
  const std::lock_guard section(TVariable::AtomicSection());
  // True only while the variable lives and this token is still listed.
  return list->Owner && FindToken(list->Entries, FToken) != list->Entries.end();
}

// ---------------------------------------------------------------------------
// TVariable: listeners

TVariable::~TVariable() {
  // A variable that never had a listener never made a list, so no subscription can point at it.
  if (!FListeners) return;
  // Subscriptions that outlive the variable find no owner and do nothing; a
  // notification running on this thread (a listener destroyed the variable)
  // stops after the listener returns.
  const std::lock_guard section(AtomicSection());
  // The list itself may live on through subscriptions' weak pointers and NotifyChange's copy. A
  // null Owner tells both that the variable is gone.
  FListeners->Owner = nullptr;
  FListeners->Entries.clear();
}

TListenerList& TVariable::Listeners() {
  if (!FListeners) {
    // The list is created on first need; every caller already holds the section.
    FListeners = std::make_shared<TListenerList>();
    FListeners->Owner = this;
  }
  return *FListeners;
}

TVariableSubscription TVariable::SubscribeChange(TVariableReasonEvent Listener) {
  // An empty handler yields an empty subscription rather than an entry that NotifyChange would
  // call.
  if (!Listener) return {};
  const std::lock_guard section(AtomicSection());
  TListenerList& list = Listeners();
  // Tokens are never reused, so a stale subscription cannot remove a listener added later.
  const std::uint64_t token = list.NextToken++;
  // Only Change is set, so this entry is heard in the first pass of NotifyChange only.
  list.Entries.push_back({token, TListenerRole::Subscription,
                          std::make_shared<const TVariableReasonEvent>(std::move(Listener)),
                          nullptr});
  FListenerCount.store(static_cast<std::uint32_t>(list.Entries.size()), std::memory_order_release);
  return TVariableSubscription(FListeners, token);
}

TVariableSubscription TVariable::SubscribeAfterChange(TVariableEvent Listener) {
  if (!Listener) return {};
  const std::lock_guard section(AtomicSection());
  TListenerList& list = Listeners();
  const std::uint64_t token = list.NextToken++;
  // Only After is set, so this entry is heard in the second pass only.
  list.Entries.push_back({token, TListenerRole::Subscription, nullptr,
                          std::make_shared<const TVariableEvent>(std::move(Listener))});
  FListenerCount.store(static_cast<std::uint32_t>(list.Entries.size()), std::memory_order_release);
  return TVariableSubscription(FListeners, token);
}

std::size_t TVariable::ListenerCount() const {
  // This is read without the section and may lag a change in progress on another thread.
  return FListenerCount.load(std::memory_order_acquire);
}

void TVariable::SetRoleListener(TListenerRole Role, TListener Listener) {
  const std::lock_guard section(AtomicSection());
  // An entry with neither handler means remove, and removing from a variable without a list does
  // not create one.
  if (!FListeners && !Listener.Change && !Listener.After) return;
  TListenerList& list = Listeners();
  const auto it = std::find_if(list.Entries.begin(), list.Entries.end(),
                               [Role](const TListener& L) { return L.Role == Role; });
  if (!Listener.Change && !Listener.After) {
    if (it != list.Entries.end()) list.Entries.erase(it);
  } else if (it != list.Entries.end()) {
    // In its place: a handler replaced keeps its turn among the listeners.
    it->Change = std::move(Listener.Change);
    it->After = std::move(Listener.After);
  } else {
    // A new role entry gets a fresh token at the end, so it is heard after every listener that was
    // already there.
    Listener.Token = list.NextToken++;
    Listener.Role = Role;
    list.Entries.push_back(std::move(Listener));
  }
  FListenerCount.store(static_cast<std::uint32_t>(list.Entries.size()), std::memory_order_release);
}

const TListener* TVariable::RoleListener(TListenerRole Role) const {
  const std::lock_guard section(AtomicSection());
  if (!FListeners) return nullptr;
  const auto& entries = FListeners->Entries;
  const auto it = std::find_if(entries.begin(), entries.end(),
                               [Role](const TListener& L) { return L.Role == Role; });
  return it == entries.end() ? nullptr : &*it;
}

const TVariableReasonEvent& TVariable::OnChange() const {
  static const TVariableReasonEvent none;
  const TListener* listener = RoleListener(TListenerRole::OwnChange);
  // The OwnChange entry is only ever created with Change set, because SetOnChange passes Change
  // alone and an empty handler means removal.
  return listener ? *listener->Change : none;
}

void TVariable::SetOnChange(TVariableReasonEvent Handler) {
  TListener listener;
  // An empty Handler leaves both pointers null, which SetRoleListener treats as removal.
  if (Handler) listener.Change = std::make_shared<const TVariableReasonEvent>(std::move(Handler));
  SetRoleListener(TListenerRole::OwnChange, std::move(listener));
}

const TVariableEvent& TVariable::OnAfterChange() const {
  static const TVariableEvent none;
  const TListener* listener = RoleListener(TListenerRole::OwnAfterChange);
  return listener ? *listener->After : none;
}

void TVariable::SetOnAfterChange(TVariableEvent Handler) {
  TListener listener;
  if (Handler) listener.After = std::make_shared<const TVariableEvent>(std::move(Handler));
  SetRoleListener(TListenerRole::OwnAfterChange, std::move(listener));
}

const TVariableEvent& TVariable::AfterChangeRule(TAfterChangeSide Side) const {
  static const TVariableEvent none;
  const TListener* listener = RoleListener(RuleRole(Side));
  return listener ? *listener->After : none;
}

void TVariable::SetAfterChangeRule(TAfterChangeSide Side, TVariableEvent Rule) {
  TListener listener;
  if (Rule) listener.After = std::make_shared<const TVariableEvent>(std::move(Rule));
  SetRoleListener(RuleRole(Side), std::move(listener));
}

void TVariable::NotifyChange(TVariableReasonChange Reason) {
  // Nobody listens: no section, nothing else.
  if (FListenerCount.load(std::memory_order_acquire) == 0) return;
  // List copies already hold the section: no second entry for every variable.
  std::unique_lock section(AtomicSection(), std::defer_lock);
  // A listener changing another variable re-enters here on the same thread. Locking only when not
  // held avoids taking the section twice.
  if (!AtomicSection().HeldByCurrentThread()) section.lock();
  // Held here: a listener may destroy the variable.
  const std::shared_ptr<TListenerList> list = FListeners;
  if (!list) return;
  // Listeners added from now on hear the next change.
  const std::uint64_t end = list->NextToken;
  // Two passes: every change handler runs before any after-change handler, each pass in token
  // order.
  for (const bool after : {false, true}) {
    // 0 is below every token (the first is 1), so the search starts at the first entry.
    std::uint64_t last = 0;
    for (;;) {
      // Looked up again after every call: a listener may have added or
      // removed entries. Each call runs on its own reference to the handler,
      // so removing or replacing the running one is safe.
      const auto it = NextListener(list->Entries, last, after);
      // Entries are sorted, so once one token reaches end, all that follow are newer too.
      if (it == list->Entries.end() || it->Token >= end) break;
      // The token is recorded before the call, so the next lookup resumes after this listener even
      // if it removes itself.
      last = it->Token;
      if (after) {
        const std::shared_ptr<const TVariableEvent> handler = it->After;
        (*handler)(*this);
      } else {
        const std::shared_ptr<const TVariableReasonEvent> handler = it->Change;
        (*handler)(*this, Reason);
      }
      // A null Owner means the variable was destroyed inside the call. *this is gone, so no
      // further handler may run.
      if (!list->Owner) return;
    }
  }
}

}  // namespace trel
