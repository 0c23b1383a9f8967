#pragma once

#include <QCoreApplication>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/UserInterface.h"

namespace trel::ui::test {

// Boxes answered at once, as a fitter would: a rule for a text answers the
// first box that contains it (and may act first, like plugging the device
// back in); any other box gets its last button (OK, Cancel or No), so an
// unexpected question never blocks a test. Every text is kept. Input boxes
// take the text a rule gives for their title, else they are cancelled.
class TScriptedUserInterface : public IUserInterface {
 public:
  using TAnswer = std::function<TModalResult()>;

  void Answer(std::string TextPart, TAnswer Answer) {
    FRules.emplace_back(std::move(TextPart), std::move(Answer));
  }
  void AnswerInput(std::string TitlePart, std::string Text) {
    FInputRules.emplace_back(std::move(TitlePart), std::move(Text));
  }
  void Clear() {
    FRules.clear();
    FInputRules.clear();
    FShown.clear();
    FInputTitles.clear();
  }
  bool Asked(const std::string& Text) const {
    for (const std::string& shown : FShown)
      if (shown == Text) return true;
    return false;
  }
  std::string AllShown() const {
    std::string all;
    for (const std::string& shown : FShown) all += "[" + shown + "]\n";
    return all;
  }

  TModalResult ShowMessageBox(const TMessageBoxRequest& Request) override {
    FShown.push_back(Request.Text);
    for (auto rule = FRules.begin(); rule != FRules.end(); ++rule) {
      if (Request.Text.find(rule->first) == std::string::npos) continue;
      const TAnswer answer = std::move(rule->second);
      FRules.erase(rule);
      return answer();
    }
    return ButtonResults(Request.Buttons).back();
  }
  std::optional<std::string> ShowInputBox(const TInputBoxRequest& Request) override {
    FInputTitles.push_back(Request.Title);
    for (auto rule = FInputRules.begin(); rule != FInputRules.end(); ++rule) {
      if (Request.Title.find(rule->first) == std::string::npos) continue;
      std::string text = std::move(rule->second);
      FInputRules.erase(rule);
      return text;
    }
    return std::nullopt;
  }
  const std::vector<std::string>& InputTitles() const { return FInputTitles; }
  void ProcessMessages() override { QCoreApplication::processEvents(); }

 private:
  std::vector<std::pair<std::string, TAnswer>> FRules;
  std::vector<std::pair<std::string, std::string>> FInputRules;
  std::vector<std::string> FShown;
  std::vector<std::string> FInputTitles;
};

}  // namespace trel::ui::test
