#pragma once

// trelctl watch: the gas ECU's readings followed live. The manager's own
// poll worker reads them, as the program's readings window does; after each
// readings answer it decoded, the worker takes a copy of the chosen values
// and hands it to the calling thread, which alone prints. So a slow
// terminal never holds the link, and what is printed is always one answer's
// set of values, never a mix of two.
//
// The names and the loop take their catalogue and their source as
// parameters, so that other readings (the OBD client's) are watched the same
// way; without them they are the gas ECU's.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trel {
class TManager;
class TModuleTrel;
class TVariable;
}  // namespace trel

namespace trel::ctl {

// --- Before connecting ---------------------------------------------------------

// A reading the catalogue knows: "AppReadings:RealRPM" and the release of
// the ECU's firmware that brings it.
struct TWatchName {
  std::string Name;
  char Release = 'A';
};

// Every reading of the gas ECU's catalogue, in its order.
const std::vector<TWatchName>& WatchCatalogue();

// The readings named on the command line, in the order given (repeats
// dropped), each in its catalogue form; a name may come without its
// section ("AppReadings:") and in any case. Problem tells of the first name
// the catalogue does not know, with some it does.
struct TWatchSelection {
  std::vector<std::string> Names;
  std::string Problem;
};
TWatchSelection SelectWatchNames(const std::vector<std::string>& Given,
                                 const std::vector<TWatchName>& Catalogue = WatchCatalogue());

// The refusal of Typed as a reading, with some names of Catalogue that the
// user may have meant.
std::string UnknownReading(std::string_view Typed, const std::vector<TWatchName>& Catalogue);

// --count and --interval as typed (absent: not given), checked.
struct TWatchLimits {
  std::optional<long> Count;     // lines before the watch ends
  std::optional<long> Interval;  // ms between two poll steps
};
// An error text, or empty when both are whole numbers in their ranges.
std::string ReadWatchLimits(const std::optional<std::string>& Count,
                            const std::optional<std::string>& Interval, TWatchLimits& Limits);

// --- Once connected ----------------------------------------------------------------

// The user-interface state's variables for Names (all readings the
// connected release has when Names is empty); Problem names a reading the
// release lacks and the release that brings it.
struct TWatchVariables {
  std::vector<TVariable*> Variables;
  std::string Problem;
};
TWatchVariables FindWatchVariables(TModuleTrel& Module, const std::vector<std::string>& Names);

// One value as one readings answer left it.
struct TWatchValue {
  std::string Name;  // "AppReadings:RealRPM"
  // A whole number for the integer and flag variables, else DoubleValue().
  nlohmann::ordered_json Value;
  std::string Text;  // as the program shows it
  std::string Unit;
};

struct TWatchSample {
  double Seconds = 0;  // since the watch started
  std::vector<TWatchValue> Values;
};

TWatchValue WatchValueOf(const TVariable& Variable);

// {"t": seconds, "readings": {name: {"value", "text", "unit"}}}
nlohmann::ordered_json WatchJson(const TWatchSample& Sample);
// "t=1.234 RealRPM=850 rpm RealPsys=1.02 bar"
std::string WatchLine(const TWatchSample& Sample);

// The table a terminal shows: a line with the time, then "name value unit"
// cells in as many columns as Width allows, filled down first. ValueWidth
// is the widest value so far, kept between calls so that columns do not
// jump as the values change.
std::vector<std::string> WatchTable(const TWatchSample& Sample, int Width, std::size_t& ValueWidth);

// Where the watched values come from.
struct TWatchSource {
  // Readings answers decoded so far: a new count is a fresh set of values.
  std::function<std::uint64_t()> Answers;
  // Whether the device that sends them answers now.
  std::function<bool()> Present;
  // Whether a value is hidden now (its text says so): its number is then
  // left out (null). Empty: none is.
  std::function<bool(const TVariable&)> Hidden;
  // The poll worker's options that read them, and no other device's.
  std::uint32_t ThreadOptions = 0;
  // Marked for translation; "%s" the port, then the number of values.
  const char* Heading = nullptr;
};

// Runs the watch until Count lines were printed (none: for ever), SIGINT or
// SIGTERM; prints JSON lines, a table redrawn in place when stdout is a
// terminal, or plain lines. Returns the exit code.
struct TWatchRun {
  std::vector<TVariable*> Variables;
  TWatchLimits Limits;
  bool Json = false;
};
int RunWatchLoop(TManager& Manager, const TWatchSource& Source, const TWatchRun& Run);
// The same on a connected gas ECU, with its readings.
int RunWatchLoop(TManager& Manager, TModuleTrel& Module, const TWatchRun& Run);

}  // namespace trel::ctl
