#pragma once

// How well the gas map fits the petrol map: a parabola of the injection
// time over the collector pressure through each map's points, and the mean
// difference between the two curves where both have points. The map page
// draws the curves and shows the ratio.

#include <vector>

namespace trel {

// One collected map point: collector pressure (bar) and injection time (ms).
struct TMapSample {
  double Pcol = 0;
  double Tb = 0;
};

// Tb = A + B·p + C·p², over the pressures Lo .. Hi of its points.
struct TFitCurve {
  double A = 0, B = 0, C = 0;
  double Lo = 1048575, Hi = 0;
  bool Valid = false;  // more than four points were read
  double At(double P) const { return A + B * P + C * P * P; }
  // The curve drawn every 0.03 bar from Lo to Hi.
  std::vector<TMapSample> Drawn() const;
};

// Least squares through the points with both values non-zero; the
// coefficients stay 0 when the points do not decide a parabola (all at one
// or two pressures). Read is how many points the map holds so far.
TFitCurve FitMapCurve(const std::vector<TMapSample>& Points, int Read);

struct TFitRatio {
  TFitCurve Petrol, Gas;
  // Gas curve minus petrol curve, every 0.12 bar of the common range.
  std::vector<TMapSample> Difference;
  double Mean = 0;
  bool Valid = false;  // both curves, and a common range
  // What the map page shows beside the mean: (1 - |mean|) x 100.
  double Percent() const { return (1 - (Mean < 0 ? -Mean : Mean)) * 100; }
};

TFitRatio ComputeFitRatio(const std::vector<TMapSample>& Petrol, int PetrolRead,
                          const std::vector<TMapSample>& Gas, int GasRead);

}  // namespace trel
