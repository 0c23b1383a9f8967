#pragma once

// What this product offers of what the gas ECU can do, and what it takes as
// standard: the one place to change when the product changes. Codes are the
// values of the ECU's variables (ConfigGasInjectors, ConfigReducerTempSensor,
// ConfigPressureSensor, ConfigGasLevelSensor, DriverPanelType).

#include <array>
#include <cstdint>
#include <span>

namespace trel {

struct TProductCustomisation {
  std::span<const std::uint8_t> GasInjectors;  // offered injector type codes
  std::span<const std::uint8_t> ReducerTempSensors;
  std::span<const std::uint8_t> PressureSensors;
  std::span<const std::uint8_t> GasLevelSensors;
  std::span<const std::uint8_t> DriverPanels;
  std::uint8_t StandardGasInjector;
  std::uint8_t StandardReducerTempSensor;
  std::uint8_t StandardPressureSensor;
  std::uint8_t StandardGasLevelSensor;
};

namespace product_detail {
inline constexpr auto kInjectors = [] {
  std::array<std::uint8_t, 43> codes{};  // every known type but "Unknown"
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<std::uint8_t>(i + 1);
  return codes;
}();
inline constexpr std::uint8_t kReducerTempSensors[] = {0, 1, 2, 3};
inline constexpr std::uint8_t kPressureSensors[] = {0, 1, 2};
inline constexpr std::uint8_t kGasLevelSensors[] = {0, 1, 2, 3, 4, 5, 6};
inline constexpr std::uint8_t kDriverPanels[] = {1, 2, 3, 4, 5};
}  // namespace product_detail

// The standard codes are the ECU's own defaults, so that a unit set to
// standard and a new unit agree.
inline constexpr TProductCustomisation kProductCustomisation{product_detail::kInjectors,
                                                             product_detail::kReducerTempSensors,
                                                             product_detail::kPressureSensors,
                                                             product_detail::kGasLevelSensors,
                                                             product_detail::kDriverPanels,
                                                             2,
                                                             1,
                                                             2,
                                                             2};

}  // namespace trel
