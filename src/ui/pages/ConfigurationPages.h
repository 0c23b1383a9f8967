#pragma once

namespace trel::ui {

struct TPageContext;

// The gas ECU's configuration pages of both layouts: Basic and Advanced
// (compact), Car params, GasECU params, Strategies and Advanced (simple).
void AddConfigurationPages(TPageContext& Context);

}  // namespace trel::ui
