// The words of the automatic procedures' states and statuses, and what a
// code the tables lack reads as with and without a device.

#include <gtest/gtest.h>

#include <string>

#include "devices/gas_ecu/AutoSetupTexts.h"

namespace trel {
namespace {

TEST(AutoSetupTexts, CodesInAndOutOfTheTables) {
  using TText = std::string (*)(int, bool);
  struct TCase {
    TText Text;
    int Code;
    bool Compatible;
    std::string Expected;
  };
  const TCase cases[] = {
      {AutoSetupStateText, 2, true, "Reducer temperature - WAITING... (>50C.deg)"},
      {AutoSetupStateText, 9, true, "Aborted!"},
      {AutoSetupStateText, 10, true, "Unrecognized Auto-Setup state (10)"},
      {AutoSetupStateText, 10, false, "Device disconnected"},
      {AutoSetupStateText, 4, false, "Waiting for idle..."},
      {CalibrationStateText, 13, true, "Checking nozzles size..."},
      {CalibrationStateText, 19, true, "Calibration error!"},
      {CalibrationStateText, 20, true, "Unrecognized Auto-Calibration state (20)"},
      // Auto-setup statuses 3..6 are rows of their own, without the code.
      {AutoSetupStatusText, 1, true, "OK"},
      {AutoSetupStatusText, 3, true, "Unrecognized Auto-Setup status"},
      {AutoSetupStatusText, 6, true, "Unrecognized Auto-Setup status"},
      {AutoSetupStatusText, 7, true, "Unrecognized Auto-Setup status (7)"},
      {CalibrationStatusText, 3, true, "Nozzles are too big."},
      {CalibrationStatusText, 6, true,
       "Invalid vacuum value or Valvetronic engine (please check proper option)."},
      {CalibrationStatusText, 7, true, "Unrecognized Auto-Calibration status (7)"},
      {CalibrationStatusText, 200, false, "Device disconnected"},
      {CalibrationStatusText, -1, true, "Unrecognized Auto-Calibration status (-1)"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(c.Text(c.Code, c.Compatible), c.Expected) << c.Code << " " << c.Compatible;
}

}  // namespace
}  // namespace trel
