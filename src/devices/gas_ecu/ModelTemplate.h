#pragma once

// The model template: where the collected maps say the model should lie.
// For each collector-pressure class the gas map visited, the petrol time the
// petrol map shows at that pressure is paired with the gas time the model
// (as read) gives for the gas map's petrol time; the pairs are the template
// points the model page draws and may apply.

#include <cstddef>
#include <vector>

namespace trel {

// One collected map point, as the maps hold it.
struct TMapPointSample {
  double Tb = 0;  // ms
  int PcolClass = 0;
  double Pcol = 0;  // bar, the class centre
};

struct TModelPointSample {
  double Tb = 0;
  double Tg = 0;
};

struct TTemplatePoint {
  double Tb = 0;  // petrol time (x)
  double Tg = 0;  // gas time (y)
};

// PetrolRead / GasRead: how many points of each map were read. Model: the
// points in use, in order. Nothing while fewer than 4 gas points were read.
std::vector<TTemplatePoint> ComputeModelTemplate(const std::vector<TMapPointSample>& Petrol,
                                                 int PetrolRead,
                                                 const std::vector<TMapPointSample>& Gas,
                                                 int GasRead,
                                                 const std::vector<TModelPointSample>& Model);

// Applies a template to the model as read (Original, the points in use):
// the top of the model is brought to the template's largest petrol time,
// each point from the fourth on takes the template's gas time at its petrol
// time where the template has points on both sides of it, and the points
// above the last one changed are scaled along. At most Capacity points.
std::vector<TModelPointSample> ApplyModelTemplate(const std::vector<TModelPointSample>& Original,
                                                  const std::vector<TTemplatePoint>& Template,
                                                  std::size_t Capacity = 15);

// The model's gas time at petrol time Tb, on the first segment whose upper
// point lies above Tb; false beyond the last point (or on a segment whose
// two points share their petrol time).
bool ModelGasTimeAt(const std::vector<TModelPointSample>& Model, double Tb, double& Tg);

}  // namespace trel
