/*
 * The plain wait of the user interface, and the answers given where no dialogs are shown.
 * TPolicyUserInterface records each message box, then picks its answer among the button set's
 * results by its policy. An input box takes the set answer or its initial text.
 */
#include "app/core/UserInterface.h"

#include <algorithm>
#include <thread>

namespace trel {

void IUserInterface::ShowWaitWindow(int milliseconds, bool, int) {
  // A negative time waits not at all.
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
}

std::vector<TModalResult> ButtonResults(TMsgDlgButtons buttons) {
  switch (buttons) {
    case TMsgDlgButtons::mbOK:
      return {mrOk};
    case TMsgDlgButtons::mbOKCancel:
      return {mrOk, mrCancel};
    case TMsgDlgButtons::mbRetryCancel:
      return {mrRetry, mrCancel};
    case TMsgDlgButtons::mbYesNo:
      return {mrYes, mrNo};
    case TMsgDlgButtons::mbYesNoCancel:
      return {mrYes, mrNo, mrCancel};
  }
  // Reached only for a value outside the enum; it answers as an OK box.
  return {mrOk};
}

TModalResult TPolicyUserInterface::ShowMessageBox(const TMessageBoxRequest& request) {
  FShown.push_back(request);
  if (OnMessageBox) OnMessageBox(request);
  const auto results = ButtonResults(request.Buttons);
  auto has = [&](TModalResult r) {
    return std::find(results.begin(), results.end(), r) != results.end();
  };
  switch (FPolicy) {
    case TPolicy::Yes:
      // Yes presses the first button: mbRetryCancel gives mrRetry.
      return results.front();
    case TPolicy::No:
      // No prefers mrNo, then mrCancel, else the first button (mrOk for mbOK).
      if (has(mrNo)) return mrNo;
      return has(mrCancel) ? mrCancel : results.front();
    case TPolicy::Default:
      break;
  }
  // A default button outside the set, such as mrCancel with mbOK, falls back to the first button.
  return has(request.DefaultButton) ? request.DefaultButton : results.front();
}

std::optional<std::string> TPolicyUserInterface::ShowInputBox(const TInputBoxRequest& request) {
  if (FPolicy == TPolicy::No) return std::nullopt;
  std::string value = FInputAnswer.value_or(request.Value);
  // MaxLength 3 cuts "abcdef" to "abc" before the Acceptable check.
  if (request.MaxLength > 0 && value.size() > static_cast<std::size_t>(request.MaxLength))
    value.resize(static_cast<std::size_t>(request.MaxLength));
  // OK stays disabled for an unacceptable text: the box can only be cancelled.
  if (request.Acceptable && !request.Acceptable(value)) return std::nullopt;
  return value;
}

}  // namespace trel
