#pragma once

// The cells and titled groups of the live readings panel. A cell shows one
// variable of the user-interface state through a read-only binding, so the
// panel needs no polling of its own: the values change when the bindings
// are processed. A group lays its cells out on a grid under an optional
// title and can be collapsed to its headers.

#include <QColor>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/readings/ReadingsGroups.h"

class QFrame;
class QGridLayout;
class QLabel;
class QPalette;
class QToolButton;
class QWidget;

namespace trel {
class TBindingRegistry;
class TVariable;
}  // namespace trel

namespace trel::ui {

class TQtBindControls;
class TReadingsBar;
class TReadingsText;

// The colours of one kind of group.
struct TReadingsColorSchema {
  QColor HeaderPanelColor;
  QColor HeaderLabelFontColor;
  QColor ValuePanelColor;
  QColor ValueLabelFontColor;
  QColor DescPanelColor;
  QColor DescLabelFontColor;
};

// Calm tints of the palette, so that the groups read on light and dark
// themes alike: each kind mixes its own hue into the window colour.
TReadingsColorSchema ReadingsColorSchema(TReadingsSchemaKind Kind, const QPalette& Palette);

// What a cell needs to bind itself.
struct TReadingsBindContext {
  TBindingRegistry& Registry;
  TQtBindControls& Controls;
};

// A colour hook's answer for the neutral colour: the hook left it alone.
inline constexpr std::uint32_t kNeutralReadingColor = 0x1FFFFFFF;
// What a cell shows while no device delivers readings (off-line, or only the
// firmware updater answers): the last values would pass for live ones.
inline constexpr const char* kNoReadingText = "-----";

// One cell: a header and a value, each a panel, holding a label and a text
// cell (ReadingsText.h).
class TReadingsInfo {
 public:
  explicit TReadingsInfo(TVariable& Variable);
  virtual ~TReadingsInfo();
  TReadingsInfo(const TReadingsInfo&) = delete;
  TReadingsInfo& operator=(const TReadingsInfo&) = delete;

  TVariable& Variable() const { return FVariable; }
  QFrame* HeaderPanel() const { return FHeaderPanel; }
  QLabel* HeaderLabel() const { return FHeaderLabel; }
  QFrame* ValuePanel() const { return FValuePanel; }
  TReadingsText* ValueLabel() const { return FValueLabel; }
  // Each is set once (std::logic_error on a second time) and takes the
  // schema's colours at once.
  void SetHeaderPanel(QFrame* Panel);
  void SetHeaderLabel(QLabel* Label);
  void SetValuePanel(QFrame* Panel);
  void SetValueLabel(TReadingsText* Label);
  const TReadingsColorSchema& ColorSchema() const { return FColorSchema; }
  void SetColorSchema(const TReadingsColorSchema& Schema);

  // Clicking the header expands or collapses the group.
  bool WireHeaders() const { return FWireHeaders; }
  void SetWireHeaders(bool Value) { FWireHeaders = Value; }
  // A one-bit view: "1"/"0" on the hook's colour, the bit named in the hint.
  bool Flag() const { return FFlag; }
  void SetFlag(bool Value) { FFlag = Value; }
  TCaption Header;
  // The cell's place in its group (AddCell).
  int Row = 0;
  int Column = 0;

  // Replace the default binding or colouring when they return true.
  std::function<bool(TReadingsInfo&, TReadingsBindContext&)> FOnBind;
  std::function<bool(TReadingsInfo&)> FOnWire;

  void BindAndWire(TReadingsBindContext& Context);
  // Whether the device delivers the reading now; without it the cell shows
  // kNoReadingText whatever the variable holds. Call ShowValue afterwards.
  bool Live() const { return FLive; }
  void SetLive(bool Value) { FLive = Value; }
  // The control the value binding drives.
  virtual QWidget* ValueControl() const;
  // The variable's text and colour into the value cell.
  virtual void ShowValue();
  virtual void Retranslate();
  // What a screen reader calls the cell ("RPM", "MAP", "P1").
  void SetAccessibleName(const std::string& Name);

 protected:
  virtual void ApplySchema();
  void ShowFlag();

 private:
  TVariable& FVariable;
  QFrame* FHeaderPanel = nullptr;
  QLabel* FHeaderLabel = nullptr;
  QFrame* FValuePanel = nullptr;
  TReadingsText* FValueLabel = nullptr;
  TReadingsColorSchema FColorSchema;
  bool FWireHeaders = true;
  bool FFlag = false;
  bool FLive = true;
};

// One injector's time as a horizontal bar in the petrol or gas colour.
class TReadingsInjInfo : public TReadingsInfo {
 public:
  static constexpr std::uint32_t kPetrolColor = 0xFF0000;  // RGB
  static constexpr std::uint32_t kGasColor = 0x008000;
  // How much lighter the row label is drawn on a dark background (percent).
  static constexpr int kDarkHeaderLighter = 180;
  static constexpr int kBackgroundAlpha = 40;
  // The bar's full length, in milliseconds.
  static constexpr double kBarMaximumMs = 25.0;

  TReadingsInjInfo(TVariable& Variable, int Number, QColor Color);

  int Number() const { return FNumber; }
  QColor Color() const { return FColor; }
  TReadingsBar* Bar() const { return FBar; }
  void SetBar(TReadingsBar* Bar);
  // When false the header text takes the bar colour.
  bool DefaultHeaderColor() const { return FDefaultHeaderColor; }
  void SetDefaultHeaderColor(bool Value) { FDefaultHeaderColor = Value; }

