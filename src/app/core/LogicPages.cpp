// The pages of the main window and the open views: registration, which page
// is active, switching with the question about unsent changes, the
// broadcasts, and the settings buttons that act on the active one.

#include <mutex>

#include "app/core/Common.h"
#include "app/core/Logic.h"
#include "app/core/UserInterface.h"
#include "app/i18n/Translator.h"

namespace trel {

namespace {

// Clears the page-change guard however the change ends.
class TChangingPageScope {
 public:
  // Raises the guard when the change starts, and the destructor lowers it on every exit, including
  // the early returns after the modification question and any exception.
  explicit TChangingPageScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
  ~TChangingPageScope() { FFlag = false; }
  TChangingPageScope(const TChangingPageScope&) = delete;
  TChangingPageScope& operator=(const TChangingPageScope&) = delete;

 private:
  // Refers to the TLogic member passed in, so the scope must end before that object does.
  bool& FFlag;
};

}  // namespace

// OnBasePageCreateParams may fill in the destination and the view index; without the hook these
// stay nullptr and 0.
void TLogic::CreateBasePage(IBasePage& Page) {
  IBindControl* destination = nullptr;
  int viewIndex = 0;
  if (OnBasePageCreateParams) OnBasePageCreateParams(Page, destination, viewIndex);
  // A page becomes its view's current page only when that view's slot is new, so the first page
  // registered for a view wins. For example, with no slots and viewIndex 2, the list grows to 3,
  // slots 0 and 1 stay null, and slot 2 gets the page. A negative index gets no slot.
  if (viewIndex >= 0 && FCurrentPages.size() < static_cast<std::size_t>(viewIndex) + 1) {
    FCurrentPages.resize(static_cast<std::size_t>(viewIndex) + 1, nullptr);
    FCurrentPages[viewIndex] = &Page;
  }
  TBasePageInfo info;
  info.Page = &Page;
  info.PageName = Page.PageName();
  info.ViewIndex = viewIndex;
  info.Contents = Page.Contents();
  info.PageDestination = destination;
  // Positions in FBasePages are the page indices that FindPage returns and FActiveIndex stores, so
  // pages are only ever appended.
  FBasePages.push_back(info);
  if (OnMovePageContents) OnMovePageContents(FBasePages.back());
}

// Searches linearly; with duplicate names the earliest registered page wins, and an unknown name
// gives -1.
int TLogic::FindPage(std::string_view PageName) const {
  for (std::size_t i = 0; i < FBasePages.size(); ++i)
    if (FBasePages[i].PageName == PageName) return static_cast<int>(i);
  return -1;
}

IBasePage* TLogic::CurrentPage(int ViewIndex) const {
  // Gives null both for an index outside the list and for a slot no page has filled yet.
  if (ViewIndex < 0 || static_cast<std::size_t>(ViewIndex) >= FCurrentPages.size()) return nullptr;
  return FCurrentPages[ViewIndex];
}

// Makes the named page current in its own view without activating it and without asking about
// unsent changes. An unknown name does nothing, and the action is then not checked.
void TLogic::SelectPage(std::string_view PageName, int ViewIndex, const std::string& Action) {
  (void)ViewIndex;  // the page's own view decides
  const int index = FindPage(PageName);
  if (index < 0) return;
  const TBasePageInfo& info = FBasePages[index];
  if (info.ViewIndex >= 0 && static_cast<std::size_t>(info.ViewIndex) < FCurrentPages.size())
    FCurrentPages[info.ViewIndex] = info.Page;
  if (!Action.empty() && OnCheckAction) OnCheckAction(Action);
}

bool TLogic::CanChangePage(bool& AllowChange) {
  // A change already running (for instance while the modification question is open) is refused
  // without touching AllowChange; only a veto from OnCanChangePage clears it and beeps.
  if (FChangingPage) return false;
  if (OnCanChangePage && !OnCanChangePage()) {
    AllowChange = false;
    if (OnBeep) OnBeep();
    return false;
  }
  return true;
}

bool TLogic::CheckPageModifications() {
  // Nothing is asked when there are no edits, in bootloader mode, or when changes are saved
  // automatically.
  if (!UIState().Modified() || FManager.BootloaderMode() || FAutoSaveChanges) return true;
  switch (FCommon.WarrantyYesNoCancelQuestion(Tr("Settings have been changed. Write to device?"),
                                              {}, false, true)) {
    case mrYes:
      // FAutoSaveChanges is false on this path, so the write runs at once rather than being
      // queued.
      PerformSettingsAction(sbWrite);
      return true;
    case mrNo: {
      // Discards the edits by copying the device state back over the UI state under the manager's
      // section, then marks the state unmodified.
      const std::lock_guard lock(FManager.AtomicSection());
      UIState().CopyFromDevState(vcopyReadOnly | vcopyWriteOnly | vcopyRefreshVariables);
      UIState().SetModified(false);
      return true;
    }
    // Returning false keeps the current page.
    default:  // Cancel, or another box was open
      return false;
  }
}

void TLogic::ChangePage(std::string_view PageName, int ViewIndex, const std::string& Action) {
  bool allow = true;
  if (!CanChangePage(allow)) return;
  // The guard is raised before the question so that a second request arriving while the box is
  // open is refused by CanChangePage.
  const TChangingPageScope guard(FChangingPage);
  if (!CheckPageModifications()) return;
  // A negative view index only switches off the active page, keeping its index in
  // FActiveIndexLast. The next real change restores that index so that GetActivePage below finds
  // the page and switches it off.
  if (ViewIndex < 0) {
    if (FActiveIndex >= 0) FActiveIndexLast = FActiveIndex;
  } else if (FActiveIndex < 0) {
    FActiveIndex = FActiveIndexLast;
  }
  if (IBasePage* active = GetActivePage()) {
    active->SetActive(false);
    active->SetThreadOptions(false);
  }
  // Cleared before the lookup, so a failed lookup leaves no page active.
  FActiveIndex = -1;
  if (ViewIndex < 0) return;
  const int index = FindPage(PageName);
  // With an unknown name the settings buttons are refreshed for the state with no active page
  // before the error is shown.
  if (index < 0) {
    UpdateSettingsActions(true);
    ShowError("ChangePage error, incorrect page: " + std::string(PageName));
    return;
  }
  const TBasePageInfo& info = FBasePages[index];
  if (info.ViewIndex >= 0 && static_cast<std::size_t>(info.ViewIndex) < FCurrentPages.size())
    FCurrentPages[info.ViewIndex] = info.Page;
  if (!Action.empty() && OnCheckAction) OnCheckAction(Action);
  FActiveIndex = index;
  UpdateActivePage(true);
  if (OnUpdateFeaturesPanelAfterChangePage) OnUpdateFeaturesPanelAfterChangePage();
}

// Activates whichever page is current in the given view. On the error path below, AllowChange is
// left as it was.
void TLogic::ChangeView(int ViewIndex, bool& AllowChange) {
  if (!CanChangePage(AllowChange)) return;
  const TChangingPageScope guard(FChangingPage);
  if (!CheckPageModifications()) {
    AllowChange = false;
    return;
  }
  IBasePage* page = CurrentPage(ViewIndex);
  int index = -1;
  // The loop does not break, so if a page were registered twice its last index would be used. A
  // null page (empty or out-of-range slot) leaves index at -1.
  for (std::size_t i = 0; page && i < FBasePages.size(); ++i)
    if (FBasePages[i].Page == page) index = static_cast<int>(i);
  if (index < 0) {
    UpdateSettingsActions(true);
    ShowError("ChangePage error, incorrect index: " + std::to_string(ViewIndex));
    return;
  }
  // When the view's page is already active it is not switched off first; UpdateActivePage simply
  // activates it again.
  if (IBasePage* active = GetActivePage(); active && active != page) {
    active->SetActive(false);
    active->SetThreadOptions(false);
  }
  FActiveIndex = index;
  UpdateActivePage(true);
}

// Repaints only on activation. Afterwards the most recently registered view, if there is one, is
// always refreshed as active.
void TLogic::UpdateActivePage(bool PageActive) {
  if (IBasePage* page = GetActivePage()) {
    if (PageActive) page->Repaint();
    page->SetActive(PageActive);
    UpdateActiveView(*page, PageActive);
  }
  if (IBaseView* view = GetActiveView()) UpdateActiveView(*view, true);
}

void TLogic::UpdateActiveView(IBaseView& View, bool ViewActive) {
  View.SetThreadOptions(ViewActive);
  UpdateSettingsActions(true);
  {
    // The refresh runs under the manager's atomic section, so the worker cannot change device
    // values halfway through it.
    const std::lock_guard lock(FManager.AtomicSection());
    // Off-line the values on the screen are the fitter's own: the page must
    // not fetch the (empty) device side over them.
    const bool prevent = UIState().PreventCopyFromDevState();
    // A prevent flag that someone else already set is kept; otherwise it follows off-line mode for
    // this refresh only, and it is restored on both the normal and the exception path.
    if (!prevent) UIState().SetPreventCopyFromDevState(FManager.OffLineMode());
    try {
      View.UpdateUI(ViewActive);
    } catch (...) {
      UIState().SetPreventCopyFromDevState(prevent);
      throw;
    }
    UIState().SetPreventCopyFromDevState(prevent);
  }
  if (ViewActive) {
    View.UpdateControlColors();
    View.UpdateControlSize(nullptr);
  }
  // Every refresh ends with the UI state marked unmodified, also when the view was being switched
  // off.
  UIState().SetModified(false);
}

void TLogic::RegisterView(IBaseView& View) {
  // Registering twice does not add a second entry, but the view is still retranslated. The last
  // registered view is the one GetActiveView returns.
  if (std::find(FBaseViews.begin(), FBaseViews.end(), &View) == FBaseViews.end())
    FBaseViews.push_back(&View);
  View.RetranslateUI();
  UpdateSettingsActions(true);
}

void TLogic::UnregisterView(IBaseView& View) {
  // Removes every entry for the view, so the previously registered view becomes active again.
  std::erase(FBaseViews, &View);
  UpdateSettingsActions(true);
}

IBasePage* TLogic::GetActivePage() const {
  if (FActiveIndex < 0 || static_cast<std::size_t>(FActiveIndex) >= FBasePages.size())
    return nullptr;
  return FBasePages[FActiveIndex].Page;
}

int TLogic::GetActivePageViewIndex() const {
  if (FActiveIndex < 0 || static_cast<std::size_t>(FActiveIndex) >= FBasePages.size()) return -1;
  return FBasePages[FActiveIndex].ViewIndex;
}

IBaseView* TLogic::GetActiveView() const {
  // Views form a stack: the newest registered view still present is the active one.
  return FBaseViews.empty() ? nullptr : FBaseViews.back();
}

void TLogic::AllPagesInitDependencies() {
  // These loops visit pages in registration order and, where views are included, do the views
  // after the pages.
  for (const TBasePageInfo& info : FBasePages) info.Page->InitDependencies();
}

void TLogic::AllPagesCleanDependencies() {
  for (const TBasePageInfo& info : FBasePages) info.Page->CleanDependencies();
}

void TLogic::AllPagesPrepareControls(IControlResizer* AHelper) {
  for (const TBasePageInfo& info : FBasePages) info.Page->PrepareControls(AHelper);
}

void TLogic::AllPagesRetranslateUI() {
  for (const TBasePageInfo& info : FBasePages) info.Page->RetranslateUI();
  for (IBaseView* view : FBaseViews) view->RetranslateUI();
}

void TLogic::AllPagesUpdateGUIToHardware() {
  for (const TBasePageInfo& info : FBasePages) info.Page->UpdateGUIToHardware();
  for (IBaseView* view : FBaseViews) view->UpdateGUIToHardware();
}

void TLogic::AllPagesUpdateUI() {
  // The same full refresh is used for pages and views; each is refreshed as inactive.
  const auto update = [](IBaseView& view) {
    view.UpdateUI(false);
    view.UpdateControlColors();
    view.UpdateControlSize(nullptr);
  };
  for (const TBasePageInfo& info : FBasePages) update(*info.Page);
  for (IBaseView* view : FBaseViews) update(*view);
}

// --- Settings buttons.

IBaseView* TLogic::ActiveTarget() const {
  // An open view takes the settings buttons ahead of the active page.
  if (IBaseView* view = GetActiveView()) return view;
  return GetActivePage();
}

bool TLogic::CheckSettingsAction(TSettingsButton Button) {
  // While GasEcuLocked holds, only sbRead gets through. The second argument, false, makes the
  // target only answer whether the button applies.
  if (GasEcuLocked() && Button != sbRead) return false;
  IBaseView* target = ActiveTarget();
  return target && target->SettingsAction(Button, false);
}

bool TLogic::PerformSettingsAction(TSettingsButton Button) {
  if (GasEcuLocked() && Button != sbRead) return false;
  IBaseView* target = ActiveTarget();
  if (!target) return false;
  // With automatic saving, a write is only queued and true is returned. A target that is not an
  // IBaseSettings is not queued but still reports success.
  if (FAutoSaveChanges && Button == sbWrite) {
    // The write runs a moment later on the worker, with every edit made
    // meanwhile; the page itself stays owned by the window.
    if (auto* settings = dynamic_cast<IBaseSettings*>(target))
      FManager.AddPendingSettingsWrite(std::shared_ptr<IBaseSettings>(settings, [](auto*) {}));
    return true;
  }
  if (Button == sbWrite) {
    // During a direct write, change monitoring is off and the manager's writing flag is raised;
    // both are restored whether SettingsAction returns or throws.
    UIState().SetMonitorChanges(false);
    FManager.SetWritingSettingsToDevice(true);
    if (OnShowStatusLabels) OnShowStatusLabels();
  } else {
    // Other buttons first mark the UI state variables clean.
    FModules->MarkUIStateVariablesClean();
  }
  bool result = false;
  try {
    result = target->SettingsAction(Button, true);
  } catch (...) {
    if (Button == sbWrite) {
      UIState().SetMonitorChanges(true);
      FManager.SetWritingSettingsToDevice(false);
    }
    throw;
  }
  if (Button == sbWrite) {
    UIState().SetMonitorChanges(true);
    FManager.SetWritingSettingsToDevice(false);
  }
  return result;
}

void TLogic::UpdateSettingsActions(bool CheckSupport) {
  if (OnUpdateSettingsActions) OnUpdateSettingsActions(CheckSupport);
}

void TLogic::ShowError(const std::string& Text) {
  // Uses the window's hook when one is set, and otherwise the common error box.
  if (OnShowError)
    OnShowError(Text);
  else
    FCommon.ErrorMessage(Text);
}

}  // namespace trel
