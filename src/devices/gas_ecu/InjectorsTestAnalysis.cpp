/*
 * Turns per-cylinder injector-test cycle counts into corrections, classes and an overall verdict.
 * AnalyseInjectorsTest averages the tested cylinders and takes the tested cylinder nearest that
 * mean as the reference. It expresses each tested cylinder as a clamped percentage off the
 * reference. The worst class becomes the verdict, or 4 when every tested cylinder has no result.
 * The verdict then selects the text and the alarm state below.
 */
#include "devices/gas_ecu/InjectorsTestAnalysis.h"

#include <algorithm>
#include <cmath>

#include "devices/TextFormat.h"

namespace trel {

namespace {

constexpr double kClassOneLimit = 8;
constexpr double kClassTwoLimit = 16;

int ClassOf(double Correction) {
  const double size = std::fabs(Correction);
  // Below 8 % is class 1, below 16 % is class 2, anything else class 3; a correction of -10 is
  // class 2.
  return size < kClassOneLimit ? 1 : size < kClassTwoLimit ? 2 : 3;
}

}  // namespace

TInjectorsTestAnalysis AnalyseInjectorsTest(std::span<const TInjectorsTestCylinder> Cylinders) {
  TInjectorsTestAnalysis result;
  const std::size_t count = Cylinders.size();
  // Untested cylinders keep correction 0, class 0 and no shown value.
  result.Corrections.assign(count, 0);
  result.Classes.assign(count, 0);
  result.Shown.assign(count, std::nullopt);
  double sum = 0;
  int tested = 0;
  bool allWithoutResult = true;
  for (const TInjectorsTestCylinder& cylinder : Cylinders) {
    if (!cylinder.Tested) continue;
    sum += cylinder.Cycles;
    ++tested;
    allWithoutResult = allWithoutResult && cylinder.Cycles == kInjectorsTestNoResult;
  }
  // When nothing was tested, the result keeps its initial values.
  if (tested == 0) return result;
  result.Mean = sum / tested;

  // The nearest to the mean; on equal distances the lower cylinder.
  double nearest = 0;
  for (std::size_t c = 0; c < count; ++c) {
    if (!Cylinders[c].Tested) continue;
    const double distance = std::fabs(Cylinders[c].Cycles - result.Mean);
    // Reference 0 means no cylinder has been picked yet, since picked cylinders are stored
    // 1-based.
    if (result.Reference == 0 || distance < nearest) {
      nearest = distance;
      result.Reference = static_cast<int>(c) + 1;
      result.ReferenceCycles = Cylinders[c].Cycles;
    }
  }

  for (std::size_t c = 0; c < count; ++c) {
    if (!Cylinders[c].Tested) continue;
    double correction = 0;
    // A reference of 50 cycles and a cylinder at 56 give (56 - 50) / 50 x 100 = 12 %, which is
    // class 2. A zero reference leaves every correction at 0.
    if (result.ReferenceCycles != 0)
      correction =
          std::clamp((Cylinders[c].Cycles - result.ReferenceCycles) / result.ReferenceCycles * 100,
                     -100.0, 100.0);
    result.Corrections[c] = correction;
    result.Classes[c] = ClassOf(correction);
    result.Verdict = std::max(result.Verdict, result.Classes[c]);
  }
  // Checked after the loop, so Corrections and Classes are filled, but Shown stays empty for
  // verdict 4.
  if (allWithoutResult) {
    result.Verdict = 4;
    return result;
  }
  for (std::size_t c = 0; c < count; ++c)
    if (Cylinders[c].Tested)
      result.Shown[c] = static_cast<int>(RoundHalfEven(result.Corrections[c]));
  return result;
}

double InjectorsTestBar(double Cycles) {
  // 50 cycles give 20. Zero, negative and no-result counts give 0.
  return Cycles > 0 && Cycles < kInjectorsTestNoResult ? 1000 / Cycles : 0;
}

std::string InjectorsTestVerdictText(int Verdict) {
  switch (Verdict) {
    case 1:
      return TranslateText(TrNoop("Gas injectors in norm"));
    case 2:
      return TranslateText(TrNoop("Gas injectors require corrections"));
    case 3:
      return TranslateText(TrNoop("Gas injectors needs to be replaced"));
    case 4:
      return TranslateText(TrNoop("Check if gas valve is working properly"));
    default:
      return {};
  }
}

bool InjectorsTestVerdictIsAlarm(int Verdict) { return Verdict == 3 || Verdict == 4; }

}  // namespace trel
