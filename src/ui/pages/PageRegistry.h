#pragma once

// Every built page of the main window in one table: the pages a row makes
// and the function that makes them. The program builds the pages from this
// table before the logic starts, and the page tests walk the same table, so
// a page added here is checked with all the others.
//
// A page is three small things: its model in the core (rules, gates,
// texts, refusals; no widgets), the widget that lays its controls out and
// binds them to variables, and its row here. The widget registers with the
// window (TFormMainTrelMorlo::RegisterPage), which puts it into its leaf.

#include <functional>
#include <string>
#include <vector>

namespace trel {
class TController;
class TLogic;
}  // namespace trel

namespace trel::ui {

class TFormMainTrelMorlo;
class TQtBindControls;

// What a page needs to be built.
struct TPageContext {
  TLogic& Logic;
  TController& Controller;
  TFormMainTrelMorlo& Window;
  TQtBindControls& Controls;
};

struct TPageRegistration {
  // The page names (of the page tree) the row builds.
  std::vector<std::string> Pages;
  std::function<void(TPageContext&)> Add;
};

const std::vector<TPageRegistration>& PageRegistrations();

// Builds every registered page; before the program starts the logic.
void AddRegisteredPages(TPageContext& Context);

// The names of every registered page, in the table's order.
std::vector<std::string> RegisteredPageNames();

}  // namespace trel::ui