  QWidget* ValueControl() const override;
  void ShowValue() override;

 protected:
  void ApplySchema() override;

 private:
  int FNumber;
  QColor FColor;
  TReadingsBar* FBar = nullptr;
  bool FDefaultHeaderColor = false;
};

// A titled group of cells, found by name.
class TReadingsGroup {
 public:
  TReadingsGroup(std::string Name, const TReadingsColorSchema& Schema, QWidget* Parent);
  virtual ~TReadingsGroup();
  TReadingsGroup(const TReadingsGroup&) = delete;
  TReadingsGroup& operator=(const TReadingsGroup&) = delete;

  const std::string& Name() const { return FName; }
  QFrame* ParentPanel() const { return FParentPanel; }
  QLabel* MasterHeaderLabel() const { return FMasterHeaderLabel; }
  QToolButton* ExpandButton() const { return FSpeedButtonExpand; }
  const TReadingsColorSchema& ColorSchema() const { return FColorSchema; }
  const std::vector<std::unique_ptr<TReadingsInfo>>& ReadingsInfos() const {
    return FReadingsInfos;
  }
  TReadingsInfo* FindInfo(const std::string& VariableName) const;

  // --- Building (before BindAndWire).
  void SetTitle(TCaption Title);
  // The title is the first cell's own description.
  void SetTitleFromVariable();
  void SetColumnHeaders(std::vector<TCaption> Headers);
  void SetDescColumn(bool Value) { FDescColumn = Value; }
  // Makes the cell's header and value widgets at grid place (Row, Column).
  TReadingsInfo& AddCell(std::unique_ptr<TReadingsInfo> Info, int Row, int Column);
  // A control that hides with the group's cells.
  void AddHidable(QWidget* Control);
  // Lays out the expander button; called once, when every cell is in.
  virtual void Finish();

  // Binds every cell, then the description column.
  std::function<bool(TReadingsGroup&, TReadingsBindContext&)> FOnBind;
  virtual void BindAndWire(TReadingsBindContext& Context);

  bool Expanded() const { return FExpand; }
  void SetExpand(bool Value);
  void ToggleExpand() { SetExpand(!FExpand); }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // A hidable control kept hidden whatever the expansion (an inactive
  // cylinder's row).
  void Suppress(QWidget* Control, bool Value);

  virtual void Retranslate();
  // What a screen reader calls a cell; Number: its place in the group from 1.
  std::string CellName(const TReadingsInfo& Info, std::size_t Number) const;

 protected:
  QGridLayout* Grid() const { return FGrid; }
  // A cell whose widgets the caller placed itself.
  TReadingsInfo& AdoptCell(std::unique_ptr<TReadingsInfo> Info);
  void ApplyVisibility();
  void WireClick(QWidget* Control);

 private:
  int CellGridRow(int Row) const { return FFirstCellRow + 2 * Row; }
  int CellGridColumn(int Column) const { return Column + (FDescColumn ? 1 : 0); }
  QLabel* MakeLabel(const QColor& Panel, const QColor& Font, const char* ObjectName);
  void AddDescLabel(int Row);
  void BindDescLabels(TReadingsBindContext& Context);

  std::string FName;
  TReadingsColorSchema FColorSchema;
  std::vector<std::unique_ptr<TReadingsInfo>> FReadingsInfos;
  std::vector<QWidget*> FHidable;
  std::set<QWidget*> FSuppressed;
  std::vector<QLabel*> FDescLabels;
  std::vector<int> FDescRows;
  std::vector<QLabel*> FColumnLabels;
  std::vector<TCaption> FColumnHeaders;
  QFrame* FParentPanel;
  QGridLayout* FGrid;
  QWidget* FMasterHeaderPanel = nullptr;
  QLabel* FMasterHeaderLabel = nullptr;
  TCaption FTitle;
  bool FTitleFromVariable = false;
  QToolButton* FSpeedButtonExpand = nullptr;
  int FFirstCellRow = 0;
  int FColumnCount = 0;
  bool FDescColumn = false;
  bool FExpand = true;
  bool FVisible = true;
};

// The injection times: one row per cylinder with the petrol and the gas
// bar, and below them the small petrol and gas groups of the same readings.
class TMultiReadingsInjGroup : public TReadingsGroup {
 public:
  TMultiReadingsInjGroup(const TReadingsColorSchema& Schema, QWidget* Parent);
  ~TMultiReadingsInjGroup() override;

  // Petrol[i] and Gas[i] are the readings of cylinder i + 1; WithRows and
  // WithSmall choose the rows and the small groups.
  void Build(const std::vector<TVariable*>& Petrol, const std::vector<TVariable*>& Gas,
             bool WithRows, bool WithSmall);
  QWidget* Row(int Cylinder) const;
  TReadingsGroup* SubGroup(const std::string& Name) const;
  const std::vector<std::unique_ptr<TReadingsGroup>>& SubGroups() const { return FSubGroups; }

  // Only the rows and small cells of active cylinders show.
  void ShowCylinders(const std::function<bool(int Cylinder)>& Active);

  void BindAndWire(TReadingsBindContext& Context) override;
  void Retranslate() override;

 private:
  void AddRow(int Cylinder, TVariable& Petrol, TVariable& Gas);
  void AddSmallGroups(const std::vector<TVariable*>& Petrol, const std::vector<TVariable*>& Gas);

  std::vector<QWidget*> FRows;
  std::vector<std::unique_ptr<TReadingsGroup>> FSubGroups;
};

}  // namespace trel::ui
