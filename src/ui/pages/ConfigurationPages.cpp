#include "ui/pages/ConfigurationPages.h"

#include "ui/pages/ConfigurationFrame.h"
#include "ui/pages/ConfigurationGroups.h"
#include "ui/pages/PageRegistry.h"
#include "ui/window/MainWindow.h"

namespace trel::ui {

void AddConfigurationPages(TPageContext& Context) {
  for (const TConfigPageLayout& layout : ConfigPageLayouts()) {
    auto* page = new TConfigurationFrame(Context.Logic, Context.Controller, Context.Controls,
                                         Context.Window.QtActions(), layout);
    Context.Window.RegisterPage(*page, *page);
  }
}

}  // namespace trel::ui
