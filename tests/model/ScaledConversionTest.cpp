/*
 * Exercises TScaledConversion, which turns a variable's big-endian raw bytes into a scaled double
 * and back, both on its own and once installed as a variable's raw-to-value and value-to-raw
 * handlers. Each conversion is written as {Length, signed, Scale, all-ones disabled}, and the
 * value is the raw integer divided by Scale. When the last flag is set, an all-ones raw passes
 * through undivided, so 0xFFFF reads as 65535. The tests cover exhaustive round trips, refused
 * out-of-range writes that leave the bytes untouched, installs that keep a parameter's default and
 * its encoding, and handlers carried over by SyncEvents and MergeDevStates.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "model/GlobalUIState.h"
#include "model/ModelTestSupport.h"
#include "model/ScaledConversion.h"

namespace trel {
namespace {

using test::Own;
using test::TEventLog;
using ::testing::IsEmpty;

// The encodings the devices use; every raw value of each must survive
// raw -> value -> raw (a truncating product would turn raw 1 into 0).
TEST(ScaledConversion, EveryRawValueRoundTrips) {
  // The entries mix one- and two-byte widths, signed and unsigned, whole and fractional scales,
  // and the disabled flag on and off, so that the rounding of each combination is exercised.
  const TScaledConversion cases[] = {
      {1, false, 1.0, false},  {1, false, 10.0, true},    {1, true, 100.0, false},
      {2, false, 187.0, true}, {2, false, 187.0, false},  {2, true, 100.0, true},
      {2, true, 100.0, false}, {2, false, 1000.0, false}, {2, false, 3.0, false},
      {2, true, 0.5, false},   {2, false, 2.56, false},   {2, true, 1.0, false},
  };
  for (const TScaledConversion& conv : cases) {
    // Every raw value of the width is tried: 256 for one byte and 65536 for two.
    const std::uint32_t count = conv.Length == 1 ? 0x100 : 0x10000;
    int failures = 0;
    // Reporting stops after five failures per conversion, so a broken encoding gives a short
    // report instead of tens of thousands of lines.
    for (std::uint32_t raw = 0; raw < count && failures < 5; ++raw) {
      TRawData bytes(conv.Length);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Builds the bytes most significant first. Raw 0x1234 becomes {0x12, 0x34}, which is the
        // order the conversion reads.
        bytes[bytes.size() - 1 - i] = static_cast<std::uint8_t>(raw >> (8 * i));
      }
      TRawData back(conv.Length);
      // A value that decodes from bytes must encode back to exactly those bytes. For example, with
      // scale 187, raw 1 is 1/187 ms and has to return as 1, not 0.
      conv.ValueToRaw(conv.RawToValue(bytes), back);
      if (back != bytes) {
        ++failures;
        ADD_FAILURE() << "length " << int{conv.Length} << " scale " << conv.Scale << " raw " << raw;
      }
    }
  }
}

TEST(ScaledConversion, DecodesScaledSignedAndDisabled) {
  // Two unsigned bytes at 187 per unit, with all ones meaning disabled. Raw 0x00BB is 187, and 187
  // / 187 gives 1.0.
  const TScaledConversion ticks{2, false, 187.0, true};
  EXPECT_DOUBLE_EQ(ticks.RawToValue(TRawData{0x00, 0xBB}), 1.0);
  // The disabled pattern is not divided: 0xFFFF reads as 65535, not 65535 / 187.
  EXPECT_EQ(ticks.RawToValue(TRawData{0xFF, 0xFF}), 65535.0);
  const TScaledConversion hundredths{2, true, 100.0, false};
  // Read as signed, 0xFF9C is -100, and -100 / 100 gives -1.0.
  EXPECT_DOUBLE_EQ(hundredths.RawToValue(TRawData{0xFF, 0x9C}), -1.0);
  TRawData out(2);
  // The product -1.5 is halfway between -1 and -2. Half to even picks -2, which is 0xFFFE as a
  // signed word.
  hundredths.ValueToRaw(-0.015, out);  // -1.5 hundredths: half to even
  EXPECT_EQ(out, (TRawData{0xFF, 0xFE}));
  // Encoding 65535 with the disabled flag gives all ones back, so the disabled value survives a
  // write.
  ticks.ValueToRaw(65535.0, out);
  EXPECT_EQ(out, (TRawData{0xFF, 0xFF}));
}

TEST(ScaledConversion, ValuesBeyondTheBytesRaiseInsteadOfWrapping) {
  struct TCase {
    TScaledConversion Conv;
    double Value;
  };
  // The refused values are 256 and -1 for an unsigned byte, 32768 and -32769 hundredths for a
  // signed word, 350.5 × 187 = 65543.5 (more than 65535), and NaN.
  for (const TCase& c :
       {TCase{{1, false, 1.0, false}, 256.0}, TCase{{1, false, 1.0, false}, -1.0},
        TCase{{2, true, 100.0, false}, 327.68}, TCase{{2, true, 100.0, false}, -327.69},
        TCase{{2, false, 187.0, false}, 350.5}, TCase{{2, false, 1.0, false}, std::nan("")}}) {
    // The buffer is filled with 0x11 beforehand, so the next check proves that a refused encode
    // writes no byte.
    TRawData out(c.Conv.Length, 0x11);
    EXPECT_THROW(c.Conv.ValueToRaw(c.Value, out), EVariableError) << c.Value;
    EXPECT_EQ(out, TRawData(c.Conv.Length, 0x11)) << c.Value;
  }
  TRawData wrong(3);
  // A three-byte buffer does not match the length of a default-constructed conversion and is
  // refused.
  EXPECT_THROW(TScaledConversion{}.ValueToRaw(1.0, wrong), EVariableError);
}

TEST(ScaledConversion, InstalledOnAVariableRefusesAndKeepsTheOldValue) {
  auto v = Own(TDoubleVariable::CreateParam(nullptr, "S:Time", 2.0, "ms", 2));
  // Installing encodes the current value: 2.0 × 187 = 374, which is 0x0176.
  TScaledConversion{2, false, 187.0, false}.Install(*v);
  EXPECT_DOUBLE_EQ(v->DoubleValue(), 2.0);
  EXPECT_EQ(v->RawData()[0] * 256 + v->RawData()[1], 374);
  // 400 × 187 = 74800 does not fit in two bytes. The write throws, and both the value and the
  // bytes stay at 2.0 and 374.
  EXPECT_THROW(v->SetDoubleValue(400.0), EVariableError);
  EXPECT_DOUBLE_EQ(v->DoubleValue(), 2.0);
  EXPECT_EQ(v->RawData()[0] * 256 + v->RawData()[1], 374);
  // The text follows the variable's own two decimals, not the conversion.
  EXPECT_EQ(v->Formatted(), "2.00");
}

// A parameter holds its default from creation until the device first
// answers, and its bytes carry that default, so a write before the first
// read sends it. Every variable class a scaled value lives in, with each
// kind of encoding.
TEST(ScaledConversion, ParameterKeepsItsDefaultWhenInstalled) {
  struct TCase {
    const char* What;
    std::function<TVariable*()> Make;
    TScaledConversion Conv;
    double Default;
    TRawData Raw;
    const char* Shown;
  };
  // The expected bytes are the default times the scale: 3.0 × 187 = 561 = 0x0231, -1.5 × 100 =
  // -150 = 0xFF6A, 1.25 × 1000 = 1250 = 0x04E2, -0.5 × 100 = -50 = 0xCE, and -2 × 3 = -6 = 0xFFFA.
  const TCase cases[] = {
      {"timer ticks",
       [] { return TDoubleVariable::CreateParam(nullptr, "T", 3.0, "ms", 2); },
       {2, false, 187.0, false},
       3.0,
       {0x02, 0x31},
       "3.00"},
      {"ticks, all ones disabled",
       [] { return TDoubleVariable::CreateParam(nullptr, "T", 1.0, "ms", 2); },
       {2, false, 187.0, true},
       1.0,
       {0x00, 0xBB},
       "1.00"},
      {"the disabled value itself",
       [] { return TDoubleVariable::CreateParam(nullptr, "T", 65535.0, "ms", 2); },
       {2, false, 187.0, true},
       65535.0,
       {0xFF, 0xFF},
       "65535.00"},
      {"signed hundredths",
       [] { return TDoubleVariable::CreateParam(nullptr, "P", -1.5, "bar", 2); },
       {2, true, 100.0, false},
       -1.5,
       {0xFF, 0x6A},
       "-1.50"},
      {"millivolts",
       [] { return TDoubleVariable::CreateParam(nullptr, "U", 1.25, "V", 2); },
       {2, true, 1000.0, false},
       1.25,
       {0x04, 0xE2},
       "1.25"},
      {"signed byte",
       [] { return TDoubleVariable::CreateParam(nullptr, "C", -0.5, "", 1); },
       {1, true, 100.0, false},
       -0.5,
       {0xCE},
       "-0.50"},
      {"integer default",
       [] { return TDoubleVariable::CreateParam(nullptr, "D", 2, "", 1); },
       {1, false, 10.0, true},
       2.0,
       {0x14},
       "2.00"},
      {"word parameter",
       [] { return TWordVariable::CreateParam(nullptr, "W", 3, ""); },
       {2, false, 100.0, false},
       3.0,
       {0x01, 0x2C},
       "3"},
      {"byte parameter",
       [] { return TByteVariable::CreateParam(nullptr, "B", 2.0, ""); },
       {1, false, 10.0, false},
       2.0,
       {0x14},
       "2"},
      {"small integer parameter",
       [] { return TSmallIntVariable::CreateParam(nullptr, "S", -2, ""); },
       {2, true, 3.0, false},
       -2.0,
       {0xFF, 0xFA},
       "-2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::unique_ptr<TVariable> v(c.Make());
    TEventLog log;
    // The log is attached before Install, so any notification the install sent would be caught by
    // the empty-log check below.
    log.Watch(*v);
    c.Conv.Install(*v);
    EXPECT_DOUBLE_EQ(v->DoubleValue(), c.Default);
    EXPECT_TRUE(v->IsDefaultValue());
    EXPECT_EQ(TRawData(v->RawData().begin(), v->RawData().end()), c.Raw);
    EXPECT_EQ(v->Formatted(), c.Shown);
    EXPECT_THAT(log.Take(), IsEmpty());  // creating a state is no change
    // The first answer decides from then on.
    v->SetRawData(TRawData(c.Conv.Length, 0), true);
    EXPECT_EQ(v->DoubleValue(), 0.0);
    // After a device value has replaced it, ResetDefault must re-encode the default into the same
    // bytes as at install.
    v->ResetDefault(false);
    EXPECT_EQ(TRawData(v->RawData().begin(), v->RawData().end()), c.Raw);
  }
}

// A reading shows what its bytes say: installing decodes them and leaves
// them as the device sent them.
TEST(ScaledConversion, ReadingTakesItsValueFromItsBytes) {
  auto word = Own(TWordVariable::Create(nullptr, "W", ""));
  // The reading's bytes are set before the conversion exists. 0x012C is 300, and 300 / 100 gives
  // 3.
  word->SetRawData(TRawData{0x01, 0x2C}, false);
  TScaledConversion{2, false, 100.0, false}.Install(*word);
  EXPECT_EQ(word->IntValue(), 3);
  // Installing a conversion on a reading decodes its bytes but does not rewrite them.
  EXPECT_EQ(TRawData(word->RawData().begin(), word->RawData().end()), (TRawData{0x01, 0x2C}));

  auto time = Own(TDoubleVariable::Create(nullptr, "T", "ms", 2));
  TScaledConversion{2, false, 187.0, true}.Install(*time);
  // A reading created without bytes decodes as 0.
  EXPECT_EQ(time->DoubleValue(), 0.0);
  time->SetRawData(TRawData{0xFF, 0xFF}, false);
  EXPECT_EQ(time->DoubleValue(), 65535.0);
}

// A default the bytes cannot carry is a mistake in the declaration: it is
// named at once, and the variable stays as it was.
TEST(ScaledConversion, DefaultBeyondTheBytesIsRefusedWhenInstalled) {
  // The default 400 ms would need 74800 ticks, more than two bytes can hold.
  auto v = Own(TDoubleVariable::CreateParam(nullptr, "S:Time", 400.0, "ms", 2));
  try {
    TScaledConversion{2, false, 187.0, false}.Install(*v);
    FAIL() << "installed";
  } catch (const EVariableError& e) {
    // The message names the default and the width, so the faulty declaration can be found.
    EXPECT_STREQ(e.what(), "Value (400) does not fit in 2 raw bytes");
  }
  // A refused install leaves neither handler set, the value unconverted and the bytes zero.
  EXPECT_FALSE(v->OnRawToValue());
  EXPECT_FALSE(v->OnValueToRaw());
  EXPECT_EQ(v->DoubleValue(), 400.0);
  EXPECT_EQ(TRawData(v->RawData().begin(), v->RawData().end()), (TRawData{0, 0}));
}

// Synchronising a list with another hands the handlers on: the receiving
// parameters keep their defaults, whatever bytes they were made with.
TEST(ScaledConversion, SynchronisedListKeepsTheDefaults) {
  // The two lists hold variables of the same names and defaults. Only dev gets the conversions,
  // and ui receives them through SyncEvents.
  TVariableList dev, ui;
  for (TVariableList* list : {&dev, &ui}) {
    TDoubleVariable::CreateParam(list, "AppBasic:Time", 3.0, "ms", 2);
    TWordVariable::CreateParam(list, "AppBasic:Level", 3, "V");
  }
  TScaledConversion{2, false, 187.0, true}.Install(*dev.Variables(0));
  TScaledConversion{2, false, 100.0, false}.Install(*dev.Variables(1));
  ui.SyncEvents(dev);
  EXPECT_DOUBLE_EQ(ui.Variables(0)->DoubleValue(), 3.0);
  // ui's own bytes now encode its default with dev's conversion: 3.0 × 187 = 0x0231 and 3 × 100 =
  // 0x012C.
  EXPECT_EQ(TRawData(ui.Variables(0)->RawData().begin(), ui.Variables(0)->RawData().end()),
            (TRawData{0x02, 0x31}));
  EXPECT_EQ(ui.Variables(1)->IntValue(), 3);
  EXPECT_EQ(TRawData(ui.Variables(1)->RawData().begin(), ui.Variables(1)->RawData().end()),
            (TRawData{0x01, 0x2C}));
}

// The user-interface state takes its handlers from the device state when the
// global lists are aligned: its parameters keep their defaults too, and the
// two sides hold the same bytes.
TEST(ScaledConversion, MergedStatesKeepTheDefaults) {
  // The UI global state is built with this section at manager rank. The ui state is created with
  // dev as its second argument.
  TAtomicSection manager{"manager", TAtomicSection::RankManager};
  TGlobalDevState globalDev;
  TGlobalUIState globalUI{manager};
  TBaseDevState dev(&globalDev);
  TBaseDevState ui(&globalUI, &dev);
  for (TBaseDevState* state : {&dev, &ui}) {
    auto* time = TDoubleVariable::CreateParam(state, "AppBasic:Time", 3.0, "ms", 2);
    auto* level = TWordVariable::CreateParam(state, "AppBasic:Level", 3, "V");
    // Only the device side installs conversions. The UI side must get them from the merge and sync
    // below.
    if (state == &dev) {
      TScaledConversion{2, false, 187.0, true}.Install(*time);
      TScaledConversion{2, false, 100.0, false}.Install(*level);
    }
  }
  // Merging the device states comes first, then SyncEvents hands the handlers to the UI list. The
  // checks that follow expect both steps done in this order.
  globalUI.MergeDevStates();
  globalUI.SyncEvents(globalDev);
  for (TVariableList* list : std::initializer_list<TVariableList*>{&globalDev, &globalUI}) {
    EXPECT_DOUBLE_EQ(list->VariableByName("Time")->DoubleValue(), 3.0);
    EXPECT_EQ(TRawData(list->VariableByName("Time")->RawData().begin(),
                       list->VariableByName("Time")->RawData().end()),
              (TRawData{0x02, 0x31}));
    EXPECT_EQ(list->VariableByName("Level")->IntValue(), 3);
    EXPECT_EQ(TRawData(list->VariableByName("Level")->RawData().begin(),
                       list->VariableByName("Level")->RawData().end()),
              (TRawData{0x01, 0x2C}));
  }
  // Taking the handlers on and encoding the defaults must not mark the UI state as modified.
  EXPECT_FALSE(globalUI.Modified());
}

}  // namespace
}  // namespace trel
