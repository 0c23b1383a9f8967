#pragma once

// "Select settings": one of several settings picked from a list, with a
// line above it saying what they are for. OK (or a double click) takes the
// marked item; Cancel, Escape or no item marked takes none.

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;

namespace trel::ui {

class TConfigSelectDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kName = "DlgConfigSelect";

  TConfigSelectDialog(const std::vector<std::string>& Items, const std::string& Caption,
                      QWidget* parent = nullptr);

  // The marked item's index, -1 for none.
  int Chosen() const;
  QListWidget& List() const { return *FList; }

  // Modal: the index chosen, or -1 when none was chosen or the list is
  // open already.
  static int Choose(const std::vector<std::string>& Items, const std::string& Caption,
                    QWidget* parent);

 private:
  QListWidget* FList = nullptr;
};

}  // namespace trel::ui
