#pragma once

// The controls of a configuration page, made row by row into the grid of
// a group box: a caption (the control's buddy, so a screen reader names the
// control), the control under its object name, a unit and room for a lamp.
// Every caption is kept untranslated and set again by Retranslate.
//
// Grid columns: 0 caption, 1 control, 2 unit, 3 lamp.

#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QWidget;

namespace trel::ui {

class TConfigForm {
 public:
  // A group box (Name, Title) in Parent whose grid takes the rows that
  // follow, until the next Group or Panel.
  QGroupBox* Group(QWidget& Parent, const char* Name, const char* Title);
  // A plain panel in the group's next row (all columns), whose own grid
  // takes the rows that follow until EndPanel.
  QWidget* Panel(const char* Name);
  // Rows go into Container (a page of a notebook, say) until EndPanel.
  void Into(QWidget& Container);
  void EndPanel();
  QGridLayout& Grid() const { return *FGrid; }
  QWidget& Owner() const { return *FOwner; }

  // CaptionName names the caption label (and CaptionName + "Unit" the
  // unit's) when the page needs them.
  QComboBox* Combo(const char* Name, const char* Caption, const char* Unit = nullptr,
                   const char* CaptionName = nullptr);
  // A check box over Span columns from the caption's.
  QCheckBox* Check(const char* Name, const char* Caption, int Span = 3);
  // A name a screen reader says instead of a caption that several groups
  // of a page share ("Enabled").
  void Speak(QWidget& Control, const char* Name);
  // A check box in the lamp column of the last row.
  QCheckBox* CheckBeside(const char* Name, const char* Caption);
  // A track bar with "-" and "+" buttons and its value label: for the
  // name TrBxxx (or Tbxxx) the label Lblxxx and the buttons BtnxxxLess,
  // BtnxxxMore.
  QSlider* TrackBar(const char* Name, const char* Caption, int Minimum, int Maximum, int Step = 1);
  QLabel* Value(const char* Name, const char* Caption, const char* Unit = nullptr);
  // A lamp in the lamp column of the last row, or in a row of its own.
  QLabel* Lamp(const char* Name, const char* Caption = nullptr);
  QLineEdit* Edit(const char* Name, const char* Caption);
  // A button beside the last row's control, or in a row of its own.
  QToolButton* Button(const char* Name, const char* Caption);
  // A value label beside the last row's control.
  QLabel* ValueBeside(const char* Name);
  QLabel* Label(const char* Caption, const char* Name = nullptr);
  // A widget of its own in the next row, over all columns.
  void Wide(QWidget* Widget);

  // Something to set again in each language (an accessible name, say).
  void Keep(std::function<void()> SetText) { FTexts.push_back(std::move(SetText)); }
  // Sets every kept text in the current language.
  void Retranslate() const;
  // The lamp look, for pages that draw lamps elsewhere too.
  static void StyleLamp(QLabel& Lamp);

 private:
  int NextRow() const;
  QLabel* Caption(const char* Text, QWidget* Buddy);

  QWidget* FOwner = nullptr;  // the group box or panel rows go into
  QGridLayout* FGrid = nullptr;
  QWidget* FGroup = nullptr;  // the group box the current panel sits in
  QGridLayout* FGroupGrid = nullptr;
  int FLastRow = -1;
  std::vector<std::function<void()>> FTexts;
};

}  // namespace trel::ui
