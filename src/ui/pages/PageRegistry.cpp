/*
 * Keeps the page table as a function-local static, built on the first call and kept for the run,
 * so every caller walks the same rows in the same order. AddRegisteredPages runs each row's Add
 * with the shared context, and RegisteredPageNames flattens each row's names in table order.
 * Single-frame rows create the widget with new and register it with the window; the other rows
 * hand off to a builder that may add several pages.
 */
#include "ui/pages/PageRegistry.h"

#include "ui/pages/ConfigurationPages.h"
#include "ui/pages/InOutPages.h"
#include "ui/pages/MapFrame.h"
#include "ui/pages/ModelFrame.h"
#include "ui/pages/OBDTroubleCodesPages.h"
#include "ui/pages/WorkshopFrame.h"
#include "ui/readings/ReadingsPage.h"
#include "ui/window/MainWindow.h"

namespace trel::ui {

const std::vector<TPageRegistration>& PageRegistrations() {
  static const std::vector<TPageRegistration> rows = {
      {{"PageReadings"}, AddReadingsPage},
      {{"PageConfigBasic", "PageConfigStrategies", "PageConfigCarParams", "PageConfigGasECUParams",
        "PageConfigStrategiesParams", "PageConfigAdvancedParams"},
       AddConfigurationPages},
      {{"PageModel"},
       [](TPageContext& c) {
         // The frame is created without a parent and passed to RegisterPage twice, once as the
         // widget and once as its page interface.
         auto* page = new TModelFrame(c.Logic, c.Controller, c.Window.Config(), c.Controls,
                                      c.Window.QtActions());
         c.Window.RegisterPage(*page, *page);
       }},
      {{"PageMap"},
       [](TPageContext& c) {
         auto* page = new TMapFrame(c.Logic, c.Controls, c.Window.QtActions());
         c.Window.RegisterPage(*page, *page);
       }},
      {{"PageWorkshop"},
       [](TPageContext& c) {
         auto* page = new TWorkshopFrame(c.Logic, c.Controls, c.Window.QtActions());
         c.Window.RegisterPage(*page, *page);
       }},
      {{"PageInOut", "PageInOutEmulation1", "PageInOutEmulation2"},
       [](TPageContext& c) { AddInOutPages(c.Window, c.Logic, c.Controls); }},
      {{"PageOBDTroubleCodes"},
       [](TPageContext& c) { AddOBDTroubleCodesPages(c.Logic, c.Controller, c.Window); }},
  };
  return rows;
}

void AddRegisteredPages(TPageContext& Context) {
  for (const TPageRegistration& row : PageRegistrations()) row.Add(Context);
}

std::vector<std::string> RegisteredPageNames() {
  std::vector<std::string> names;
  for (const TPageRegistration& row : PageRegistrations())
    names.insert(names.end(), row.Pages.begin(), row.Pages.end());
  return names;
}

}  // namespace trel::ui
