#pragma once

#include <initializer_list>

// The analog in/out unit's pages of the main window: the in/out control
// page and one emulation page per channel, with what they share.

#include <QString>

class QAction;
class QToolButton;
class QWidget;

namespace trel {
class TLogic;
}  // namespace trel

namespace trel::ui {

class TFormMainTrelMorlo;
class TQtActions;
class TQtBindControls;

// Builds the three pages and registers them with the window; to be called
// before the program starts the logic.
void AddInOutPages(TFormMainTrelMorlo& Window, TLogic& Logic, TQtBindControls& Controls);

// A button that carries one of the controller's settings actions and
// follows its visibility too (auto-save hides them).
QToolButton* SettingsButton(QWidget& Parent, QAction& Action);
// A page's row of settings buttons (ObjectName), right-aligned, one per
// action named.
QWidget* SettingsButtonsRow(QWidget& Page, TQtActions& Actions, const char* ObjectName,
                            std::initializer_list<const char*> ActionNames);

// A "title|description" hint, translated, as a tool tip.
QString HintText(const char* Hint);

}  // namespace trel::ui
