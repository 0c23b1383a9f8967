// What the user-interface state works out once it has taken the device
// state's values over: the model as read (ended at its first invalid point),
// the total work time, whether the engine speed is in the maps' range, and
// the petrol-time thresholds of gas injection driven by engine speed.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "devices/gas_ecu/DevStateTrel.h"
#include "model/DevState.h"

namespace trel {
namespace {

TRawData Word(std::uint16_t Value) {
  return {static_cast<std::uint8_t>(Value >> 8), static_cast<std::uint8_t>(Value)};
}

class UIStateTrelTest : public ::testing::Test {
 protected:
  // Model point i as raw (Tb, Tg) ticks; the points not given are empty.
  void SetModel(std::vector<std::pair<std::uint16_t, std::uint16_t>> Points) {
    Points.resize(kModelPointCount, {0xFFFF, 0xFFFF});
    for (std::size_t i = 0; i < Points.size(); ++i) {
      Dev.Var(tvModelPoint, i * mpFieldCount + mpTb).SetRawData(Word(Points[i].first), true);
      Dev.Var(tvModelPoint, i * mpFieldCount + mpTg).SetRawData(Word(Points[i].second), true);
    }
  }

  TGlobalDevState Parent;
  TDevStateTrel Dev{&Parent};
  TUIStateTrel UI{&Parent, Dev};
};

TEST_F(UIStateTrelTest, TheModelAsReadEndsAtItsFirstInvalidPoint) {
  const struct {
    const char* Label;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> Points;
    int LastIdx;
  } cases[] = {
      {"two points, the rest empty", {{0, 187}, {374, 468}}, 1},
      {"every point in use", std::vector<std::pair<std::uint16_t, std::uint16_t>>(15, {187, 187}),
       14},
      {"point 0 empty", {}, -1},
      // 0x8000 is a negative time; the valid point after it is dropped too.
      {"a negative time ends the model", {{0, 187}, {0x8000, 374}, {561, 561}}, 0},
      // 30000 ms is the longest time kept: 5610000 ticks do not fit, so the
      // widest raw time (0x7FFE, 175 ms) stands for a valid edge.
      {"the widest positive time is valid", {{0x7FFE, 0x7FFE}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    SetModel(c.Points);
    UI.CopyExtraFromDevState();
    EXPECT_EQ(UI.OriginalModelLastIdx(), c.LastIdx);
    for (std::size_t i = 0; i < kModelPointCount; ++i) {
      const TModelPointValue& point = UI.OriginalModel()[i];
      if (static_cast<int>(i) > c.LastIdx) {
        EXPECT_EQ(point.Tb, 65535.0) << i;
        EXPECT_EQ(point.Tg, 65535.0) << i;
      } else {
        EXPECT_EQ(point.Tb, Dev.Var(tvModelPoint, i * mpFieldCount + mpTb).DoubleValue()) << i;
      }
    }
  }
}

TEST_F(UIStateTrelTest, WorkTimeMapRangeAndDriveThresholdsFollowTheDeviceState) {
  UI.Var(tvRealWorkTimeOnPetrol).SetIntValue(3600);
  UI.Var(tvRealWorkTimeOnGas).SetIntValue(7200);
  // RPM period 20 ms (3740 ticks), interval 10 %, hysteresis 5 %.
  UI.Var(tvRealRpmInt).SetRawData(Word(3740), true);
  UI.Var(tvGasInjFromRpmInterval).SetIntValue(10);
  UI.Var(tvGasInjFromRpmHysteresis).SetIntValue(5);
  UI.CopyExtraFromDevState();
  EXPECT_EQ(UI.Var(tvLocalTotalWorkTime).IntValue(), 10800);
  EXPECT_DOUBLE_EQ(UI.Var(tvLocalDriveGasInjFromRPMonTb).DoubleValue(), 18.0);
  EXPECT_DOUBLE_EQ(UI.Var(tvLocalDriveGasInjFromRPMoffTb).DoubleValue(), 17.0);

  // The map range is the device's (1200 .. 3000 r/min by default), ends
  // included.
  const struct {
    std::uint16_t Rpm;
    bool InRange;
  } speeds[] = {{1199, false}, {1200, true}, {3000, true}, {3001, false}};
  for (const auto& s : speeds) {
    Dev.Var(tvRealRPM).SetRawData(Word(s.Rpm), true);
    UI.CopyExtraFromDevState();
    EXPECT_EQ(UI.RpmBaseMapBeep(), s.InRange) << s.Rpm;
  }
}

}  // namespace
}  // namespace trel
