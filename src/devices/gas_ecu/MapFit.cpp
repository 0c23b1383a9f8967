/*
 * Fits each map's points with a parabola of injection time over collector pressure, using least
 * squares solved by Cramer's rule on the normal equations. ComputeFitRatio then samples the gas
 * curve minus the petrol curve every kDrawStep over the pressures both maps cover. Drawn uses the
 * same grid for the chart, so the curves and the difference line up.
 */
#include "devices/gas_ecu/MapFit.h"

#include <algorithm>
#include <cmath>

namespace trel {

namespace {

// In bar; the difference keeps every fourth sample, giving 0.12 bar.
constexpr double kDrawStep = 0.03;

double Det3(const double M[3][3]) {
  return M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
         M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
         M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
}

// The points of a range drawn every step: lo + step·k, k = 0 .. Round((hi - lo) / step).
int StepsBetween(double Lo, double Hi) {
  // Hi < Lo gives -1, so the loops run zero times. This covers a curve with no points, where Lo
  // stays 1048575 and Hi stays 0. Example: 0.2 .. 0.5 gives 10, so 11 points.
  return Hi < Lo ? -1 : static_cast<int>(std::lround((Hi - Lo) / kDrawStep));
}

}  // namespace

std::vector<TMapSample> TFitCurve::Drawn() const {
  std::vector<TMapSample> points;
  if (!Valid) return points;
  for (int k = 0, n = StepsBetween(Lo, Hi); k <= n; ++k) {
    const double p = Lo + kDrawStep * k;
    points.push_back({p, At(p)});
  }
  return points;
}

TFitCurve FitMapCurve(const std::vector<TMapSample>& Points, int Read) {
  TFitCurve curve;
  if (Read <= 4) return curve;
  // Sums of the normal equations.
  double s[5] = {}, t[3] = {};
  for (const TMapSample& point : Points) {
    if (point.Tb == 0 || point.Pcol == 0) continue;
    double power = 1;
    // power runs from p⁰ to p⁴: s[i] sums pⁱ and t[i] sums Tb·pⁱ for i < 3.
    for (int i = 0; i < 5; ++i) {
      s[i] += power;
      if (i < 3) t[i] += power * point.Tb;
      power *= point.Pcol;
    }
    curve.Lo = std::min(curve.Lo, point.Pcol);
    curve.Hi = std::max(curve.Hi, point.Pcol);
  }
  // Valid as soon as any point counted, even when the fit below fails and A, B and C stay 0.
  curve.Valid = s[0] > 0;
  const double m[3][3] = {{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}};
  const double d = Det3(m);
  // Points at fewer than three pressures decide no parabola.
  if (std::abs(d) < 1e-12) return curve;
  double coefficients[3];
  // Cramer's rule: column c of the matrix is replaced by t.
  for (int c = 0; c < 3; ++c) {
    double replaced[3][3];
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) replaced[r][k] = k == c ? t[r] : m[r][k];
    coefficients[c] = Det3(replaced) / d;
  }
  curve.A = coefficients[0];
  curve.B = coefficients[1];
  curve.C = coefficients[2];
  return curve;
}

TFitRatio ComputeFitRatio(const std::vector<TMapSample>& Petrol, int PetrolRead,
                          const std::vector<TMapSample>& Gas, int GasRead) {
  TFitRatio ratio;
  ratio.Petrol = FitMapCurve(Petrol, PetrolRead);
  ratio.Gas = FitMapCurve(Gas, GasRead);
  if (!ratio.Petrol.Valid || !ratio.Gas.Valid) return ratio;
  const double lo = std::max(ratio.Petrol.Lo, ratio.Gas.Lo);
  const double hi = std::min(ratio.Petrol.Hi, ratio.Gas.Hi);
  const int n = StepsBetween(lo, hi);
  if (n < 0) return ratio;  // the maps share no pressures
  double sum = 0;
  for (int k = 0; k <= n; ++k) {
    const double p = lo + kDrawStep * k;
    const double d = ratio.Gas.At(p) - ratio.Petrol.At(p);
    sum += d;
    if (k % 4 == 0) ratio.Difference.push_back({p, d});
  }
  // n ≥ 0 here, so n + 1 points are never zero.
  ratio.Mean = sum / (n + 1);
  ratio.Valid = true;
  return ratio;
}

}  // namespace trel
