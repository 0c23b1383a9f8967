#include <gtest/gtest.h>

#include <cmath>

#include "model/ModelTestSupport.h"
#include "model/ScaledConversion.h"

namespace trel {
namespace {

using test::Own;

// The encodings the devices use; every raw value of each must survive
// raw -> value -> raw (a truncating product would turn raw 1 into 0).
TEST(ScaledConversion, EveryRawValueRoundTrips) {
  const TScaledConversion cases[] = {
      {1, false, 1.0, false},  {1, false, 10.0, true},    {1, true, 100.0, false},
      {2, false, 187.0, true}, {2, false, 187.0, false},  {2, true, 100.0, true},
      {2, true, 100.0, false}, {2, false, 1000.0, false}, {2, false, 3.0, false},
      {2, true, 0.5, false},   {2, false, 2.56, false},   {2, true, 1.0, false},
  };
  for (const TScaledConversion& conv : cases) {
    const std::uint32_t count = conv.Length == 1 ? 0x100 : 0x10000;
    int failures = 0;
    for (std::uint32_t raw = 0; raw < count && failures < 5; ++raw) {
      TRawData bytes(conv.Length);
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[bytes.size() - 1 - i] = static_cast<std::uint8_t>(raw >> (8 * i));
      }
      TRawData back(conv.Length);
      conv.ValueToRaw(conv.RawToValue(bytes), back);
      if (back != bytes) {
        ++failures;
        ADD_FAILURE() << "length " << int{conv.Length} << " scale " << conv.Scale << " raw " << raw;
      }
    }
  }
}

TEST(ScaledConversion, DecodesScaledSignedAndDisabled) {
  const TScaledConversion ticks{2, false, 187.0, true};
  EXPECT_DOUBLE_EQ(ticks.RawToValue(TRawData{0x00, 0xBB}), 1.0);
  EXPECT_EQ(ticks.RawToValue(TRawData{0xFF, 0xFF}), 65535.0);
  const TScaledConversion hundredths{2, true, 100.0, false};
  EXPECT_DOUBLE_EQ(hundredths.RawToValue(TRawData{0xFF, 0x9C}), -1.0);
  TRawData out(2);
  hundredths.ValueToRaw(-0.015, out);  // -1.5 hundredths: half to even
  EXPECT_EQ(out, (TRawData{0xFF, 0xFE}));
  ticks.ValueToRaw(65535.0, out);
  EXPECT_EQ(out, (TRawData{0xFF, 0xFF}));
}

TEST(ScaledConversion, ValuesBeyondTheBytesRaiseInsteadOfWrapping) {
  struct TCase {
    TScaledConversion Conv;
    double Value;
  };
  for (const TCase& c :
       {TCase{{1, false, 1.0, false}, 256.0}, TCase{{1, false, 1.0, false}, -1.0},
        TCase{{2, true, 100.0, false}, 327.68}, TCase{{2, true, 100.0, false}, -327.69},
        TCase{{2, false, 187.0, false}, 350.5}, TCase{{2, false, 1.0, false}, std::nan("")}}) {
    TRawData out(c.Conv.Length, 0x11);
    EXPECT_THROW(c.Conv.ValueToRaw(c.Value, out), EVariableError) << c.Value;
    EXPECT_EQ(out, TRawData(c.Conv.Length, 0x11)) << c.Value;
  }
  TRawData wrong(3);
  EXPECT_THROW(TScaledConversion{}.ValueToRaw(1.0, wrong), EVariableError);
}

TEST(ScaledConversion, InstalledOnAVariableRefusesAndKeepsTheOldValue) {
  auto v = Own(TDoubleVariable::CreateParam(nullptr, "S:Time", 2.0, "ms", 2));
  TScaledConversion{2, false, 187.0, false}.Install(*v);
  v->SetDoubleValue(2.0);
  EXPECT_EQ(v->RawData()[0] * 256 + v->RawData()[1], 374);
  EXPECT_THROW(v->SetDoubleValue(400.0), EVariableError);
  EXPECT_DOUBLE_EQ(v->DoubleValue(), 2.0);
  EXPECT_EQ(v->RawData()[0] * 256 + v->RawData()[1], 374);
  EXPECT_EQ(v->Formatted(), "2.00");
}

}  // namespace
}  // namespace trel
