#pragma once

#include <QTabWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;

namespace trel::ui {

// One leaf of the page area: the page's name, the captions of its main tab
// and (for nested pages) its inner tab, and the name its page form
// registers with.
struct TPageTreeRow {
  const char* PageName;
  const char* MainTab;
  const char* InnerTab;  // "" for a page that is a main tab itself
  const char* FormName;
};
const std::vector<TPageTreeRow>& PageTreeRows();

// The tabbed page area: eight main tabs, five of them with a second row of
// tabs. Each leaf holds a content panel and a buttons panel; a leaf whose
// page is not built yet shows a short notice instead of staying blank.
class TPageTree : public QTabWidget {
  Q_OBJECT
 public:
  explicit TPageTree(QWidget* parent = nullptr);

  // Selects the page's main tab and then its inner tab, each through the
  // same veto as a click. Throws std::logic_error for an unknown name.
  void ChangePage(const std::string& PageName);
  // The page of the visible leaf.
  std::string ActivePageName() const;
  // The content and buttons panels of a page (by page or form name);
  // null for a name outside the tree.
  QWidget* ContentPanel(const std::string& Name) const;
  QWidget* ButtonsPanel(const std::string& Name) const;
  // Puts a built page into its leaf in place of the notice.
  void SetPageWidget(const std::string& PageName, QWidget* Page);

  void SetMainTabVisible(const std::string& MainTab, bool Visible);
  // Puts Footer below the inner tabs of a main tab (shown with each of
  // them).
  void SetMainTabFooter(const std::string& MainTab, QWidget* Footer);
  // A caption other than the tab's own (until the next Retranslate).
  void SetMainTabCaption(const std::string& MainTab, const std::string& Text);
  void SetPageVisible(const std::string& PageName, bool Visible);
  bool MainTabVisible(const std::string& MainTab) const;
  bool PageVisible(const std::string& PageName) const;
  std::string ActiveMainTab() const;

  void Retranslate();

  // Asked before any tab changes; false keeps the tab.
  std::function<bool()> OnCanChangePage;
  // After the visible leaf changed.
  std::function<void(const std::string& PageName)> OnPageChanged;

 private:
  struct TLeaf {
    const TPageTreeRow* Row;
    QTabWidget* Parent;  // the tab control that holds the leaf
    QWidget* Sheet;
    QWidget* Content;
    QWidget* Buttons;
    QLabel* Notice;
  };
  struct TMain {
    std::string Caption;
    QWidget* Sheet;
    QTabWidget* Inner;  // null for a main tab without inner tabs
  };
  const TLeaf* FindLeaf(const std::string& Name) const;
  const TMain* FindMain(const std::string& Caption) const;
  void WatchChanges(QTabWidget& Tabs);
  void SelectTab(QTabWidget& Tabs, QWidget* Sheet);

  std::vector<TMain> FMains;
  std::vector<TLeaf> FLeaves;
  bool FReverting = false;
};

}  // namespace trel::ui
