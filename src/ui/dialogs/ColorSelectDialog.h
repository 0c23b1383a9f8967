#pragma once

// "Select color": the colour of one LED of the driver panel, chosen from
// the colour picker with its red, green and blue shown as the panel's
// firmware counts them. Nothing is taken until the fitter confirms; Cancel
// leaves the LED as it was.

#include <QDialog>
#include <cstdint>
#include <optional>

class QColorDialog;
class QLabel;

namespace trel::ui {

class TColorSelectDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kName = "DlgColorSelect";

  // Colour: red in the low byte, blue in the third, as the ECU stores it.
  explicit TColorSelectDialog(std::int32_t Colour, QWidget* parent = nullptr);

  std::int32_t Colour() const;
  void SetColour(std::int32_t Colour);

  // Modal: the confirmed colour, or none when cancelled.
  static std::optional<std::int32_t> Choose(std::int32_t Colour, QWidget* parent);

  static QColor ToQColor(std::int32_t Colour);
  static std::int32_t FromQColor(const QColor& Colour);

 private:
  void ShowRgb();

  QColorDialog* FPicker = nullptr;
  QLabel* FRgb = nullptr;
};

}  // namespace trel::ui
