#include "devices/gas_ecu/ModelTemplate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "model/Formatting.h"

namespace trel {

namespace {

constexpr int kClasses = 80;
constexpr double kPressureWindow = 0.15;

struct TLine {
  double Slope = 0, Intercept = 0;
  double At(double X) const { return Intercept + Slope * X; }
};

// Least squares of y over x; a flat zero line when the x do not spread.
template <class F>
TLine FitLine(std::size_t Count, F&& Point) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < Count; ++i) {
    double x = 0, y = 0;
    if (!Point(i, x, y)) continue;
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double denominator = n * sxx - sx * sx;
  if (denominator <= 0) return {};
  const double slope = (n * sxy - sx * sy) / denominator;
  return {slope, (sy - slope * sx) / n};
}

// Average Tb per pressure class of the first Read points.
struct TClassTemplate {
  double Sum = 0;
  int Count = 0;
  double Pcol = 0;
  double Average() const { return Count ? Sum / Count : 0; }
};

std::array<TClassTemplate, kClasses> Templates(const std::vector<TMapPointSample>& Points,
                                               int Read) {
  std::array<TClassTemplate, kClasses> classes{};
  for (int i = 0; i < Read && i < static_cast<int>(Points.size()); ++i) {
    const TMapPointSample& point = Points[i];
    if (point.PcolClass < 0 || point.PcolClass >= kClasses) continue;
    TClassTemplate& c = classes[point.PcolClass];
    c.Sum += point.Tb;
    ++c.Count;
    c.Pcol = point.Pcol;
  }
  return classes;
}

// The class farthest from the line (squared), among classes First .. Last - 1.
int Farthest(const std::array<TClassTemplate, kClasses>& Classes, const TLine& Line, int Last) {
  int farthest = -1;
  double largest = -1;
  for (int c = 0; c < Last && c < kClasses; ++c) {
    if (!Classes[c].Count) continue;
    const double d = Classes[c].Average() - Line.At(Classes[c].Pcol);
    if (d * d > largest) {
      largest = d * d;
      farthest = c;
    }
  }
  return farthest;
}

TLine MapLine(const std::vector<TMapPointSample>& Points, int Read) {
  const std::size_t count = std::min<std::size_t>(Points.size(), Read < 0 ? 0 : Read);
  return FitLine(count, [&Points](std::size_t i, double& x, double& y) {
    x = Points[i].Pcol;
    y = Points[i].Tb;
    return true;
  });
}

}  // namespace

bool ModelGasTimeAt(const std::vector<TModelPointSample>& Model, double Tb, double& Tg) {
  for (std::size_t q = 0; q + 1 < Model.size(); ++q) {
    const TModelPointSample& lower = Model[q];
    const TModelPointSample& upper = Model[q + 1];
    if (upper.Tb <= Tb) continue;
    // Two points at one petrol time make no segment to interpolate on.
    if (upper.Tb == lower.Tb) return false;
    Tg = lower.Tg + (Tb - lower.Tb) * (upper.Tg - lower.Tg) / (upper.Tb - lower.Tb);
    return true;
  }
  return false;
}

std::vector<TTemplatePoint> ComputeModelTemplate(const std::vector<TMapPointSample>& Petrol,
                                                 int PetrolRead,
                                                 const std::vector<TMapPointSample>& Gas,
                                                 int GasRead,
                                                 const std::vector<TModelPointSample>& Model) {
  std::vector<TTemplatePoint> points;
  if (GasRead < 4) return points;
  const auto petrol = Templates(Petrol, PetrolRead);
  const auto gas = Templates(Gas, GasRead);
  // The class of each map farthest from its map's line is left out.
  const int asidePetrol = Farthest(petrol, MapLine(Petrol, PetrolRead), PetrolRead);
  const int asideGas = Farthest(gas, MapLine(Gas, GasRead), kClasses);
  for (int c = 0; c < kClasses; ++c) {
    if (c == asideGas || !gas[c].Count) continue;
    const double p = gas[c].Pcol;
    bool below = false, notBelow = false;
    const TLine line = FitLine(kClasses, [&](std::size_t k, double& x, double& y) {
      const TClassTemplate& t = petrol[k];
      if (static_cast<int>(k) == asidePetrol || !t.Count) return false;
      if (t.Pcol < p - kPressureWindow || t.Pcol > p + kPressureWindow) return false;
      (t.Pcol < p ? below : notBelow) = true;
      x = t.Pcol;
      y = t.Average();
      return true;
    });
    if (!below || !notBelow) continue;
    double tg = 0;
    // A gas time beyond the model's last point has no model time: left out.
    if (!ModelGasTimeAt(Model, gas[c].Average(), tg)) continue;
    points.push_back({line.At(p), tg});
  }
  return points;
}

