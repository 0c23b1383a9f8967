// Variables built from descriptor rows: what each column does to the built
// variable, typed access checked against the row, and the table check that
// finds the rows a build would refuse or that lose their default.

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/VariableDescriptor.h"
#include "model/VariableList.h"

namespace trel {
namespace {

using C = TVariableClass;
using M = TConversionMark;

// The handler is a function-local static, so each call returns the same object. Later tests
// compare it by identity, and the counter is never read.
const TVariableEvent& CountingAfterChange() {
  static int count = 0;
  static const TVariableEvent handler([](TVariable&) { ++count; });
  return handler;
}

// Maps the integer value 1 to "LPG", 2 to "CNG" and anything else to "?". It is static so that
// every built variable can share one handler object.
const TValueToStringConversion& FuelText() {
  static const TValueToStringConversion handler([](TVariable& V, std::string& Text) {
    Text = V.IntValue() == 1 ? "LPG" : V.IntValue() == 2 ? "CNG" : "?";
  });
  return handler;
}

// clang-format off
// One row of every class, as a device table writes them.
constexpr TVariableDescriptor kRows[] = {
    Param(snAppBasic, C::Byte, 1).WithText(&FuelText).Named("FuelType"),
    Reading(snAppReadings, C::Word, M::None, "rpm").Named("Rpm"),
    Reading(snAppReadings, C::SmallInt, M::None, "%").Named("Corr"),
    Param(snAppStrategies, C::SmallInt, -5, M::SB, "%").Named("SystemCorr"),
    Reading(snAppChanges, C::Int).Shown("%.5d").Named("Serial"),
    Param(snAppBasic, C::Double, 3.3, M::T, "ms").Shown("%.2f").Limits(0, 50).Named("FullOpenTime"),
    Param(snAppBasic, C::Double, 1.0, M::C, "bar").Since('D').Named("WorkingPressure"),
    Param(snAppStrategies, C::Double, -3, M::S, "%", 1).Named("AccelCorrect"),
    Reading(snAppReadings, C::Single, M::None, "V").Named("Derived"),
    Reading(snAppReadings, C::Bool, M::None, {}, 2).Named("StateFlags"),
    Param(snAppPanel, C::BoolByte, 85).WithAfterChange(&CountingAfterChange).Named("PanelBits"),
    TextParam(snAppInfo, "none", 6).Named("Tag"),
    Param(snSoftMarkers, C::Byte, 0).NotSaved().Named("SoftwareMarkers"),
};
// clang-format on

class DescribedVariablesTest : public ::testing::Test {
 protected:
  // List is declared before Vars, so the language constructs it first. Vars builds one variable
  // per row of kRows into it.
  TVariableList List;
  TDescribedVariables Vars{List, kRows};
};

// Walks all thirteen rows and checks that each column (class, section, unit, width, kind, display,
// release, persistence) shows up on the built variable.
TEST_F(DescribedVariablesTest, EveryColumnReachesTheVariable) {
  ASSERT_EQ(Vars.Count(), std::size(kRows));
  // VariableCount returns an int, hence the cast of the row count.
  ASSERT_EQ(List.VariableCount(), static_cast<int>(std::size(kRows)));
  const struct {
    std::size_t Index;
    const char* Class;
    const char* Section;
    const char* Unit;
    std::size_t Length;
    TVariableType Kind;
    const char* Formatted;
    const char* Release;
    bool Persistable;
  } cases[] = {
      {0, "TByteVariable", "AppBasic", "", 1, vtypeIntParam, "LPG", "A", true},
      {1, "TWordVariable", "AppReadings", "rpm", 2, vtypeReadOnly, "0", "A", false},
      {2, "TSmallIntVariable", "AppReadings", "%", 2, vtypeReadOnly, "0", "A", false},
      {3, "TSmallIntVariable", "AppStrategies", "%", 2, vtypeIntParam, "-5", "A", true},
      {4, "TIntVariable", "AppChanges", "", 4, vtypeReadOnly, "00000", "A", false},
      {5, "TDoubleVariable", "AppBasic", "ms", 2, vtypeDoubleParam, "3.30", "A", true},
      {6, "TDoubleVariable", "AppBasic", "bar", 2, vtypeDoubleParam, "1.00", "D", true},
      {7, "TDoubleVariable", "AppStrategies", "%", 1, vtypeDoubleParam, "-3.00", "A", true},
      {8, "TSingleVariable", "AppReadings", "V", 4, vtypeReadOnly, "0.00", "A", false},
      {9, "TBoolVariable", "AppReadings", "", 2, vtypeReadOnly, "0", "A", false},
      {10, "TBoolByteVariable", "AppPanel", "", 1, vtypeIntParam, "1", "A", true},
      {11, "TStringVariable", "AppInfo", "", 6, vtypeStringParam, "none", "A", true},
      {12, "TByteVariable", "SoftMarkers", "", 1, vtypeIntParam, "0", "A", false},
  };
  // In the table, row 0 formats as "LPG" because its default 1 goes through FuelText. Row 4 gives
  // "00000" from "%.5d". Row 7 takes width 1 from its last argument. Row 6 has release "D" from
  // Since('D'), while the others default to "A". Row 12 is not persistable because of NotSaved.
  for (const auto& c : cases) {
    const TVariable& v = Vars[c.Index];
    SCOPED_TRACE(v.Name());
    EXPECT_EQ(v.Name(), kRows[c.Index].Name);
    EXPECT_EQ(v.ClassName(), std::string(c.Class));
    EXPECT_EQ(v.Section(), c.Section);
    EXPECT_EQ(v.VarUnit(), c.Unit);
    EXPECT_EQ(v.DataLength(), c.Length);
    EXPECT_EQ(v.VariableType(), c.Kind);
    EXPECT_EQ(v.Formatted(), c.Formatted);
    EXPECT_EQ(v.MinimumVersion(), c.Release);
    EXPECT_EQ(v.Persistable(), c.Persistable);
    // The variable reached through Vars and the one at the same index in List must be the same
    // object, which holds only if rows are built in order.
    EXPECT_EQ(List.Variables(static_cast<int>(c.Index)), &v) << "built in row order";
  }
}

TEST_F(DescribedVariablesTest, ConversionsAndRulesAreInstalled) {
  // The conversion encodes the default: 3.3 ms is 617 ticks, 1.0 bar 100
  // hundredths, -3 % the signed byte 0xFD.
  EXPECT_EQ(TRawData(Vars[5].RawData().begin(), Vars[5].RawData().end()), (TRawData{0x02, 0x69}));
  EXPECT_EQ(TRawData(Vars[6].RawData().begin(), Vars[6].RawData().end()), (TRawData{0x00, 0x64}));
  EXPECT_EQ(Vars[7].RawData()[0], 0xFD);
  // Raw value 2 is written with the second argument set to true. The text then comes from
  // FuelText, giving "CNG".
  const std::uint8_t cng[] = {2};
  Vars[0].SetRawData(cng, true);
  EXPECT_EQ(Vars[0].Formatted(), "CNG");
  EXPECT_EQ(Vars[0].OnValueToString(), FuelText())
      << "every built variable shares the rule's handler";
  // The after-change handler of the row is held as a rule for the device-state side, not as the
  // variable's own handler. A row without one has an empty rule.
  EXPECT_EQ(Vars[10].AfterChangeRule(TAfterChangeSide::DevState), CountingAfterChange());
  EXPECT_FALSE(Vars[10].OnAfterChange());  // the variable's own handler stays free
  EXPECT_FALSE(Vars[1].AfterChangeRule(TAfterChangeSide::DevState));
}

TEST_F(DescribedVariablesTest, TypedAccessIsCheckedAgainstTheRow) {
  // As<T> returns the same object as Vars[i] when the row's class fits T.
  EXPECT_EQ(&Vars.As<TByteVariable>(0), &Vars[0]);
  // A flag byte is accepted as TBoolVariable and a single as TDoubleVariable. The reverse, a flag
  // word asked for as a flag byte, is refused below.
  EXPECT_EQ(&Vars.As<TBoolVariable>(10), &Vars[10]) << "a flag byte is a flag word";
  EXPECT_EQ(&Vars.As<TDoubleVariable>(8), &Vars[8]) << "a single is a double";
  const struct {
    const char* Label;
    void (*Ask)(const TDescribedVariables&);
    const char* Message;
  } cases[] = {
      {"word for a byte", [](const TDescribedVariables& V) { V.As<TWordVariable>(0); },
       "Variable \"FuelType\" is a TByteVariable, not a TWordVariable"},
      {"small integer for a word", [](const TDescribedVariables& V) { V.As<TSmallIntVariable>(1); },
       "Variable \"Rpm\" is a TWordVariable, not a TSmallIntVariable"},
      {"flag byte for a flag word",
       [](const TDescribedVariables& V) { V.As<TBoolByteVariable>(9); },
       "Variable \"StateFlags\" is a TBoolVariable, not a TBoolByteVariable"},
      {"past the table", [](const TDescribedVariables& V) { V.As<TByteVariable>(13); },
       "No variable at index 13 of 13"},
  };
  // Each Ask must throw EVariableError with the exact message. Index 13 equals the row count and
  // so lies one past the end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    try {
      c.Ask(Vars);
      ADD_FAILURE() << "no error";
    } catch (const EVariableError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

// Each row below is refused by CreateDescribedVariable, and the message names the variable as
// Section:Name. The faults are a byte given width 2, a double without a conversion, a fractional
// conversion on a whole-number class, a text without width, a colon in the name, and a default of
// 300 for a byte.
TEST(VariableDescriptorTest, RowsTheClassesCannotCarryAreRefusedByName) {
  const struct {
    TVariableDescriptor Row;
    const char* Message;
  } cases[] = {
      {Reading(snAppBasic, C::Byte, M::None, {}, 2).Named("Wide"),
       "Variable \"AppBasic:Wide\" cannot be built: width 2 (a TByteVariable takes 1)"},
      {Reading(snAppBasic, C::Double).Named("Bare"),
       "Variable \"AppBasic:Bare\" cannot be built: a floating value needs a conversion"},
      {Param(snAppBasic, C::Word, 5, M::T).Named("Ticks"),
       "Variable \"AppBasic:Ticks\": Conversion T cannot be used on variable \"Ticks\": its values "
       "have "
       "fractions, the variable holds whole numbers"},
      {Reading(snAppBasic, C::String).Named("NoLength"),
       "Variable \"AppBasic:NoLength\" cannot be built: no width (a text needs its length)"},
      {Reading(snAppBasic, C::Byte).Named("A:B"),
       "Variable \"AppBasic:A:B\" cannot be built: the name holds a colon"},
      {Param(snAppBasic, C::Byte, 300).Named("Big"),
       "Variable \"AppBasic:Big\": Value (300) out of Byte range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row.Name);
    TVariableList list;
    try {
      CreateDescribedVariable(&list, c.Row);
      ADD_FAILURE() << "built";
    } catch (const EVariableError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

// EffectiveLimits takes the range the class or conversion can carry unless the row gives limits.
// kNoLimit keeps the carried bound on that side, so the Word row gets 0 to 8000. The TD maximum
// stops at 65534 / 187 because 0xFFFF is reserved.
TEST(VariableDescriptorTest, LimitsDefaultToWhatTheBytesCarry) {
  const struct {
    TVariableDescriptor Row;
    double Min, Max;
  } cases[] = {
      {Reading(snAppBasic, C::Byte), 0, 255},
      {Reading(snAppBasic, C::SmallInt), -32768, 32767},
      {Param(snAppBasic, C::SmallInt, 0, M::SB), -128, 127},
      {Param(snAppBasic, C::Word, 400).Limits(kNoLimit, 8000), 0, 8000},
      {Param(snAppBasic, C::Double, 1, M::C).Limits(0.5, 10), 0.5, 10},
      {Param(snAppBasic, C::Double, 1, M::C), -327.68, 327.67},
      {Param(snAppBasic, C::Double, 1, M::T), 0, 65535 / 187.0},
      {Param(snAppBasic, C::Double, 1, M::TD), 0, 65534 / 187.0},  // 0xFFFF is "disabled"
      {Param(snAppNozzle, C::Double, 1.5, M::N), 0, 2.55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max);
    const TValueLimits limits = EffectiveLimits(c.Row);
    EXPECT_DOUBLE_EQ(limits.Minimum, c.Min);
    EXPECT_DOUBLE_EQ(limits.Maximum, c.Max);
    // The built variable holds the same limits, for spin boxes and settings files.
    const std::unique_ptr<TVariable> v(CreateDescribedVariable(nullptr, c.Row.Named("V")));
    EXPECT_DOUBLE_EQ(v->Minimum(), c.Min);
    EXPECT_DOUBLE_EQ(v->Maximum(), c.Max);
    // No row here calls Clamped(), so the built variable refuses out-of-range writes instead of
    // clamping them.
    EXPECT_FALSE(v->ClampsToLimits());
  }
}

// A flag-word default of 0x0201 is stored low byte first, as {0x01, 0x02}, unlike the big-endian
// scaled conversions. A single 1.5 is stored as the IEEE float 0x3FC00000 in the same
// little-endian order.
TEST(VariableDescriptorTest, FlagWordAndSingleParametersBuildWithTheirDefaults) {
  const struct {
    TVariableDescriptor Row;
    TRawData Raw;  // the default in the variable's bytes
    double Value;
  } cases[] = {
      {Param(snAppBasic, C::Bool, 0x0201, M::None, {}, 2).Named("Word"), {0x01, 0x02}, 0x0201},
      {Param(snAppBasic, C::Bool, 0x81, M::None, {}, 1).Named("Byte"), {0x81}, 0x81},
      {Param(snAppBasic, C::Single, 1.5, M::None, "V").Named("Single"),
       {0x00, 0x00, 0xC0, 0x3F},
       1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row.Name);
    // A single valid row must give no fault from the table check before it is built.
    EXPECT_EQ(CheckDescriptors(std::span(&c.Row, 1)), std::vector<std::string>{});
    TVariableList list;
    TVariable& v = *CreateDescribedVariable(&list, c.Row);
    EXPECT_EQ(TRawData(v.RawData().begin(), v.RawData().end()), c.Raw);
    EXPECT_DOUBLE_EQ(v.DoubleValue(), c.Value);
    EXPECT_EQ(v.VariableType(), c.Row.Kind);
    EXPECT_TRUE(v.Persistable());
    EXPECT_TRUE(v.IsDefaultValue());
    // Zeroing the bytes moves the variable off its default. ResetDefault must then write the
    // default bytes again.
    v.RawDataFillWith(0);
    EXPECT_FALSE(v.IsDefaultValue());
    v.ResetDefault(false);
    EXPECT_EQ(TRawData(v.RawData().begin(), v.RawData().end()), c.Raw) << "reset sends it again";
  }
  // 256 needs nine bits and cannot fit in a one-byte flag variable.
  EXPECT_THROW(TBoolVariable::CreateParam(nullptr, "TooBig", 256, "", 1), EVariableError);
}

TEST(VariableDescriptorTest, TableCheckFindsEveryFaultOfARow) {
  // The shared table must be clean, because each case below is checked as kRows plus one extra
  // row.
  EXPECT_EQ(CheckDescriptors(kRows), std::vector<std::string>{});
  const struct {
    TVariableDescriptor Row;
    std::vector<std::string> Faults;
  } cases[] = {
      {Reading(snAppPanel, C::Byte).Named("Rpm"),
       {"AppPanel:Rpm: name already used by AppReadings:Rpm"}},
      {Param(snAppBasic, C::Word, 9000).Limits(0, 8000).Named("RpmMax"),
       {"AppBasic:RpmMax: default 9000 outside 0..8000"}},
      {Param(snAppBasic, C::Word, 5).Limits(10, 1).Named("Upside"),
       {"AppBasic:Upside: minimum 10 above maximum 1", "AppBasic:Upside: default 5 outside 10..1"}},
      {Param(snAppBasic, C::Byte, 5).Limits(0, 1000).Named("Beyond"),
       {"AppBasic:Beyond: limits 0..1000 beyond what a TByteVariable holds"}},
      {Param(snAppBasic, C::Byte, 2.5).Named("Half"),
       {"AppBasic:Half: default 2.5 is not a whole number"}},
      {Param(snAppBasic, C::Double, 1.005, M::C).Shown("%.3f").Named("Fine"),
       {"AppBasic:Fine: default 1.005 comes back from its raw bytes as 1.000"}},
      {Param(snAppStrategies, C::Double, 65535, M::TD, "ms").Named("Disabled"), {}},
      {Param(snAppStrategies, C::Double, 400, M::T, "ms").Named("TooLong"),
       {"AppStrategies:TooLong: default 400 outside 0..350.45454545454544",
        "Variable \"AppStrategies:TooLong\": Value (400) does not fit in 2 raw bytes"}},
      {Reading(snAppBasic, C::Byte).Since('a').Named("Lower"),
       {"AppBasic:Lower: minimum release is not a letter"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row.Name);
    // A fresh copy of kRows for each case, so a duplicate name such as Rpm is found against the
    // table's own row.
    std::vector<TVariableDescriptor> rows(std::begin(kRows), std::end(kRows));
    rows.push_back(c.Row);
    EXPECT_EQ(CheckDescriptors(rows), c.Faults);
  }
}

}  // namespace
}  // namespace trel
