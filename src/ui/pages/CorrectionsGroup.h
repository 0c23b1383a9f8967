#pragma once

#include <QGroupBox>
#include <vector>

class QCheckBox;
class QLabel;

namespace trel {
class TLogic;
class TVariable;
}  // namespace trel

namespace trel::ui {

class TQtBindControls;

// Below every calibration page: the corrections the gas ECU applies now,
// each a label bound read-only to its reading, and the switch of the VAZ
// corrections bound both ways.
class TActualCorrectionsGroup : public QGroupBox {
 public:
  TActualCorrectionsGroup(TLogic& Logic, TQtBindControls& Controls);
  void Retranslate();

 private:
  struct TLine {
    const char* Caption;
    std::vector<TVariable*> Values;  // one, or the two banks
    const char* Hint;
    QLabel* Label;
  };
  void Show(TLine& Line);

  std::vector<TLine> FLines;
  QCheckBox* FUseVaz;
};

}  // namespace trel::ui
