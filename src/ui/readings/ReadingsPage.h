#pragma once

// The readings page: the groups of the readings panel at full size, for a
// fitter who watches the engine from a step away. It is built from the
// same rows and builder options as the side panel, without the cylinder
// switches, in columns and a larger font. "Full screen" opens the same
// readings in a window of their own, with the switches. Its cells are
// refreshed only while the page is shown.

#include <QWidget>
#include <string>

class QToolButton;

#include "app/pages/BaseView.h"
#include "ui/window/PlainView.h"

namespace trel {
class TController;
class TLogic;
}  // namespace trel

namespace trel::ui {

class TCtlReadingsPanel2;
class TFormMainTrelMorlo;
class TQtBindControls;

class TReadingsPage : public QWidget, public TPlainView<IBasePage> {
  Q_OBJECT
 public:
  static constexpr const char* kPageName = "PageReadings";

  TReadingsPage(TLogic& Logic, TController& Controller, TQtBindControls& Controls,
                QWidget* parent = nullptr);

  TCtlReadingsPanel2& Panel() const { return *FPanel; }

  // --- IBasePage
  std::string PageName() const override { return kPageName; }
  void RetranslateUI() override;
  void UpdateCyclicValues() override;
  bool SettingsAction(TSettingsButton, bool) override { return false; }
  void UpdateGUIToHardware() override {}
  void UpdateUI(bool PageActive) override;

 private:
  QWidget* FullScreenRow(TController& Controller);

  TCtlReadingsPanel2* FPanel;
  QToolButton* FFullScreen = nullptr;
};

struct TPageContext;

// The readings at full size: the standard groups in columns and a larger
// font, with the cylinder switches or without.
void PrepareLargeReadings(TCtlReadingsPanel2& Panel, const TLogic& Logic, bool Switches);

// Builds the page and registers it with the window; the window's readings
// flags reach it as they reach the side panel. The readings window comes
// along.
void AddReadingsPage(TPageContext& Context);

}  // namespace trel::ui
