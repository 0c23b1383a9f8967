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

TEST(ModelTemplate, ApplyingItMovesTheTopAndFollowsTheTemplate) {
  // The model as read: Tg = 1.2 Tb; the template says 1.3 Tb from 1 to 14 ms.
  const std::vector<TModelPointSample> model = {{0, 0},     {2, 2.4}, {4, 4.8}, {8, 9.6},
                                                {12, 14.4}, {15, 18}, {25, 30}};
  std::vector<TTemplatePoint> templ;
  for (int x = 1; x <= 14; ++x) templ.push_back({double(x), 1.3 * x});
  const std::vector<TModelPointSample> applied = ApplyModelTemplate(model, templ);
  ASSERT_EQ(applied.size(), 7u);
  // Point 5 (15 ms) moved to 13.5 ms on its segment, in whole milliseconds.
  EXPECT_EQ(applied[5].Tb, 14);
  // Points 3 .. 5 on the template; point 6 (no template around it) scaled
  // by the change of point 5: (18.2 - 16) / (18 - 0) + 1.
  const double expected[] = {0, 2.4, 4.8, 10.4, 15.6, 18.2, 30 * (2.2 / 18 + 1)};
  for (std::size_t i = 0; i < applied.size(); ++i)
    EXPECT_NEAR(applied[i].Tg, expected[i], 1e-9) << i;
  // No template: the model as read.
  EXPECT_EQ(ApplyModelTemplate(model, {}).size(), model.size());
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
