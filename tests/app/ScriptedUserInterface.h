#pragma once

// A user who answers the boxes as scripted: the given buttons in turn, then
// each box's default; every box is kept.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/core/UserInterface.h"

namespace trel::test {

class TScriptedUserInterface : public IUserInterface {
 public:
  TModalResult ShowMessageBox(const TMessageBoxRequest& Request) override {
    Shown.push_back(Request);
    if (Answers.empty()) return Request.DefaultButton;
    const TModalResult answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  std::optional<std::string> ShowInputBox(const TInputBoxRequest&) override { return {}; }

  std::deque<TModalResult> Answers;
  std::vector<TMessageBoxRequest> Shown;
};

}  // namespace trel::test
