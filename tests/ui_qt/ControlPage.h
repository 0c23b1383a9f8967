#pragma once

// A small main window the way the pages are built: a central widget holding
// one page (a widget marked "trelPage") with one control of each kind the
// bindings meet.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "ui/widgets/QtBindControl.h"

namespace trel::ui::test {

struct TControlPage {
  std::unique_ptr<QMainWindow> Window = std::make_unique<QMainWindow>();
  QWidget* Pages = new QWidget;
  QWidget* Page = new QWidget(Pages);
  QCheckBox* Check = new QCheckBox("LPG fitted", Page);
  QComboBox* Combo = new QComboBox(Page);
  QLineEdit* Edit = new QLineEdit(Page);
  QSpinBox* Spin = new QSpinBox(Page);
  QDoubleSpinBox* Ratio = new QDoubleSpinBox(Page);
  QListWidget* List = new QListWidget(Page);
  QLabel* Label = new QLabel("Injectors", Page);
  QGroupBox* Group = new QGroupBox("Timing", Page);

  TControlPage() {
    Window->setObjectName("FormMain");
    Window->setWindowTitle("Workshop");
    Pages->setObjectName("Pages");
    Window->setCentralWidget(Pages);
    Page->setObjectName("PageInjection");
    Page->setProperty(TQtBindControl::kPageProperty, true);
    Check->setObjectName("CheckLpg");
    Check->setProperty(TQtBindControl::kTagProperty, 5);
    Combo->setObjectName("ComboFuel");
    Combo->addItems({"Petrol", "LPG", "CNG"});
    Edit->setObjectName("EditVin");
    Spin->setObjectName("SpinCylinders");
    Spin->setRange(1, 12);
    Ratio->setObjectName("SpinRatio");
    Ratio->setRange(0.0, 2.0);
    List->setObjectName("ListInjectors");
    List->addItems({"Bank A", "Bank B"});
    Label->setObjectName("LabelInjectors");
    Label->setProperty(TQtBindControl::kTagProperty, -1);
    Group->setObjectName("GroupTiming");

    auto* layout = new QVBoxLayout(Page);
    for (QWidget* w :
         {static_cast<QWidget*>(Check), static_cast<QWidget*>(Combo), static_cast<QWidget*>(Edit),
          static_cast<QWidget*>(Spin), static_cast<QWidget*>(Ratio), static_cast<QWidget*>(List),
          static_cast<QWidget*>(Label), static_cast<QWidget*>(Group)})
      layout->addWidget(w);
    (new QVBoxLayout(Pages))->addWidget(Page);
  }

  // A click as the fitter makes it: on the box itself. The layout stretches
  // the check box, and a click in its middle may miss box and label both.
  void ClickCheck() const {
    QStyleOptionButton option;
    option.initFrom(Check);
    option.text = Check->text();
    const QRect box = Check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, Check);
    QTest::mouseClick(Check, Qt::LeftButton, {}, box.center());
  }

  // Controls by object name, for the tables of cases.
  QObject* operator[](const char* Name) const {
    if (Window->objectName() == Name) return Window.get();
    return Window->findChild<QObject*>(Name);
  }
};

}  // namespace trel::ui::test
