#pragma once

#include <QWidget>
#include <string>

#include "app/pages/BaseView.h"
#include "app/pages/WorkshopPage.h"
#include "ui/pages/ConfigurationForm.h"
#include "ui/window/PlainView.h"

class QGroupBox;
class QTableWidget;

namespace trel {
class TLogic;
}  // namespace trel

namespace trel::ui {

class TQtActions;
class TQtBindControls;

// The workshop page: this PC's code, the first PC that configured the gas
// ECU, the last five changes (this PC's marked), the inspection reminder
// with its "Set" button, and the work times. What it decides lives in
// TWorkshopPage.
class TWorkshopFrame : public QWidget, public TPlainView<IBasePage> {
  Q_OBJECT
 public:
  TWorkshopFrame(TLogic& Logic, TQtBindControls& Controls, TQtActions& Actions,
                 QWidget* parent = nullptr);

  TWorkshopPage& Model() { return FModel; }

  // IBasePage
  std::string PageName() const override { return FModel.PageName(); }
  void RetranslateUI() override;
  void UpdateCyclicValues() override { ShowChanges(); }
  bool SettingsAction(TSettingsButton Button, bool Perform) override {
    return FModel.SettingsAction(Button, Perform);
  }
  void SetThreadOptions(bool PageActive) override { FModel.SetThreadOptions(PageActive); }
  void UpdateGUIToHardware() override;
  void UpdateUI(bool PageActive) override;

 private:
  QGroupBox* BuildComputers(TConfigForm& Form);
  QGroupBox* BuildChanges(TConfigForm& Form);
  QGroupBox* BuildInspection(TConfigForm& Form);
  QGroupBox* BuildWorkTimes(TConfigForm& Form);
  void BindControls();
  void FillLists();
  void ShowChanges();
  void SetNextInspection();

  TLogic& FLogic;
  TQtBindControls& FControls;
  TWorkshopPage FModel;
  TConfigForm FForm;
  QTableWidget* FChanges = nullptr;
};

}  // namespace trel::ui