namespace {

// b. The model's top moves to just below the template's largest petrol time.
void FitTop(std::vector<TModelPointSample>& Model, double Largest, std::size_t Capacity) {
  if (Model.size() < 3 || Largest <= Model[2].Tb) return;
  for (std::size_t q = 0; q < Model.size(); ++q) {
    if (Model[q].Tb > Largest - 1.5 && Model[q].Tb < Largest) return;  // already close
    if (Model[q].Tb <= Largest) continue;
    if (q == 0) return;
    const TModelPointSample& lower = Model[q - 1];
    const TModelPointSample& upper = Model[q];
    const double tb = Largest - 0.5;
    const double width = upper.Tb - lower.Tb;
    const double tg =
        width > 0 ? lower.Tg + (tb - lower.Tb) * (upper.Tg - lower.Tg) / width : lower.Tg;
    const TModelPointSample moved{RoundHalfEven(tb), RoundHalfEven(tg)};
    if (q + 1 == Model.size()) {
      // The last point stays the model's end; the new one goes before it.
      if (Model.size() < Capacity) Model.insert(Model.begin() + static_cast<long>(q), moved);
    } else {
      Model[q] = moved;
    }
    return;
  }
}

// c. The template's gas time at Tb, from the template points around it,
// the window widened a millisecond a side at a time.
bool TemplateGasTimeAt(const std::vector<TTemplatePoint>& Template, double Tb, double& Tg) {
  for (int widen = 0; widen < 10; ++widen) {
    const double lo = 0.8 * Tb - widen, hi = 1.2 * Tb + widen;
    bool below = false, notBelow = false;
    const TLine line = FitLine(Template.size(), [&](std::size_t i, double& x, double& y) {
      x = Template[i].Tb;
      y = Template[i].Tg;
      if (x <= lo || x >= hi) return false;
      (x < Tb ? below : notBelow) = true;
      return true;
    });
    if (below && notBelow) {
      Tg = line.At(Tb);
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<TModelPointSample> ApplyModelTemplate(const std::vector<TModelPointSample>& Original,
                                                  const std::vector<TTemplatePoint>& Template,
                                                  std::size_t Capacity) {
  std::vector<TModelPointSample> model = Original;  // a. the model as read
  if (Template.empty()) return model;
  double largest = Template.front().Tb;
  for (const TTemplatePoint& p : Template) largest = std::max(largest, p.Tb);
  FitTop(model, largest, Capacity);
  const std::vector<TModelPointSample> before = model;
  int last = -1;
  for (std::size_t q = 3; q < model.size(); ++q) {
    double tg = 0;
    if (!TemplateGasTimeAt(Template, model[q].Tb, tg)) continue;
    model[q].Tg = tg;
    last = static_cast<int>(q);
  }
  // d. The points above the last one changed follow its change in
  // proportion; a model flat up to that point gives no proportion.
  if (last < 0 || static_cast<std::size_t>(last) >= Original.size()) return model;
  const double span = Original[last].Tg - model[0].Tg;
  if (span == 0) return model;
  const double factor = (model[last].Tg - before[last].Tg) / span + 1;
  for (std::size_t q = last + 1; q < model.size(); ++q) model[q].Tg *= factor;
  return model;
}

}  // namespace trel
