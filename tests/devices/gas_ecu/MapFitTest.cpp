// The fit of the gas map to the petrol map: parabolas through the collected
// points and their mean difference.

#include <gtest/gtest.h>

#include "devices/gas_ecu/MapFit.h"

namespace trel {
namespace {

std::vector<TMapSample> Parabola(double A, double B, double C, double Lo, double Hi) {
  std::vector<TMapSample> points;
  for (double p = Lo; p <= Hi + 1e-9; p += 0.1) points.push_back({p, A + B * p + C * p * p});
  return points;
}

TEST(MapFit, AParabolaThroughItsOwnPointsIsFoundAgain) {
  const TFitCurve curve = FitMapCurve(Parabola(2, 3, 1.5, 0.2, 1.0), 9);
  ASSERT_TRUE(curve.Valid);
  EXPECT_NEAR(curve.A, 2, 1e-6);
  EXPECT_NEAR(curve.B, 3, 1e-6);
  EXPECT_NEAR(curve.C, 1.5, 1e-6);
  EXPECT_NEAR(curve.Lo, 0.2, 1e-9);
  EXPECT_NEAR(curve.Hi, 1.0, 1e-9);
  EXPECT_EQ(curve.Drawn().size(), 28u);  // 0.2 .. 1.0 every 0.03 bar
}

TEST(MapFit, RatioOfTheMapsOverTheirCommonPressures) {
  struct TCase {
    const char* Name;
    std::vector<TMapSample> Petrol, Gas;
    int PetrolRead, GasRead;
    bool Valid;
    double Mean;
  };
  const auto petrol = Parabola(2, 3, 1.5, 0.2, 1.0);
  auto shifted = Parabola(2.5, 3, 1.5, 0.4, 1.4);  // 0.5 ms longer everywhere
  const TCase cases[] = {
      {"the same curve", petrol, petrol, 9, 9, true, 0},
      {"gas half a millisecond longer", petrol, shifted, 9, 9, true, 0.5},
      {"too few gas points read", petrol, petrol, 9, 4, false, 0},
      {"no common pressures", Parabola(2, 3, 0, 0.2, 0.5), Parabola(2, 3, 0, 0.8, 1.2), 9, 9, false,
       0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFitRatio ratio = ComputeFitRatio(c.Petrol, c.PetrolRead, c.Gas, c.GasRead);
    EXPECT_EQ(ratio.Valid, c.Valid);
    if (!c.Valid) continue;
    EXPECT_NEAR(ratio.Mean, c.Mean, 1e-6);
    EXPECT_NEAR(ratio.Percent(), (1 - c.Mean) * 100, 1e-4);
    EXPECT_FALSE(ratio.Difference.empty());
  }
}

TEST(MapFit, PointsAtOnePressureDecideNoParabola) {
  // Without a guard the equations would divide by a zero determinant.
  const std::vector<TMapSample> points(6, TMapSample{0.5, 4});
  const TFitCurve curve = FitMapCurve(points, 6);
  EXPECT_TRUE(curve.Valid);
  EXPECT_EQ(curve.A, 0);
  EXPECT_EQ(curve.C, 0);
  // Points without a pressure or a time are not collected points.
  const TFitCurve none = FitMapCurve({{0, 3}, {0.5, 0}}, 9);
  EXPECT_FALSE(none.Valid);
}

}  // namespace
}  // namespace trel
