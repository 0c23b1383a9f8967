#pragma once

// A user command shared by every control that carries it: menu items, tool
// buttons and page buttons show its caption, hint, enabled, visible and
// checked state, so changing the action changes them all. The front end
// mirrors each action into its toolkit's own action object and listens to
// OnChange.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace trel {

class TAction {
 public:
  using TExecute = std::function<void(TAction& Sender)>;

  explicit TAction(std::string Name) : FName(std::move(Name)) {}

  const std::string& Name() const { return FName; }

  // The caption is an English source text translated when shown, unless a
  // composed text (already in the user's language) replaces it.
  std::string Caption() const;
  const std::string& CaptionSource() const { return FCaptionSource; }
  void SetCaptionSource(std::string Source);
  void SetCaptionText(std::string Text);
  // The hint is always a composed text ("" for none).
  const std::string& Hint() const { return FHint; }
  void SetHint(std::string Hint);
  // "Ctrl+R", "F10", "Shift+F2", "" for none.
  const std::string& Shortcut() const { return FShortcut; }
  void SetShortcut(std::string Shortcut);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value);
  // An action that toggles its check state itself before it runs.
  bool AutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  // Actions of one non-zero group are radio items: checking one unchecks
  // the others (done by the action list).
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value) { FGroupIndex = Value; }
  // The image's name among the program's icons ("" for none).
  const std::string& Image() const { return FImage; }
  void SetImage(std::string Image);
  int Tag() const { return FTag; }
  void SetTag(int Value) { FTag = Value; }
  // The page the action opens, if it is a page action.
  const std::string& Page() const { return FPage; }
  void SetPage(std::string Page) { FPage = std::move(Page); }

  void SetOnExecute(TExecute Execute) { FOnExecute = std::move(Execute); }
  bool HasHandler() const { return static_cast<bool>(FOnExecute); }
  // Runs the handler as a control would: nothing when disabled; an
  // auto-check action toggles first. False when nothing ran.
  bool Execute();
  // Runs the handler without the enabled test or the toggle (a deferred
  // action, or code acting for the user).
  void Run();

  // Called after any property that a control shows has changed.
  std::vector<std::function<void(TAction&)>> OnChange;
  // Set by the list: unchecks the other members of the radio group.
  std::function<void(TAction&)> OnGroupCheck;

 private:
  void Changed();

  std::string FName;
  std::string FCaptionSource;
  std::string FCaptionText;
  std::string FHint;
  std::string FShortcut;
  std::string FImage;
  std::string FPage;
  bool FEnabled = true;
  bool FVisible = true;
  bool FChecked = false;
  bool FAutoCheck = false;
  int FGroupIndex = 0;
  int FTag = 0;
  TExecute FOnExecute;
};

// The catalogue of actions in the order they were added; names are unique.
class TActionList {
 public:
  // Adds an action (throws std::logic_error for a duplicate name).
  TAction& Add(std::string Name);
  // Throws std::logic_error for an unknown name: a misspelt name is a
  // programming error that must not pass silently.
  TAction& operator[](const std::string& Name) const;
  TAction* Find(const std::string& Name) const;
  const std::vector<std::unique_ptr<TAction>>& Items() const { return FItems; }
  std::size_t Count() const { return FItems.size(); }

 private:
  void UncheckGroup(const TAction& Checked);

  std::vector<std::unique_ptr<TAction>> FItems;
  std::map<std::string, TAction*, std::less<>> FByName;
};

}  // namespace trel
