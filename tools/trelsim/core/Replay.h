#pragma once
// Readings played back from a recorder file: the simulated ECU reports, as
// its live readings, what a car reported when it was recorded, in time, so
// that a problem recorded at the roadside can be watched again at the desk.
//
// The simulator reads the file with its own small parser: it needs only the
// header's names and units and the samples' times and values.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace trel::sim {

class TReplay {
 public:
  // The file's samples; nullopt with Error set when it holds none.
  static std::optional<TReplay> Load(const std::string& path, std::string& error);

  // The raw readings at Seconds from the first sample (looping or holding
  // the last sample past the end): name and raw value, for the readings the
  // recording has.
  std::vector<std::pair<std::string, uint32_t>> At(double seconds, bool loop) const;
  double Duration() const { return FSamples.empty() ? 0 : FSamples.back().Time; }
  std::size_t Samples() const { return FSamples.size(); }

  // The raw value of an engineering value by its unit: hundredths for
  // pressures, temperatures and voltages, timer ticks for times, the value
  // itself otherwise; negative values as the 16-bit fields carry them.
  static uint32_t Raw(double value, const std::string& unit);

 private:
  struct TColumn {
    std::string Name, Unit;
  };
  struct TSample {
    double Time;      // seconds from the first sample
    std::size_t Set;  // whose columns the values are in
    std::vector<std::optional<double>> Values;
  };
  // The columns of each set of the file, in order.
  std::vector<std::vector<TColumn>> FSets;
  std::vector<TSample> FSamples;
};

}  // namespace trel::sim
