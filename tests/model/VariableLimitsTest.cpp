// Limits of a variable's value (what it carries, what it is given) and the
// writes they refuse or clamp; values an encoder corrects are read back from
// the bytes and told as corrected.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model/ConversionMark.h"
#include "model/ModelTestSupport.h"
#include "model/Variable.h"
#include "model/VariableDescriptor.h"
#include "model/VariableList.h"

namespace trel {
namespace {

using test::Own;
using test::TEventLog;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Copies the variable's bytes into a TRawData so they can be compared with expected byte lists.
TRawData Bytes(const TVariable& V) { return {V.RawData().begin(), V.RawData().end()}; }

// Every converted test variable is a two-byte double parameter named "P" with two decimals, so the
// expected texts below read like "2.00".
std::unique_ptr<TDoubleVariable> Converted(TConversionMark Mark, double Default) {
  auto v = Own(TDoubleVariable::CreateParam(nullptr, "P", Default, "ms", 2));
  v->SetDisplayFormat("%.2f");
  InstallConversion(*v, Mark);
  return v;
}

// Without SetLimits, the limits are what the class or the installed conversion can carry. Inside
// must pass WithinLimits, and Outside must fail it.
TEST(VariableLimitsTest, WithoutGivenLimitsAVariableIsLimitedToWhatItCarries) {
  const struct {
    const char* Name;
    std::function<std::unique_ptr<TVariable>()> Make;
    double Min, Max;
    double Inside, Outside;
  } cases[] = {
      {"byte", [] { return Own<TVariable>(TByteVariable::Create(nullptr, "B", "")); }, 0, 255, 255,
       256},
      {"small int", [] { return Own<TVariable>(TSmallIntVariable::Create(nullptr, "S", "")); },
       -32768, 32767, -32768, -32769},
      {"flag byte", [] { return Own<TVariable>(TBoolVariable::Create(nullptr, "F", "", 1)); }, 0,
       255, 0, -1},
      {"flag word", [] { return Own<TVariable>(TBoolVariable::Create(nullptr, "W", "", 2)); }, 0,
       65535, 65535, 65536},
      {"double without conversion",
       [] { return Own<TVariable>(TDoubleVariable::Create(nullptr, "D", "", 8)); }, -kInf, kInf,
       1e300, std::numeric_limits<double>::quiet_NaN()},
      {"small int carrying a signed byte",
       [] {
         auto v = Own<TVariable>(TSmallIntVariable::CreateParam(nullptr, "SB", 0, "%"));
         InstallConversion(*v, TConversionMark::SB);
         return v;
       },
       -128, 127, -128, 128},
      {"TR ticks (disabled besides)", [] { return Converted(TConversionMark::TR, 3.0); }, 0, 350.45,
       65535, 350.46},
      {"MULT percentages", [] { return Converted(TConversionMark::MULT, 0.0); }, -100, 6300, 6300,
       6301},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TVariable> v = c.Make();
    EXPECT_DOUBLE_EQ(v->Minimum(), c.Min);
    EXPECT_DOUBLE_EQ(v->Maximum(), c.Max);
    EXPECT_TRUE(v->WithinLimits(c.Inside));
    EXPECT_FALSE(v->WithinLimits(c.Outside));
  }
}

// A byte parameter and a C-marked pressure, both with given limits; each
// write starts from the default.
TEST(VariableLimitsTest, AWriteBeyondGivenLimitsIsRefusedOrClampedToTheNearest) {
  // Each case calls the maker anew, so every write starts from the default, 15 for the byte or 1.0
  // bar for the pressure.
  const auto byteParam = [](bool Clamp) {
    auto v = Own<TVariable>(TByteVariable::CreateParam(nullptr, "Level", 15, ""));
    v->SetLimits(10, 20);
    v->SetClampsToLimits(Clamp);
    return v;
  };
  const auto pressure = [](bool Clamp) {
    auto v = Own<TVariable>(TDoubleVariable::CreateParam(nullptr, "Level", 1.0, "bar", 2));
    InstallConversion(*v, TConversionMark::C);
    v->SetLimits(0.5, 10);
    v->SetClampsToLimits(Clamp);
    return v;
  };
  const struct {
    const char* Name;
    std::function<std::unique_ptr<TVariable>(bool)> Make;
    bool Clamp;
    double Write;
    double Value;       // after the write
    TRawData Raw;       // after the write
    const char* Event;  // what a listener hears; empty: nothing
    const char* Error;  // empty: none
  } cases[] = {
      {"byte inside", byteParam, false, 20, 20, {20}, "Level:value", ""},
      {"byte above",
       byteParam,
       false,
       21,
       15,
       {15},
       "",
       "Value (21) is outside the limits 10 to 20 of variable \"Level\""},
      {"byte below, as a fraction",
       byteParam,
       false,
       9.4,
       15,
       {15},
       "",
       "Value (9) is outside the limits 10 to 20 of variable \"Level\""},
      {"byte beyond its range",
       byteParam,
       false,
       300,
       15,
       {15},
       "",
       "Value (300) is outside the limits 10 to 20 of variable \"Level\""},
      {"byte above, clamped", byteParam, true, 25, 20, {20}, "Level:corrected", ""},
      {"byte below, clamped", byteParam, true, -7, 10, {10}, "Level:corrected", ""},
      {"byte beyond its range, clamped", byteParam, true, 1000, 20, {20}, "Level:corrected", ""},
      {"pressure above",
       pressure,
       false,
       10.01,
       1.0,
       {0x00, 0x64},
       "",
       "Value (10.01) is outside the limits 0.5 to 10 of variable \"Level\""},
      {"pressure above, clamped", pressure, true, 12, 10, {0x03, 0xE8}, "Level:corrected", ""},
      {"pressure below, clamped", pressure, true, 0.1, 0.5, {0x00, 0x32}, "Level:corrected", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TVariable> v = c.Make(c.Clamp);
    TEventLog log;
    log.Watch(*v);
    std::string error;
    try {
      v->SetDoubleValue(c.Write);
    } catch (const EVariableError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.Error);
    EXPECT_DOUBLE_EQ(v->DoubleValue(), c.Value);
    EXPECT_EQ(Bytes(*v), c.Raw);
    // An empty Event means the listener must hear nothing, as in every refused write.
    EXPECT_EQ(log.Take(),
              *c.Event ? std::vector<std::string>{c.Event} : std::vector<std::string>{});
  }
}

TEST(VariableLimitsTest, AClampedWriteOfTheValueAlreadyHeldIsStillTold) {
  auto v = Own(TByteVariable::CreateParam(nullptr, "Level", 20, ""));
  v->SetLimits(10, 20);
  v->SetClampsToLimits(true);
  TEventLog log;
  log.Watch(*v);
  // The clamped result equals the value already held, yet a corrected notification is still sent
  // so the editor showing 25 refreshes.
  v->SetIntValue(25);  // a spin box showing 25 must go back to 20
  EXPECT_EQ(v->IntValue(), 20);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Level:corrected"});
  v->SetIntValue(20);
  // Writing the held value directly changes nothing and sends no notification.
  EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

TEST(VariableLimitsTest, ClampingToLimitsBetweenWholeNumbersStaysInside) {
  auto v = Own(TWordVariable::CreateParam(nullptr, "W", 100, ""));
  v->SetLimits(10.5, 200.5);
  v->SetClampsToLimits(true);
  // The limits 10.5 and 200.5 lie between whole numbers. Clamping goes to the nearest whole number
  // inside them: 11 and 200, not 10 or 201.
  v->SetIntValue(3);
  EXPECT_EQ(v->IntValue(), 11);
  v->SetIntValue(5000);
  EXPECT_EQ(v->IntValue(), 200);
  // Inverted limits throw, and the previous limits stay in force.
  EXPECT_THROW(v->SetLimits(30, 20), EVariableError);
  EXPECT_DOUBLE_EQ(v->Minimum(), 10.5) << "refused limits leave the old ones";
}

TEST(VariableLimitsTest, DecodedDeviceValuesAreNotHeldToTheLimits) {
  auto v = Own(TByteVariable::CreateParam(nullptr, "Level", 15, ""));
  v->SetLimits(10, 20);
  v->SetClampsToLimits(true);
  const TRawData raw{200};
  // Bytes that arrive as vcRawData are decoded without clamping, so the value 200 stays outside 10
  // to 20.
  v->SetRawData(raw, vcRawData, true);
  EXPECT_EQ(v->IntValue(), 200) << "the device's value is shown as it is";
  EXPECT_FALSE(v->WithinLimits(v->DoubleValue())) << "and can be reported as beyond them";
}

TEST(VariableLimitsTest, AMirrorTakesItsLimitsWithItsConversion) {
  TVariableList device;
  TVariableList mirror;
  TDoubleVariable& source = *TDoubleVariable::CreateParam(&device, "P", 3.0, "ms", 2);
  InstallConversion(source, TConversionMark::TR);
  source.SetLimits(1, 20);
  source.SetClampsToLimits(true);
  TDoubleVariable& shown = *TDoubleVariable::CreateParam(&mirror, "P", 3.0, "ms", 2);
  // SyncEvents carries the source's conversion together with its limits, its clamping and its
  // acceptance of the disabled value onto the mirror.
  mirror.SyncEvents(device);
  EXPECT_DOUBLE_EQ(shown.Minimum(), 1);
  EXPECT_DOUBLE_EQ(shown.Maximum(), 20);
  EXPECT_TRUE(shown.WithinLimits(65535)) << "the disabled value comes along";
  shown.SetDoubleValue(25);
  EXPECT_DOUBLE_EQ(shown.DoubleValue(), 20) << "and the clamping";
}

// A write whose bytes carry another value than the one asked for: the value
// and its text follow the bytes, and listeners hear vcCorrected.
TEST(CorrectedValueTest, TheVariableReadsBackWhatItsBytesCarry) {
  // The rows are static constexpr, so the lambdas below can use them without capturing.
  static constexpr TVariableDescriptor kClampedRow =
      Param(snAppBasic, TVariableClass::Byte, 15).Limits(10, 20).Clamped().Named("Clamped");
  static constexpr TVariableDescriptor kClampedTimeRow =
      Param(snAppBasic, TVariableClass::Double, 3.0, TConversionMark::TR, "ms")
          .Shown("%.2f")
          .Clamped()
          .Named("P");
  const auto clamped = [] {
    return std::unique_ptr<TVariable>(CreateDescribedVariable(nullptr, kClampedRow));
  };
  const auto clampedTime = [] {
    return std::unique_ptr<TVariable>(CreateDescribedVariable(nullptr, kClampedTimeRow));
  };
  const struct {
    const char* Name;
    std::function<std::unique_ptr<TVariable>()> Make;
    double Write;
    double Value;
    TRawData Raw;
    const char* Text;
    const char* Event;
  } cases[] = {
      {"TR kept",
       [] { return Converted(TConversionMark::TR, 3.0); },
       2.0,
       2.0,
       {0x01, 0x76},
       "2.00",
       "P:value"},
      {"TR beyond its ticks saturates to disabled",
       [] { return Converted(TConversionMark::TR, 3.0); },
       400,
       65535,
       {0xFF, 0xFF},
       "65535.00",
       "P:corrected"},
      {"TR rounded to a tick",
       [] { return Converted(TConversionMark::TR, 3.0); },
       2.001,
       2.0,
       {0x01, 0x76},
       "2.00",
       "P:corrected"},
      {"MULT saturates at its top",
       [] { return Converted(TConversionMark::MULT, 0.0); },
       7000,
       6300,
       {0xFF, 0xFF},
       "6300.00",
       "P:corrected"},
      {"MULT rounded to a whole percent",
       [] { return Converted(TConversionMark::MULT, 0.0); },
       12.4,
       12,
       {0x04, 0x7F},
       "12.00",
       "P:corrected"},
      {"clamped byte above", clamped, 25, 20, {20}, "20", "Clamped:corrected"},
      {"clamped byte below", clamped, 3, 10, {10}, "10", "Clamped:corrected"},
      {"clamped byte inside", clamped, 12, 12, {12}, "12", "Clamped:value"},
      {"clamped TR stops at its last tick, not at disabled",
       clampedTime,
       400,
       350.45,
       {0xFF, 0xFE},
       "350.45",
       "P:corrected"},
      {"clamped TR still takes disabled itself",
       clampedTime,
       65535,
       65535,
       {0xFF, 0xFF},
       "65535.00",
       "P:value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::unique_ptr<TVariable> v = c.Make();
    TEventLog log;
    log.Watch(*v);
    v->SetDoubleValue(c.Write);
    EXPECT_DOUBLE_EQ(v->DoubleValue(), c.Value);
    EXPECT_EQ(Bytes(*v), c.Raw);
    EXPECT_EQ(v->Formatted(), c.Text);
    // Every write in the table sends exactly one notification, either value or corrected.
    EXPECT_EQ(log.Take(), std::vector<std::string>{c.Event});
  }
}

TEST(CorrectedValueTest, TheOwnersCorrectionEventStillHearsOfIt) {
  auto v = Own(TDoubleVariable::CreateParam(nullptr, "P", 3.0, "ms", 2));
  std::vector<TConversionOutcome> heard;
  // A correction callback passed to InstallConversion hears how each write was altered, alongside
  // the variable's own change notifications.
  InstallConversion(*v, TConversionMark::TR, TOutOfRange::Saturate,
                    [&](TVariable&, TConversionOutcome Outcome) { heard.push_back(Outcome); });
  v->SetDoubleValue(400);
  v->SetDoubleValue(2.001);
  // 400 saturates and 2.001 rounds, in the order written. The value ends at the rounded 2.0.
  EXPECT_EQ(heard, (std::vector{TConversionOutcome::Saturated, TConversionOutcome::Rounded}));
  EXPECT_DOUBLE_EQ(v->DoubleValue(), 2.0);
}

}  // namespace
}  // namespace trel
