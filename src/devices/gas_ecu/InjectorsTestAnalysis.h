#pragma once

// Judging the gas injectors efficiency test. The ECU reports, per
// cylinder, how many cycles its injector needed (350: no result, the
// injector gave nothing measurable). The injector nearest the mean is the
// reference; each injector's correction is its difference from the
// reference in percent, classed 1 (within 8 %), 2 (within 16 %) or 3, and
// the verdict is the worst class, or 4 when no injector gave a result.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/Translator.h"

namespace trel {

inline constexpr int kInjectorsTestNoResult = 350;
inline constexpr int kInjectorsTestMaxCylinders = 8;

struct TInjectorsTestCylinder {
  double Cycles = 0;
  // Selected for the test. A cylinder left out has no result to compare:
  // counting its zero would pull the mean down and condemn the others.
  bool Tested = true;
};

struct TInjectorsTestAnalysis {
  double Mean = 0;
  int Reference = 0;  // cylinder (1-based), 0 when none was tested
  double ReferenceCycles = 0;
  std::vector<double> Corrections;  // percent, -100..100, per cylinder
  std::vector<int> Classes;         // 1..3, 0 for a cylinder not tested
  int Verdict = 0;                  // 1..4, 0 when nothing could be judged
  // The corrections shown: rounded, halves to even; none with verdict 4
  // (the edits keep what they showed).
  std::vector<std::optional<int>> Shown;
};

TInjectorsTestAnalysis AnalyseInjectorsTest(std::span<const TInjectorsTestCylinder> Cylinders);

// The chart's bar of a cylinder: 1000 / cycles within 0 < cycles < 350,
// else 0.
double InjectorsTestBar(double Cycles);

// "Gas injectors in norm" .. "Check if gas valve is working properly",
// translated; empty for a verdict without a text.
std::string InjectorsTestVerdictText(int Verdict);
// Verdicts 3 and 4 are shown in red.
bool InjectorsTestVerdictIsAlarm(int Verdict);

}  // namespace trel
