/*
 * Refills a combo box's item texts, keeps its current index and sends no change signal while doing
 * so.
 */
#include "ui/widgets/ComboItems.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace trel::ui {

void SetComboItems(QComboBox& Combo, const std::vector<std::string>& Items) {
  const QSignalBlocker blocker(&Combo);
  const int index = Combo.currentIndex();
  Combo.clear();
  for (const std::string& item : Items) Combo.addItem(QString::fromStdString(item));
  // A list that was empty before (index -1) has no item chosen afterwards.
  Combo.setCurrentIndex(index);
}

}  // namespace trel::ui
