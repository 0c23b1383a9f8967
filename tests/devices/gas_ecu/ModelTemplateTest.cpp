// The model template from the collected maps.

#include <gtest/gtest.h>

#include "devices/gas_ecu/ModelTemplate.h"

namespace trel {
namespace {

TMapPointSample At(double Pcol, double Tb) {
  return {Tb, static_cast<int>(Pcol / 0.05 + 0.5), Pcol};
}

const std::vector<TModelPointSample> kModel = {{0, 0}, {10, 12}, {20, 24}};  // Tg = 1.2 Tb

TEST(ModelTemplate, GasClassesMeetThePetrolMapAtTheirPressure) {
  // The petrol map lies on Tb = 10 p.
  const std::vector<TMapPointSample> petrol = {At(0.30, 3), At(0.35, 3.5), At(0.40, 4),
                                               At(0.45, 4.5), At(0.50, 5)};
  // Four gas classes, one far off the gas map's line (left out).
  const std::vector<TMapPointSample> gas = {At(0.40, 5), At(0.45, 9), At(0.50, 6), At(0.55, 6.5)};
  const std::vector<TTemplatePoint> points = ComputeModelTemplate(petrol, 5, gas, 4, kModel);
  // 0.55 bar has no petrol class above it: no point there.
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[0].Tb, 4.0, 1e-9);
  EXPECT_NEAR(points[0].Tg, 6.0, 1e-9);
  EXPECT_NEAR(points[1].Tb, 5.0, 1e-9);
  EXPECT_NEAR(points[1].Tg, 7.2, 1e-9);
  EXPECT_TRUE(ComputeModelTemplate(petrol, 5, gas, 3, kModel).empty());  // too few gas points
}

TEST(ModelTemplate, TheModelIsReadOnlyWhereItHasASegment) {
  struct TCase {
    std::vector<TModelPointSample> Model;
    double Tb;
    bool Found;
    double Tg;
  };
  const TCase cases[] = {
      {kModel, 5, true, 6},
      {kModel, 25, false, 0},                     // beyond the last point
      {{{0, 0}, {0, 3}, {10, 12}}, 0, true, 3},   // the first segment above it
      {{{5, 1}, {5, 2}, {10, 12}}, 3, false, 0},  // a segment of no width: no division
  };
  for (const TCase& c : cases) {
    double tg = 0;
    EXPECT_EQ(ModelGasTimeAt(c.Model, c.Tb, tg), c.Found) << c.Tb;
    if (c.Found) {
      EXPECT_NEAR(tg, c.Tg, 1e-9);
    }
  }
}

}  // namespace
}  // namespace trel
