#pragma once

#include <string>
#include <vector>

class QComboBox;

namespace trel::ui {

// Gives a list new item texts (a new language, say) and keeps the item
// shown, without a change signal: the list still shows what its variable
// holds, and no binding takes the rebuild for the fitter's choice.
void SetComboItems(QComboBox& Combo, const std::vector<std::string>& Items);

}  // namespace trel::ui
