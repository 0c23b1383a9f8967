#pragma once

#include "app/pages/BaseView.h"

namespace trel::ui {

// A widget page or dialog of this window lays itself out and keeps its
// colours with Qt, and needs no other page: what the page protocol asks
// for that is empty here. Interface is IBasePage or IBaseView.
template <class Interface>
class TPlainView : public Interface {
 public:
  void InitDependencies() override {}
  void CleanDependencies() override {}
  void PrepareControls(IControlResizer*) override {}
  void UpdateControlColors() override {}
  void UpdateControlSize(IBindControl*) override {}
  void SetThreadOptions(bool) override {}
};

}  // namespace trel::ui
