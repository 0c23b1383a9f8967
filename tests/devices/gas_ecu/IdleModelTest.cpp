// The gas times shown while the ECU runs on its idle model: the model's
// point for the petrol time, the ticks it yields, and the models that cannot
// say (no division by an empty or zero petrol time, no tick count that would
// read as the empty mark).

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "devices/gas_ecu/IdleModel.h"

namespace trel {
namespace {

constexpr double E = 65535.0;  // an empty point's times

struct TModelCase {
  const char* Name;
  std::vector<TModelPointValue> Points;
  double PetrolMs;
  std::optional<std::uint16_t> Ticks;
};

// The demo model: (0, 1), (2, 2.5), (4, 5), (8, 9), then empty points.
const std::vector<TModelPointValue> kModel = {{0, 1}, {2, 2.5}, {4, 5}, {8, 9}, {E, E}, {E, E}};

const TModelCase kModelCases[] = {
    // a = 1 (Tb 2 > 1): 1 x 2.5 / 2 + 1 = 2.25 ms = 420.75 ticks.
    {"BetweenFirstPoints", kModel, 1.0, 421},
    // a = 2 (Tb 4 > 2, not 2 > 2): 2 x 5 / 4 + 1 = 3.5 ms = 654.5 ticks, to even.
    {"OnAPointTakesTheNextOne", kModel, 2.0, 654},
    // Beyond every used point: the last used one (8, 9), not the empty one.
    {"BeyondTheModelUsesTheLastUsedPoint", kModel, 10.0, 2291},
    {"NoPointInUse", {{E, E}, {2, 2.5}}, 1.0, std::nullopt},
    {"NoPoints", {}, 1.0, std::nullopt},
    // No petrol time above P: the last point, whose petrol time is 0.
    {"ZeroPetrolTimeOfThePoint", {{0, 1}, {0, 2}}, 0.0, std::nullopt},
    {"NegativePetrolTimeOfThePoint", {{-1, 1}}, 0.5, std::nullopt},
    // 300 x 60 / 50 + 1 ms is far beyond 16 bits of ticks.
    {"BeyondSixteenBits", {{1, 1}, {50, 60}}, 300.0, std::nullopt},
    // 65535 ticks would read as an empty time.
    {"TheEmptyMarkIsNotProduced", {{1, 65535.0 / 187.0}}, 0.0, std::nullopt},
    {"JustBelowTheEmptyMark", {{1, 65534.0 / 187.0}}, 0.0, 65534},
    {"GasTimeOfPointZeroOnly", {{1, 0.5}}, 0.0, 94},
};

class IdleModelTicks : public ::testing::TestWithParam<TModelCase> {};

TEST_P(IdleModelTicks, GasTimeOfThePetrolTime) {
  const TModelCase& c = GetParam();
  EXPECT_EQ(ModelGasTicks(c.PetrolMs, c.Points), c.Ticks);
}

INSTANTIATE_TEST_SUITE_P(Cases, IdleModelTicks, ::testing::ValuesIn(kModelCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(IdleModelPoints, PointsAfterTheFirstEmptyOneAreNotUsed) {
  const std::vector<TModelPointValue> points = {{0, 1}, {2, E}, {4, 5}};
  EXPECT_EQ(UsedModelPoints(points).size(), 1u);
  EXPECT_EQ(UsedModelPoints(kModel).size(), 4u);
}

}  // namespace
}  // namespace trel
