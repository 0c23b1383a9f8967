#pragma once

// What the application core needs from whoever shows things to the user:
// modal message boxes, input boxes and keeping the user interface alive
// during waits. The Qt front end implements it with dialogs; the
// command-line tool and the tests use TPolicyUserInterface, which answers
// by a fixed policy.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace trel {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// The button sets of the program's boxes, the default button given by its
// index in the set.
enum class TMsgDlgButtons { mbOK, mbOKCancel, mbRetryCancel, mbYesNo, mbYesNoCancel };

// Results of a modal box (the values callers compare with).
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrRefused = 10,  // not shown because another box was open
};

// The results of a button set, in button order.
std::vector<TModalResult> ButtonResults(TMsgDlgButtons buttons);

struct TMessageBoxRequest {
  std::string Text;
  std::string Caption;
  TMsgDlgType Type = TMsgDlgType::mtInformation;
  TMsgDlgButtons Buttons = TMsgDlgButtons::mbOK;
  TModalResult DefaultButton = mrOk;
  int Top = -1;  // explicit position when 0 or more, else centred
  int Left = -1;
};

struct TInputBoxRequest {
  std::string Title;
  std::string Prompt;
  int MaxLength = 0;  // 0: no limit
  std::string Value;  // initial text
  // Whether a text may be accepted; OK is enabled only while it holds.
  std::function<bool(const std::string&)> Acceptable;
};

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;
  // Shows a modal box and returns the pressed button.
  virtual TModalResult ShowMessageBox(const TMessageBoxRequest& request) = 0;
  // Shows a modal input box; the accepted text, or nullopt on Cancel.
  virtual std::optional<std::string> ShowInputBox(const TInputBoxRequest& request) = 0;
  // Lets the user interface handle its pending events during a wait.
  virtual void ProcessMessages() {}
  virtual void SetBusyCursor(bool /*busy*/) {}
  // Shows the shared wait window for the time (with a progress display
  // refreshed every progressInterval ms when asked) and closes it. Without
  // a window this is a plain wait.
  virtual void ShowWaitWindow(int milliseconds, bool showProgress, int progressInterval);
};

// Answers every box by a policy, for the command-line tool and tests.
class TPolicyUserInterface : public IUserInterface {
 public:
  enum class TPolicy { Yes, No, Default };

  explicit TPolicyUserInterface(TPolicy policy = TPolicy::Default) : FPolicy(policy) {}

  TModalResult ShowMessageBox(const TMessageBoxRequest& request) override;
  std::optional<std::string> ShowInputBox(const TInputBoxRequest& request) override;

  void SetPolicy(TPolicy policy) { FPolicy = policy; }
  // The text an input box answers with (instead of its initial value).
  void SetInputAnswer(std::optional<std::string> answer) { FInputAnswer = std::move(answer); }
  // Called for every box before it is answered (to print it, for example).
  std::function<void(const TMessageBoxRequest&)> OnMessageBox;

  const std::vector<TMessageBoxRequest>& Shown() const { return FShown; }
  void ClearShown() { FShown.clear(); }

 private:
  TPolicy FPolicy;
  std::optional<std::string> FInputAnswer;
  std::vector<TMessageBoxRequest> FShown;
};

}  // namespace trel
