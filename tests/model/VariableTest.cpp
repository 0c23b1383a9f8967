/*
 * Tests the single variable types. A name is split into section and short name, and the data
 * length is checked. The tests cover each type's byte layout, ranges and rounding, and when change
 * notices fire. Parameters keep a default value, constants can replace the stored value, and
 * custom raw/value conversion handlers can be installed. Display formatting, text translation,
 * tolerance comparisons and colours follow. Flag words can carry masked bit views kept in a
 * registry, and flag words and strings round-trip through settings text. Most tests build
 * variables without a list, take ownership with Own, and observe notices through TEventLog.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>

#include "model/Formatting.h"
#include "model/ModelTestSupport.h"
#include "model/Translator.h"
#include "model/Variable.h"

namespace trel {
namespace {

using test::Own;
using test::TEventLog;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Narrows each int to a byte, so expected layouts can be written as small literal lists.
TRawData Bytes(std::initializer_list<int> Values) {
  TRawData bytes;
  for (int v : Values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

// Copies the current bytes, so they can be compared after later writes.
TRawData RawOf(const TVariable& V) { return TRawData(V.RawData().begin(), V.RawData().end()); }

// Runs Body and returns the EVariableError message it raised ("" if none).
std::string ErrorOf(const std::function<void()>& Body) {
  // Exceptions of any other type pass through to the test.
  try {
    Body();
  } catch (const EVariableError& e) {
    return e.what();
  }
  return "";
}

TEST(VariableConstruction, NameSplitsAtFirstColon) {
  struct TCase {
    const char* Name;
    const char* Section;
    const char* Short;
  };
  // Only the first colon splits: "A:B:C" keeps "B:C" as the short name, a leading colon gives an
  // empty section, and VarDesc starts as the short name.
  for (const TCase& c :
       {TCase{"AppReadings:RealPcol", "AppReadings", "RealPcol"}, TCase{"A:B:C", "A", "B:C"},
        TCase{"Plain", "", "Plain"}, TCase{":Lead", "", "Lead"}}) {
    auto v = Own(TByteVariable::Create(nullptr, c.Name, "bar"));
    EXPECT_EQ(v->Section(), c.Section) << c.Name;
    EXPECT_EQ(v->Name(), c.Short) << c.Name;
    EXPECT_EQ(v->VarDesc(), c.Short) << c.Name;
  }
}

TEST(VariableConstruction, StartsZeroCleanReadOnlyVersionA) {
  auto v = Own(TWordVariable::Create(nullptr, "S:W", "ms"));
  EXPECT_EQ(v->VarUnit(), "ms");
  EXPECT_EQ(v->DblUnit(), "ms");
  EXPECT_EQ(v->DataLength(), 2u);
  EXPECT_EQ(RawOf(*v), Bytes({0, 0}));
  EXPECT_EQ(v->Formatted(), "0");
  EXPECT_TRUE(v->ReadOnly());
  EXPECT_FALSE(v->Dirty());
  EXPECT_FALSE(v->Loaded());
  EXPECT_FALSE(v->LocalVariable());
  EXPECT_EQ(v->MinimumVersion(), "A");
  // Only CreateLocal marks a variable local; Create leaves it unmarked.
  EXPECT_TRUE(Own(TWordVariable::CreateLocal(nullptr, "L", ""))->LocalVariable());
}

// Doubles and strings refuse a length of 0, a flag accepts only lengths 1 and 2 (3 is refused),
// and 65536 is too long.
TEST(VariableConstruction, RefusesBadDataLengths) {
  EXPECT_EQ(ErrorOf([] { Own(TDoubleVariable::Create(nullptr, "D", "", 0)); }),
            "DataLength too low: 0");
  EXPECT_EQ(ErrorOf([] { Own(TStringVariable::Create(nullptr, "S", "", 0)); }),
            "DataLength too low: 0");
  EXPECT_EQ(ErrorOf([] { Own(TBoolVariable::Create(nullptr, "B", "", 3)); }),
            "Unsupported DataLength (3)");
  EXPECT_EQ(ErrorOf([] { Own(TDoubleVariable::Create(nullptr, "D", "", 65536)); }),
            "DataLength too high: 65536");
}

// Built-in byte layouts: integers big-endian, flag words little-endian.
struct TLayoutCase {
  const char* Class;
  std::function<TVariable*()> Make;
  TRawData Raw;
  std::int32_t Value;
};

// Each case is checked both ways on fresh variables. Decoding the raw bytes must give the value,
// and writing the value must give the same bytes. For example, word 12 34 is 0x1234 = 4660,
// smallint FF FE is -2, and a two-byte flag 01 02 is 0x0201.
TEST(VariableRawData, BuiltInLayoutsDecodeAndEncode) {
  const std::vector<TLayoutCase> cases = {
      {"byte", [] { return TByteVariable::Create(nullptr, "V", ""); }, Bytes({0xFF}), 255},
      {"word", [] { return TWordVariable::Create(nullptr, "V", ""); }, Bytes({0x12, 0x34}), 4660},
      {"word max", [] { return TWordVariable::Create(nullptr, "V", ""); }, Bytes({0xFF, 0xFF}),
       65535},
      {"smallint", [] { return TSmallIntVariable::Create(nullptr, "V", ""); }, Bytes({0xFF, 0xFE}),
       -2},
      {"smallint min", [] { return TSmallIntVariable::Create(nullptr, "V", ""); },
       Bytes({0x80, 0x00}), -32768},
      {"int", [] { return TIntVariable::Create(nullptr, "V", ""); }, Bytes({0, 1, 0, 0}), 65536},
      {"int -1", [] { return TIntVariable::Create(nullptr, "V", ""); },
       Bytes({0xFF, 0xFF, 0xFF, 0xFF}), -1},
      {"int min", [] { return TIntVariable::Create(nullptr, "V", ""); }, Bytes({0x80, 0, 0, 0}),
       std::numeric_limits<std::int32_t>::min()},
      {"bool 1", [] { return TBoolVariable::Create(nullptr, "V", "", 1); }, Bytes({0x81}), 0x81},
      {"bool 2", [] { return TBoolVariable::Create(nullptr, "V", "", 2); }, Bytes({0x01, 0x02}),
       0x0201},
  };
  for (const TLayoutCase& c : cases) {
    auto decoded = std::unique_ptr<TVariable>(c.Make());
    decoded->SetRawData(c.Raw, true);
    EXPECT_EQ(decoded->IntValue(), c.Value) << c.Class;
    auto encoded = std::unique_ptr<TVariable>(c.Make());
    encoded->SetIntValue(c.Value);
    EXPECT_EQ(RawOf(*encoded), c.Raw) << c.Class;
  }
}

// Every raw value a device can send in one or two bytes survives
// raw -> value -> raw through the built-in layouts.
TEST(VariableRawData, EveryEightAndSixteenBitRawValueRoundTrips) {
  const std::vector<std::function<TVariable*()>> makers = {
      [] { return TByteVariable::Create(nullptr, "V", ""); },
      [] { return TWordVariable::Create(nullptr, "V", ""); },
      [] { return TSmallIntVariable::Create(nullptr, "V", ""); },
      [] { return TBoolVariable::Create(nullptr, "V", "", 1); },
      [] { return TBoolVariable::Create(nullptr, "V", "", 2); },
  };
  for (const auto& make : makers) {
    auto reader = std::unique_ptr<TVariable>(make());
    auto writer = std::unique_ptr<TVariable>(make());
    const std::size_t length = reader->DataLength();
    // One-byte types are tried with all 256 patterns, two-byte types with all 65536.
    const std::uint32_t count = length == 1 ? 0x100 : 0x10000;
    int failures = 0;
    // At most five failures are reported per type, so a broken layout does not flood the output.
    for (std::uint32_t raw = 0; raw < count && failures < 5; ++raw) {
      TRawData bytes(length);
      // The bytes are filled low byte first. Since every pattern is visited, the order does not
      // matter.
      for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
      reader->SetRawData(bytes, false);
      // The value passes through the double setter, so its rounding is part of the round trip.
      writer->SetDoubleValue(reader->DoubleValue());
      if (RawOf(*writer) != bytes) {
        ++failures;
        ADD_FAILURE() << reader->ClassName() << " raw " << raw << " came back different";
      }
    }
  }
}

TEST(VariableRawData, WrongLengthIsRefusedAndKeepsBytes) {
  auto v = Own(TWordVariable::Create(nullptr, "W", ""));
  v->SetIntValue(0x1234);
  // A length mismatch is refused before anything is stored, so the value and bytes stay 0x1234.
  EXPECT_EQ(ErrorOf([&] {
              v->SetRawData(Bytes({1, 2, 3}), true);
            }),
            "Internal data size (2) and passed data size (3) do not match");
  EXPECT_EQ(v->IntValue(), 0x1234);
  EXPECT_EQ(RawOf(*v), Bytes({0x12, 0x34}));
}

TEST(VariableRawData, FillAndContainsOnly) {
  auto v = Own(TIntVariable::Create(nullptr, "I", ""));
  EXPECT_TRUE(v->RawDataContainsOnly(0));
  TEventLog log;
  log.Watch(*v);
  // Filling an int with FF makes it -1, and the single notice carries the raw reason.
  v->RawDataFillWith(0xFF);
  EXPECT_TRUE(v->RawDataContainsOnly(0xFF));
  EXPECT_EQ(v->IntValue(), -1);
  EXPECT_THAT(log.Take(), ElementsAre("I:raw"));
}

TEST(VariableNotification, FiresOnlyForRealChangesInOrder) {
  auto v = Own(TWordVariable::Create(nullptr, "W", ""));
  TEventLog log;
  // Passing true also logs after-change events, shown as "W:after".
  log.Watch(*v, true);

  v->SetIntValue(7);
  v->SetIntValue(7);
  EXPECT_THAT(log.Take(), ElementsAre("W:value", "W:after"));

  // Identical bytes give no notice, but forcing a copy reports one even without a difference.
  v->SetRawData(Bytes({0, 7}), true);  // same bytes: quiet
  EXPECT_THAT(log.Take(), IsEmpty());

  v->SetRawData(Bytes({0, 7}), vcCopyRefresh, true);  // forced: reported as a copy
  EXPECT_THAT(log.Take(), ElementsAre("W:copy", "W:after"));

  // Writing without notifying still updates the value and its formatted text.
  v->SetRawData(Bytes({0, 8}), false);
  EXPECT_THAT(log.Take(), IsEmpty());
  EXPECT_EQ(v->IntValue(), 8);
  EXPECT_EQ(v->Formatted(), "8");

  // Clear and Refresh each report the internal reason followed by an after-change event.
  v->Clear(true);
  v->Refresh(true);
  EXPECT_THAT(log.Take(), ElementsAre("W:internal", "W:after", "W:internal", "W:after"));
}

struct TRangeCase {
  const char* Class;
  std::function<TVariable*()> Make;
  std::int32_t Value;
  const char* Message;
};

TEST(VariableRange, OutOfRangeValuesRaiseAndChangeNothing) {
  // A smallint reports its range as Word, and a flag reports Byte or Word by its length. A refused
  // value leaves the previous value 5, the bytes and the notices untouched.
  const std::vector<TRangeCase> cases = {
      {"byte high", [] { return TByteVariable::Create(nullptr, "V", ""); }, 256,
       "Value (256) out of Byte range"},
      {"byte low", [] { return TByteVariable::Create(nullptr, "V", ""); }, -1,
       "Value (-1) out of Byte range"},
      {"word high", [] { return TWordVariable::Create(nullptr, "V", ""); }, 65536,
       "Value (65536) out of Word range"},
      {"word low", [] { return TWordVariable::Create(nullptr, "V", ""); }, -1,
       "Value (-1) out of Word range"},
      {"smallint high", [] { return TSmallIntVariable::Create(nullptr, "V", ""); }, 32768,
       "Value (32768) out of Word range"},
      {"smallint low", [] { return TSmallIntVariable::Create(nullptr, "V", ""); }, -32769,
       "Value (-32769) out of Word range"},
      {"bool byte", [] { return TBoolVariable::Create(nullptr, "V", "", 1); }, 256,
       "Value (256) out of Byte range"},
      {"bool word", [] { return TBoolVariable::Create(nullptr, "V", "", 2); }, 65536,
       "Value (65536) out of Word range"},
      {"bool negative", [] { return TBoolVariable::Create(nullptr, "V", "", 2); }, -1,
       "Value (-1) out of Word range"},
  };
  for (const TRangeCase& c : cases) {
    auto v = std::unique_ptr<TVariable>(c.Make());
    v->SetIntValue(5);
    const TRawData before = RawOf(*v);
    TEventLog log;
    log.Watch(*v);
    EXPECT_EQ(ErrorOf([&] { v->SetIntValue(c.Value); }), c.Message) << c.Class;
    EXPECT_EQ(v->IntValue(), 5) << c.Class;
    EXPECT_EQ(RawOf(*v), before) << c.Class;
    EXPECT_THAT(log.Take(), IsEmpty()) << c.Class;
  }
}

TEST(VariableRange, DoubleWritesRoundHalfToEvenAndNeverWrap) {
  auto b = Own(TByteVariable::Create(nullptr, "B", ""));
  struct TCase {
    double Value;
    std::int32_t Stored;
  };
  // Halves round to even: 2.5 gives 2, 3.5 gives 4, 254.5 gives 254, and -0.5 gives 0.
  for (const TCase& c : {TCase{2.5, 2}, TCase{3.5, 4}, TCase{254.5, 254}, TCase{0.4, 0},
                         TCase{-0.5, 0}, TCase{1.5000001, 2}}) {
    b->SetDoubleValue(c.Value);
    EXPECT_EQ(b->IntValue(), c.Stored) << c.Value;
  }
  // 255.5 rounds to 256 and is refused rather than stored modulo 256. The same holds for 1e12 in a
  // word, NaN, and 3e9 in an int.
  EXPECT_EQ(ErrorOf([&] { b->SetDoubleValue(255.5); }), "Value (256) out of Byte range");
  auto w = Own(TWordVariable::Create(nullptr, "W", ""));
  EXPECT_EQ(ErrorOf([&] { w->SetDoubleValue(1e12); }), "Value (1000000000000) out of Word range");
  EXPECT_NE(ErrorOf([&] { w->SetDoubleValue(std::nan("")); }), "");
  auto i = Own(TIntVariable::Create(nullptr, "I", ""));
  EXPECT_EQ(ErrorOf([&] { i->SetDoubleValue(3e9); }), "Value (3000000000) out of Integer range");
  EXPECT_EQ(i->IntValue(), 0);
}

TEST(VariableParam, IntegerParamsStoreDefaultInRawBytes) {
  // An integer default makes an int parameter that can be saved and written. 1500 is stored as 05
  // DC, and the fresh parameter counts as holding its default.
  auto w = Own(TWordVariable::CreateParam(nullptr, "S:W", 1500, "ms"));
  EXPECT_EQ(w->VariableType(), vtypeIntParam);
  EXPECT_TRUE(w->Persistable());
  EXPECT_FALSE(w->ReadOnly());
  EXPECT_EQ(RawOf(*w), Bytes({0x05, 0xDC}));
  EXPECT_TRUE(w->IsDefaultValue());

  // A fractional default makes a double parameter: -2.5 rounds half to even to -2, stored as FF
  // FE.
  auto d = Own(TSmallIntVariable::CreateParam(nullptr, "S:D", -2.5, ""));
  EXPECT_EQ(d->VariableType(), vtypeDoubleParam);
  EXPECT_EQ(d->IntValue(), -2);
  EXPECT_EQ(RawOf(*d), Bytes({0xFF, 0xFE}));

  // A default outside the type's range is refused when the parameter is created.
  EXPECT_EQ(ErrorOf([] { Own(TByteVariable::CreateParam(nullptr, "X", 300, "")); }),
            "Value (300) out of Byte range");
}

TEST(VariableParam, ResetDefaultRestoresAndCleans) {
  auto w = Own(TWordVariable::CreateParam(nullptr, "W", 10, ""));
  TEventLog log;
  log.Watch(*w);
  w->SetIntValue(20);
  w->SetDirty(true);
  log.Take();
  // The reset restores 10, marks the parameter clean, and reports a value notice followed by an
  // internal one.
  w->ResetDefault(true);
  EXPECT_EQ(w->IntValue(), 10);
  EXPECT_FALSE(w->Dirty());
  EXPECT_THAT(log.Take(), ElementsAre("W:value", "W:internal"));
}

// Plain readings have no default, so both the reset and the default check raise with the same
// message.
TEST(VariableParam, ReadingsHaveNoDefault) {
  auto r = Own(TWordVariable::Create(nullptr, "S:Rpm", ""));
  const char* message = "Variable \"Rpm\" has no default data, use CreateParam constructor first";
  EXPECT_EQ(ErrorOf([&] { r->ResetDefault(true); }), message);
  EXPECT_EQ(ErrorOf([&] { (void)r->IsDefaultValue(); }), message);
}

// The default check uses a tolerance of 0.001: 1.0005 passes and 1.002 fails.
TEST(VariableParam, IsDefaultValueUsesOneThousandth) {
  auto d = Own(TDoubleVariable::CreateParam(nullptr, "D", 1.0, "", 8));
  EXPECT_TRUE(d->Persistable());
  d->SetOnRawToValue(TDoubleVariable::DoubleRawToValueHandler());
  d->SetOnValueToRaw(TDoubleVariable::DoubleValueToRawHandler());
  d->SetDoubleValue(1.0005);
  EXPECT_TRUE(d->IsDefaultValue());
  d->SetDoubleValue(1.002);
  EXPECT_FALSE(d->IsDefaultValue());
}

TEST(VariableParam, ConstantsWithAndWithoutStandardConversion) {
  auto kept = Own(TWordVariable::Create(nullptr, "K", ""));
  kept->SetRawData(Bytes({0xAB, 0xCD}), false);
  // Making the variable a constant without the standard conversion sets the value to 5 but leaves
  // the bytes AB CD. With conversion, the value is written in the word layout, 00 05.
  kept->SetConstDefaultIntValue(5, false);
  EXPECT_EQ(kept->VariableType(), vtypeIntConst);
  EXPECT_FALSE(kept->Persistable());
  EXPECT_EQ(kept->IntValue(), 5);
  EXPECT_EQ(RawOf(*kept), Bytes({0xAB, 0xCD}));

  auto written = Own(TWordVariable::Create(nullptr, "W", ""));
  written->SetConstDefaultIntValue(5, true);
  EXPECT_EQ(RawOf(*written), Bytes({0x00, 0x05}));

  // The raw handler stays in place and is not run for the constant.
  auto handled = Own(TWordVariable::Create(nullptr, "H", ""));
  int calls = 0;
  handled->SetOnValueToRaw([&](TVariable&, std::span<std::uint8_t>) { ++calls; });
  // The counter is reset after installing the handler, so only later encodes are counted.
  calls = 0;
  handled->SetConstDefaultDoubleValue(3.0, false);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(handled->VariableType(), vtypeDoubleConst);
  handled->SetIntValue(4);
  EXPECT_EQ(calls, 1);
}

TEST(DoubleVariable, NeedsHandlersToConvert) {
  auto reading = Own(TDoubleVariable::Create(nullptr, "S:Volt", "V", 2));
  // A double has no built-in layout, so raw bytes are refused without a decode handler and the
  // bytes stay zero.
  EXPECT_EQ(ErrorOf([&] {
              reading->SetRawData(Bytes({0, 1}), true);
            }),
            "Uncertain how to convert array of bytes to Double, please set OnRawToValue event "
            "handler for variable: Volt");
  EXPECT_EQ(RawOf(*reading), Bytes({0, 0}));

  // A reading without OnValueToRaw may still take a value (computed readings).
  TEventLog log;
  log.Watch(*reading);
  // A reading without an encode handler still accepts a value, which is reported with the value
  // reason.
  reading->SetDoubleValue(1.25);
  EXPECT_EQ(reading->Formatted(), "1.25");
  EXPECT_THAT(log.Take(), ElementsAre("Volt:value"));

  auto param = Own(TDoubleVariable::CreateParam(nullptr, "S:Step", 2.0, "", 2));
  // A parameter needs an encode handler to take a value, and it keeps 2.0 when the write is
  // refused.
  EXPECT_EQ(ErrorOf([&] { param->SetDoubleValue(3.0); }),
            "Uncertain how to convert Double to array of bytes, please set OnValueToRaw event "
            "handler for variable: Step");
  EXPECT_EQ(param->DoubleValue(), 2.0);
}

TEST(DoubleVariable, EightByteDoubleHandlers) {
  auto d = Own(TDoubleVariable::Create(nullptr, "D", "", 8));
  d->SetOnRawToValue(TDoubleVariable::DoubleRawToValueHandler());
  d->SetOnValueToRaw(TDoubleVariable::DoubleValueToRawHandler());
  d->SetDoubleValue(1.0);
  // The eight-byte handlers store the double's bits little-endian, and IntValue of -2.5 rounds
  // half to even to -2.
  EXPECT_EQ(RawOf(*d), Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  d->SetRawData(Bytes({0, 0, 0, 0, 0, 0, 0x04, 0xC0}), true);
  EXPECT_EQ(d->DoubleValue(), -2.5);
  EXPECT_EQ(d->IntValue(), -2);

  auto shortOne = Own(TDoubleVariable::Create(nullptr, "S", "", 4));
  // Both handlers are refused when they are installed on a length other than eight bytes.
  EXPECT_EQ(ErrorOf([&] { shortOne->SetOnRawToValue(TDoubleVariable::DoubleRawToValueHandler()); }),
            "Pointer conversion raw bytes to double can be performed only, when raw data length "
            "is equal to SizeOf(Double)");
  EXPECT_EQ(ErrorOf([&] { shortOne->SetOnValueToRaw(TDoubleVariable::DoubleValueToRawHandler()); }),
            "Pointer conversion double to raw bytes can be performed only, when raw data length "
            "is equal to SizeOf(Double)");
}

TEST(SingleVariable, LittleEndianSingleAndSmallChangesIgnored) {
  auto s = Own(TSingleVariable::Create(nullptr, "S", ""));
  TEventLog log;
  log.Watch(*s);
  // A single is stored little-endian in four bytes. 1.000001 rounds to the same single, so the
  // value stays 1.0 and the second write gives no notice.
  s->SetDoubleValue(1.0);
  EXPECT_EQ(RawOf(*s), Bytes({0x00, 0x00, 0x80, 0x3F}));
  s->SetDoubleValue(1.000001);
  EXPECT_EQ(s->DoubleValue(), 1.0);
  EXPECT_THAT(log.Take(), ElementsAre("S:value"));
  s->SetRawData(Bytes({0x00, 0x00, 0x20, 0xC1}), true);
  EXPECT_EQ(s->DoubleValue(), -10.0);
  // A value beyond the single's range raises and keeps -10.0.
  EXPECT_NE(ErrorOf([&] { s->SetDoubleValue(1e300); }), "");
  EXPECT_EQ(s->DoubleValue(), -10.0);
}

// Decoding through a handler fills the cached value only: one notification
// with the storing reason, and the device's bytes stay as they came.
TEST(VariableHandlers, DecodingThroughHandlerNotifiesOnceAndKeepsBytes) {
  auto d = Own(TDoubleVariable::Create(nullptr, "T", "ms", 2));
  int encodes = 0;
  d->SetOnRawToValue([](TVariable& V, std::span<std::uint8_t> Raw) {
    // Decodes the two bytes big-endian and divides by 187: 01 00 gives 256 / 187. The value setter
    // called here only fills the cached value.
    V.SetDoubleValue(((Raw[0] << 8) | Raw[1]) / 187.0);
  });
  d->SetOnValueToRaw([&](TVariable& V, std::span<std::uint8_t> Raw) {
    ++encodes;
    const auto ticks = static_cast<int>(RoundHalfEven(V.DoubleValue() * 187.0));
    Raw[0] = static_cast<std::uint8_t>(ticks >> 8);
    Raw[1] = static_cast<std::uint8_t>(ticks);
  });
  // The counter is reset after installing, so it counts only encodes caused by the raw write.
  encodes = 0;
  TEventLog log;
  log.Watch(*d);
  d->SetRawData(Bytes({0x01, 0x00}), true);
  EXPECT_THAT(log.Take(), ElementsAre("T:raw"));
  EXPECT_EQ(encodes, 0);
  EXPECT_DOUBLE_EQ(d->DoubleValue(), 256 / 187.0);
  EXPECT_EQ(RawOf(*d), Bytes({0x01, 0x00}));
}

TEST(VariableHandlers, InstallingRunsOnceAndSameHandlerIsRecognised) {
  auto a = Own(TWordVariable::Create(nullptr, "A", ""));
  auto b = Own(TWordVariable::Create(nullptr, "B", ""));
  int runs = 0;
  const TRawValueConversion decode = [&](TVariable& V, std::span<std::uint8_t> Raw) {
    ++runs;
    V.SetIntValue(Raw[1]);
  };
  a->SetRawData(Bytes({0x12, 0x34}), false);
  // Installing a decoder runs it once on the current bytes: 12 34 gives 0x34 = 52.
  a->SetOnRawToValue(decode);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(a->IntValue(), 0x34);
  EXPECT_EQ(a->Formatted(), "52");
  // Reinstalling the same handler object is recognised and does not run it again.
  a->SetOnRawToValue(decode);  // the same handler again: nothing to do
  EXPECT_EQ(runs, 1);
  // Installing a copied handler on another variable runs it once for that variable.
  b->SetOnRawToValue(a->OnRawToValue());  // handed on: still runs for the new variable
  EXPECT_EQ(runs, 2);
  // Another handler with the same code is a different handler.
  a->SetOnRawToValue([&](TVariable& V, std::span<std::uint8_t> Raw) {
    ++runs;
    V.SetIntValue(Raw[1]);
  });
  EXPECT_EQ(runs, 3);
}

TEST(VariableHandlers, FailedEncodeLeavesValueAndBytes) {
  auto v = Own(TWordVariable::CreateParam(nullptr, "W", 3, ""));
  v->SetOnValueToRaw([](TVariable& V, std::span<std::uint8_t> Raw) {
    Raw[0] = 0xEE;  // half-written when the check fails
    if (V.IntValue() > 100) throw EVariableError("too big");
    Raw[0] = 0;
    Raw[1] = static_cast<std::uint8_t>(V.IntValue());
  });
  TEventLog log;
  log.Watch(*v);
  // The encoder writes a byte and then throws. The variable keeps value 3 and bytes 00 03, and no
  // notice is sent.
  EXPECT_EQ(ErrorOf([&] { v->SetIntValue(200); }), "too big");
  EXPECT_EQ(v->IntValue(), 3);
  EXPECT_EQ(RawOf(*v), Bytes({0, 3}));
  EXPECT_THAT(log.Take(), IsEmpty());
}

TEST(VariableFormatting, DisplayFormatAndCustomText) {
  auto d = Own(TDoubleVariable::Create(nullptr, "D", "", 2));
  d->SetDoubleValue(2.346);
  EXPECT_EQ(d->Formatted(), "2.35");  // a bare "%f" gives two decimals
  // The display format applies to the formatted text: "%.1f" turns 2.346 into "2.3".
  d->SetDisplayFormat("%.1f");
  EXPECT_EQ(d->Formatted(), "2.3");

  // The decimal separator is shared by all variables. Refresh reformats the text, and the
  // separator is restored afterwards so later tests are not affected.
  SetDisplayDecimalSeparator(',');
  d->Refresh(false);
  EXPECT_EQ(d->Formatted(), "2,3");
  SetDisplayDecimalSeparator('.');

  auto w = Own(TWordVariable::Create(nullptr, "W", ""));
  w->SetIntValue(65535);
  // The callback may replace the formatted text: 65535 shows "off", while 255 keeps the format's
  // "FF".
  w->SetCustomFormatting("%x", [](TVariable& V, std::string& Text) {
    if (V.IntValue() == 0xFFFF) Text = "off";
  });
  EXPECT_EQ(w->Formatted(), "off");
  w->SetIntValue(255);
  EXPECT_EQ(w->Formatted(), "FF");

  auto s = Own(TSmallIntVariable::Create(nullptr, "S", ""));
  s->SetIntValue(-5);
  EXPECT_EQ(s->Formatted(), "-5");
}

TEST(VariableTexts, SettersNotifyAndTranslationBypassesThem) {
  auto v = Own(TWordVariable::Create(nullptr, "S:Pressure", "bar"));
  std::vector<TVariableStringChange> changes;
  v->SetOnStringChange([&](TVariable&, TVariableStringChange C) { changes.push_back(C); });
  // Setting the description to the text it already holds sends no notice. The other setters each
  // report which text changed.
  v->SetVarDesc("Pressure");  // the name already: no change
  v->SetVarDesc("Gas pressure");
  v->SetVarHint("Pressure of the gas");
  v->SetVarExtra("x");
  v->SetDblDesc("Gas");
  EXPECT_THAT(changes, ElementsAre(vstrDesc, vstrHint, vstrExtra, vstrDblStr));

  TVariableTranslation trans;
  // PrepareTranslation copies the source texts into trans; a missing DblHint takes the hint.
  v->PrepareTranslation(trans);
  EXPECT_EQ(trans.DblHint, "Pressure of the gas");  // falls back to the hint

  SetTranslateFn([](std::string_view Text) {
    std::string upper(Text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
  });
  changes.clear();
  // Translate runs every kept source text through the global function without text notices, and an
  // empty DblExtra stays empty.
  v->Translate(trans);
  SetTranslateFn(nullptr);
  EXPECT_THAT(changes, IsEmpty());
  EXPECT_EQ(v->VarUnit(), "BAR");
  EXPECT_EQ(v->VarDesc(), "GAS PRESSURE");
  EXPECT_EQ(v->DblHint(), "PRESSURE OF THE GAS");
  EXPECT_EQ(v->DblExtra(), "");

  // Translating again from the kept source texts gives the source back.
  v->Translate(trans);
  EXPECT_EQ(v->VarDesc(), "Gas pressure");
}

TEST(VariableComparison, EpsilonIsInclusive) {
  auto d = Own(TDoubleVariable::Create(nullptr, "D", "", 1));
  d->SetDoubleValue(10.0);
  struct TCase {
    double Other;
    bool Equal, Greater, GreaterOrEqual;
  };
  // Both ends of the tolerance count as equal: with 10.0 ± 0.5, 10.5 and 9.5 are equal, 9.0 is
  // less than the value, and 11.0 is greater.
  for (const TCase& c : {TCase{10.0, true, false, true}, TCase{10.5, true, false, true},
                         TCase{9.5, true, false, true}, TCase{9.0, false, true, true},
                         TCase{11.0, false, false, false}}) {
    EXPECT_EQ(d->EqualTo(c.Other, 0.5), c.Equal) << c.Other;
    EXPECT_EQ(d->Diffrent(c.Other, 0.5), !c.Equal) << c.Other;
    EXPECT_EQ(d->GreatherThan(c.Other, 0.5), c.Greater) << c.Other;
    EXPECT_EQ(d->GreatherOrEqual(c.Other, 0.5), c.GreaterOrEqual) << c.Other;
    EXPECT_EQ(d->LessThan(c.Other, 0.5), !c.GreaterOrEqual) << c.Other;
    EXPECT_EQ(d->LessOrEqual(c.Other, 0.5), !c.Greater) << c.Other;
  }
}

TEST(VariableColor, HandlerChoosesColor) {
  auto v = Own(TByteVariable::Create(nullptr, "B", ""));
  // Without a handler the colour passed in is returned unchanged. A handler may overwrite it, here
  // once the value exceeds 10.
  EXPECT_EQ(v->GetColor(0x123456), 0x123456u);
  v->SetOnValueToColor([](TVariable& V, TColor& C) {
    if (V.IntValue() > 10) C = 0xFF0000;
  });
  v->SetIntValue(11);
  EXPECT_EQ(v->GetColor(0x123456), 0xFF0000u);
}

// --- Flags and masks -------------------------------------------------------

struct TMaskFixture : ::testing::Test {
  // Source is a one-byte flag word. Bit1 and Bit2 are views of it with masks 0x02 and 0x04.
  TMaskFixture() {
    Source = Own(TBoolByteVariable::Create(nullptr, "Flags", ""));
    Bit1 = Own(TBoolByteVariable::CreateMasked(nullptr, "Bit1", "", *Source, 0x02));
    Bit2 = Own(TBoolByteVariable::CreateMasked(nullptr, "Bit2", "", *Source, 0x04));
    Log.Watch(*Source);
    Log.Watch(*Bit1);
    Log.Watch(*Bit2);
  }
  std::unique_ptr<TBoolByteVariable> Source, Bit1, Bit2;
  TEventLog Log;
};

TEST_F(TMaskFixture, MaskedViewReadsAndWritesItsBits) {
  // 0x05 sets bit 2 but not bit 1, so Bit2 reads 4 and shows "1" while Bit1 shows "0".
  Source->SetIntValue(0x05);
  Log.Take();
  EXPECT_TRUE(Bit2->Enabled());
  EXPECT_EQ(Bit2->IntValue(), 4);
  EXPECT_FALSE(Bit1->Enabled());
  EXPECT_EQ(Bit2->Formatted(), "1");
  EXPECT_EQ(Bit1->Formatted(), "0");
  EXPECT_EQ(Source->Formatted(), "5");  // a word with views shows the whole word

  // Clearing the view clears only its bit, turning 0x05 into 0x01. The view reports the raw reason
  // before the source reports the value reason.
  Bit2->SetEnabled(false);
  EXPECT_EQ(Source->IntValue(), 0x01);
  EXPECT_EQ(RawOf(*Source), Bytes({0x01}));
  EXPECT_EQ(Bit2->Formatted(), "0");
  EXPECT_THAT(Log.Take(), ElementsAre("Bit2:raw", "Flags:value"));
  EXPECT_EQ(Bit2->Mask(), 0x04);
}

TEST_F(TMaskFixture, OnlyViewsWhoseBitsChangedAreTold) {
  Source->SetRawData(Bytes({0x05}), true);
  Log.Take();
  // 0x05 to 0x07 flips only bit 1, so Bit2 hears nothing. 0x07 to 0x01 clears bits 1 and 2, so
  // both views are told.
  Source->SetRawData(Bytes({0x07}), true);
  EXPECT_THAT(Log.Take(), ElementsAre("Bit1:raw", "Flags:raw"));
  Source->SetIntValue(0x01);
  EXPECT_THAT(Log.Take(), ElementsAre("Bit1:raw", "Bit2:raw", "Flags:value"));
}

TEST_F(TMaskFixture, IntValueWritesOfAViewKeepTheMask) {
  // Any non-zero write to a view sets its own mask bit, and 0 clears it.
  Bit2->SetIntValue(1);  // "true", though bit 0 is not the view's bit
  EXPECT_EQ(Source->IntValue(), 0x04);
  Bit2->SetIntValue(0);
  EXPECT_EQ(Source->IntValue(), 0x00);
  EXPECT_EQ(Bit2->Mask(), 0x04);
  // The view's own bytes carry nothing; storing into them keeps the mask.
  Bit2->SetRawData(Bytes({0x00}), vcCopyRefresh, true);
  Bit2->SetRawData(Bytes({0x09}), true);
  EXPECT_EQ(Bit2->Mask(), 0x04);
  Source->SetIntValue(0x04);
  EXPECT_TRUE(Bit2->Enabled());
}

TEST_F(TMaskFixture, RegistryInOrderAndReversed) {
  EXPECT_EQ(MaskedVariablesCount(*Source), 2u);
  // Views are listed in creation order, or reversed on request. A view has no views of its own.
  EXPECT_THAT(MaskedVariables(*Source, false), ElementsAre(Bit1.get(), Bit2.get()));
  EXPECT_THAT(MaskedVariables(*Source, true), ElementsAre(Bit2.get(), Bit1.get()));
  EXPECT_EQ(MaskedVariablesCount(*Bit1), 0u);
  // Destroying a view removes it from its source's registry.
  Bit1.reset();  // a view that goes away leaves its source's registry
  EXPECT_THAT(MaskedVariables(*Source, false), ElementsAre(Bit2.get()));
}

TEST(BoolVariable, AWordShowsItsWholeValueOnceItHasViews) {
  // Without views the word formats as a flag, so 0x05 shows "1". Once a view exists it shows the
  // whole value "5".
  auto word = Own(TBoolByteVariable::CreateParam(nullptr, "Config", 0x05, ""));
  EXPECT_EQ(word->Formatted(), "1");
  auto view = Own(TBoolByteVariable::CreateMasked(nullptr, "Bit2", "", *word, 0x04));
  EXPECT_EQ(word->Formatted(), "5");
  EXPECT_EQ(view->Formatted(), "1");
}

TEST(BoolVariable, PlainFlagAndParam) {
  auto f = Own(TBoolVariable::Create(nullptr, "F", "", 2));
  // A two-byte flag is stored little-endian, so true is stored as 01 00.
  f->SetEnabled(true);
  EXPECT_EQ(f->IntValue(), 1);
  EXPECT_EQ(RawOf(*f), Bytes({0x01, 0x00}));
  f->SetIntValue(0x0300);
  EXPECT_EQ(f->Formatted(), "1");  // without views a flag shows 0 or 1
  EXPECT_TRUE(f->Enabled());

  // A boolean default makes an int parameter holding 01, and the reset restores it.
  auto p = Own(TBoolByteVariable::CreateParam(nullptr, "P", true, ""));
  EXPECT_EQ(p->VariableType(), vtypeIntParam);
  EXPECT_TRUE(p->Persistable());
  EXPECT_EQ(RawOf(*p), Bytes({0x01}));
  p->SetEnabled(false);
  p->ResetDefault(false);
  EXPECT_TRUE(p->Enabled());
}

// A settings file keeps a flag word as its whole value, with or without bit
// views: each case is written from one word and read into a fresh one.
TEST(BoolVariable, SettingsTextKeepsEveryBitOfTheWord) {
  struct TCase {
    std::size_t Length;
    bool WithViews;
    std::int32_t Value;
    const char* Text;
  };
  for (const TCase& c :
       {TCase{1, false, 0, "0"}, TCase{1, false, 1, "1"}, TCase{1, false, 0xA5, "165"},
        TCase{1, false, 0xFF, "255"}, TCase{1, true, 0, "0"}, TCase{1, true, 1, "1"},
        TCase{1, true, 0xA5, "165"}, TCase{1, true, 0xFF, "255"}, TCase{2, false, 0xA5, "165"},
        TCase{2, false, 0xFFFF, "65535"}, TCase{2, true, 0xA5, "165"},
        TCase{2, true, 0xFFFF, "65535"}}) {
    const std::string label =
        std::to_string(c.Length) + (c.WithViews ? " views " : " plain ") + std::to_string(c.Value);
    auto word = Own(TBoolVariable::Create(nullptr, "Config", "", c.Length));
    auto back = Own(TBoolVariable::Create(nullptr, "Config", "", c.Length));
    std::unique_ptr<TBoolByteVariable> wordView, backView;
    if (c.WithViews) {
      wordView = Own(TBoolByteVariable::CreateMasked(nullptr, "Bit", "", *word, 0x04));
      backView = Own(TBoolByteVariable::CreateMasked(nullptr, "Bit", "", *back, 0x04));
    }
    // The value 0x02 is written first, so a read of "0" must overwrite it.
    back->SetIntValue(0x02);  // something to be overwritten, also for 0
    word->SetIntValue(c.Value);
    EXPECT_EQ(word->SettingsText(), c.Text) << label;
    // The word is written as a decimal number of its whole value, with or without views, and reads
    // back to the same bytes.
    EXPECT_TRUE(back->ReadSettingsText(word->SettingsText())) << label;
    EXPECT_EQ(back->IntValue(), c.Value) << label;
    EXPECT_EQ(RawOf(*back), RawOf(*word)) << label;
  }
}

TEST(BoolVariable, SettingsTextOfOlderFilesAndRefusedTexts) {
  auto word = Own(TBoolByteVariable::Create(nullptr, "Config", ""));
  // Older files hold On/Off for a word without views.
  EXPECT_TRUE(word->ReadSettingsText("On"));
  EXPECT_EQ(word->IntValue(), 1);
  EXPECT_TRUE(word->ReadSettingsText("Off"));
  EXPECT_EQ(word->IntValue(), 0);

  word->SetIntValue(0x5A);
  // Only the exact words On and Off and plain decimals in range are accepted. Every refused text
  // leaves 0x5A in place.
  for (const char* text : {"", "on", "OFF", "1x", " 1", "-1", "256", "0x10", "1.5"}) {
    EXPECT_FALSE(word->ReadSettingsText(text)) << '"' << text << '"';
    EXPECT_EQ(word->IntValue(), 0x5A) << '"' << text << '"';
  }
  auto wide = Own(TBoolVariable::Create(nullptr, "Wide", "", 2));
  // 65536 exceeds two bytes, so the wide flag refuses it and stays 0.
  EXPECT_FALSE(wide->ReadSettingsText("65536"));
  EXPECT_EQ(wide->IntValue(), 0);

  // A view gives and takes its own bits of the source's word.
  auto view = Own(TBoolByteVariable::CreateMasked(nullptr, "Bit", "", *word, 0x08));
  // A view with mask 0x08 writes only its bit of 0x5A, which is "8". Reading "0" clears that bit,
  // leaving 0x52, which is 82.
  EXPECT_EQ(view->SettingsText(), "8");
  EXPECT_TRUE(view->ReadSettingsText("0"));
  EXPECT_EQ(word->IntValue(), 0x52);
  EXPECT_EQ(word->SettingsText(), "82");
}

// --- Texts -----------------------------------------------------------------

TEST(StringVariable, CutsAndPadsInUtf8Bytes) {
  auto s = Own(TStringVariable::Create(nullptr, "Vin", "", 4));
  EXPECT_EQ(s->Formatted(), "");
  TEventLog log;
  log.Watch(*s);
  // Shorter text is padded with zeros. Writing the same text again sends no second notice.
  s->SetStringValue("ab");
  EXPECT_EQ(RawOf(*s), Bytes({'a', 'b', 0, 0}));
  s->SetStringValue("ab");
  EXPECT_THAT(log.Take(), ElementsAre("Vin:raw"));

  // Text longer than the variable is cut to four bytes, with no terminating zero.
  s->SetStringValue("abcdef");
  EXPECT_EQ(RawOf(*s), Bytes({'a', 'b', 'c', 'd'}));  // full: no terminating zero
  EXPECT_EQ(s->StringValue(), "abcd");
  EXPECT_EQ(s->Formatted(), "abcd");

  // "é" is two bytes; it does not fit after "abc" and is not cut in half.
  s->SetStringValue("abc\xC3\xA9");
  EXPECT_EQ(RawOf(*s), Bytes({'a', 'b', 'c', 0}));
  s->SetStringValue("\xC3\xA9\xC3\xA9");
  EXPECT_EQ(s->StringValue(), "\xC3\xA9\xC3\xA9");
  // IntValue counts characters, so two two-byte characters give 2. SetIntValue leaves the text
  // unchanged.
  EXPECT_EQ(s->IntValue(), 2);  // characters, not bytes
  s->SetIntValue(9);            // ignored
  EXPECT_EQ(s->StringValue(), "\xC3\xA9\xC3\xA9");
}

TEST(StringVariable, ParamResetsToItsDefaultText) {
  // A text default is stored as the value of a parameter that can be saved.
  auto s = Own(TStringVariable::CreateParam(nullptr, "Name", "Gas", "", 8));
  EXPECT_TRUE(s->Persistable());
  EXPECT_EQ(s->StringValue(), "Gas");
  EXPECT_TRUE(s->IsDefaultValue());
  s->SetStringValue("Petrol");
  s->SetDirty(true);
  EXPECT_FALSE(s->IsDefaultValue());
  TEventLog log;
  log.Watch(*s);
  // The reset restores "Gas", marks the parameter clean, and reports only the internal reason,
  // with no separate value notice.
  s->ResetDefault(true);
  EXPECT_EQ(s->StringValue(), "Gas");
  EXPECT_FALSE(s->Dirty());
  EXPECT_THAT(log.Take(), ElementsAre("Name:internal"));
}

}  // namespace
}  // namespace trel
