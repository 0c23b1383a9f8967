// The gas ECU's readings and its two settings blocks: configuration (with
// the RGB panel block of release J and later) and calibration parameters.

#include <chrono>
#include <ctime>

#include "devices/RequestBuilder.h"
#include "devices/gas_ecu/IdleModel.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "devices/gas_ecu/TrelLayouts.h"

namespace trel {

namespace {

// The shortest answer each block accepts, in bytes. The static_asserts below tie these numbers to
// the layouts, so a layout edit that changes the length fails the build.
constexpr std::size_t kReadingsMinimum = 115;
constexpr std::size_t kConfigurationMinimum = 99;
constexpr std::size_t kCalibrationMinimum = 18;
// The length is computed for release 'A', with the data starting at kAnswerDataOffset.
static_assert(LayoutAnswerLength(kTrelReadingsLayout, 'A', kAnswerDataOffset) == kReadingsMinimum);
static_assert(LayoutAnswerLength(kTrelConfigurationLayout, 'A', kAnswerDataOffset) ==
              kConfigurationMinimum);
static_assert(LayoutAnswerLength(kTrelCalibrationLayout, 'A', kAnswerDataOffset) ==
              kCalibrationMinimum);

// Offsets of the readings the idle-model rule looks at.
constexpr std::size_t kPanelOutputsAt = 54;
// These offsets count from the answer's start offset, not from the frame's start.
constexpr std::size_t kSystemStateAt = 55;
constexpr std::size_t kStateFlags3At = 95;
// Bits 1 to 4 (0x1E): any of them lit counts as a panel level LED that is on.
constexpr std::uint8_t kPanelLevelLeds = 0x02 | 0x04 | 0x08 | 0x10;
constexpr std::uint8_t kMalfunction = 0x10;
constexpr std::uint8_t kAutoVerifyEnabled = 0x02;
constexpr std::uint8_t kSystemStatePetrol = 3;

// Local wall-clock time to the minute; tm_year counts from 1900 and tm_mon from 0, which is why
// both are adjusted.
TPCtime LocalNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// Sends the most significant byte first: 0x12345678 goes out as 12 34 56 78.
void AppendLong(TRequestBuilder& Request, std::uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    Request.Byte(static_cast<std::uint8_t>(Value >> shift));
}

}  // namespace

// Replaces the decoded gas times with the idle model's when all of these hold: the ECU runs on
// petrol, auto verify is on in the model options, an idle point is ready, a panel level LED is on
// and the malfunction flag is clear. Otherwise the reported times stay.
void TModuleTrel::SubstituteModelGasTimes(TAnswerDecoder& Reader) {
  const std::size_t start = Reader.StartOffset();
  Reader.Seek(start + kPanelOutputsAt);
  const std::uint8_t panel = Reader.Byte();
  Reader.Seek(start + kSystemStateAt);
  const std::uint8_t state = Reader.Byte();
  Reader.Seek(start + kStateFlags3At);
  const std::uint8_t flags3 = Reader.Byte();
  const bool idleModel = state == kSystemStatePetrol &&
                         (FDevState.Var(tvModelBitOptions).IntValue() & kAutoVerifyEnabled) != 0 &&
                         FDevState.Var(tvIdlePointIsReady).IntValue() >= 1 &&
                         (panel & kPanelLevelLeds) != 0 && (flags3 & kMalfunction) == 0;
  if (!idleModel) return;
  // The 15 model points as (Tb, Tg) pairs, taken from the device state.
  std::array<TModelPointValue, 15> points;
  for (std::size_t i = 0; i < points.size(); ++i)
    points[i] = {FDevState.Var(tvModelPoint, i * mpFieldCount + mpTb).DoubleValue(),
                 FDevState.Var(tvModelPoint, i * mpFieldCount + mpTg).DoubleValue()};
  // Rewinds to the answer's start, where the first eight words are the cylinders' petrol times in
  // order.
  Reader.Seek(start);
  for (std::size_t c = 0; c < 8; ++c) {
    // The raw word scaled by 1/187 is what ModelGasTicks gets as petrolMs.
    const double petrolMs = Reader.Word() / 187.0;
    const std::optional<std::uint16_t> ticks = ModelGasTicks(petrolMs, points);
    if (!ticks) continue;  // the model cannot say: the reported time stays
    TVariable& gas = FDevState.Var(tvRealTimeLPG, c);
    // The ticks become the gas time's raw data, high byte first, and are staged so they apply
    // together with the rest of the answer.
    const TRawData raw{static_cast<std::uint8_t>(*ticks >> 8), static_cast<std::uint8_t>(*ticks)};
    Reader.Apply([&gas, raw] { gas.SetRawData(raw, true); });
  }
}

bool TModuleTrel::GetReadings() {
  TCommandSession session = BlockSession("Decode_GetReadings", cmdTrelGetReadings,
                                         kTrelReadingsLayout, kReadingsMinimum, {snAppReadings});
  // The request carries FPCIdentifier and the packed time as four bytes each. FClock, when set,
  // stands in for the local clock.
  session.Prepare = [this] {
    TRequestBuilder request(Protocol()->PreambPC(), cmdTrelGetReadings);
    AppendLong(request, FPCIdentifier);
    AppendLong(request, PackPCtime(FClock ? FClock() : LocalNow()));
    return request.Finish();
  };
  session.Decode = [this](TAnswerDecoder& Reader) {
    // SubstituteModelGasTimes must follow DecodeBlock, because it overrides gas times that
    // DecodeBlock has just staged.
    DecodeBlock(Reader, kTrelReadingsLayout, FDevState.Vars(), Release());
    SubstituteModelGasTimes(Reader);
    // The count rises only when the answer's staged changes are applied.
    Reader.Apply([this] { ++FReadingsCount; });
    return true;
  };
  return RunSession(session);
}

bool TModuleTrel::ReadConfiguration(const TSectionNames& Sections) {
  const bool configuration =
      RunSession(BlockSession("Decode_ReadConfiguration", cmdTrelReadConfiguration,
                              kTrelConfigurationLayout, kConfigurationMinimum, Sections));
  // Before release J there is no panel block.
  if (!CheckMinReleaseVersion("J")) return configuration;
  // The panel block is read even when the configuration was not, so that
  // what can be shown is; the operation failed all the same.
  const bool panel = ReadConfigRGBPanel(Sections);
  return configuration && panel;
}

bool TModuleTrel::WriteConfiguration(const TSectionNames& Sections) {
  const bool configuration = RunSession(
      WriteBlockSession(cmdTrelWriteConfiguration, kTrelConfigurationWriteLayout,
                        BlockSession("Decode_ReadConfiguration", cmdTrelWriteConfiguration,
                                     kTrelConfigurationLayout, kConfigurationMinimum, Sections),
                        Sections));
  // The panel block goes only after a configuration the ECU took: one write
  // the fitter sees fail is one to repeat whole, every edit still unsent.
  if (!configuration || !CheckMinReleaseVersion("J")) return configuration;
  return WriteConfigRGBPanel(Sections);
}

bool TModuleTrel::ReadCalibrationParams(const TSectionNames& Sections) {
  return RunSession(BlockSession("Decode_ReadCalibrationParams", cmdTrelReadCalibrationParams,
                                 kTrelCalibrationLayout, kCalibrationMinimum, Sections));
}

bool TModuleTrel::WriteCalibrationParams(const TSectionNames& Sections) {
  return RunSession(
      WriteBlockSession(cmdTrelWriteCalibrationParams, kTrelCalibrationWriteLayout,
                        BlockSession("Decode_ReadCalibrationParams", cmdTrelWriteCalibrationParams,
                                     kTrelCalibrationLayout, kCalibrationMinimum, Sections),
                        Sections));
}

// The results of the single writes are ignored, so a failing write does not stop the next one.
// Each group runs when its own option or dtoAllOptions is set.
void TModuleTrel::WriteAllParameters(TDataTransferOptions DataOptions) {
  const bool all = DataOptions.Contains(dtoAllOptions);
  if (all || DataOptions.Contains(dtoSettings)) {
    WriteConfiguration(kTrelConfigurationSections);
    WriteCalibrationParams(kTrelCalibrationSections);
    WriteCorrections();
    WriteDiagnosticParams(kTrelDiagnosticSections);
    WriteEepromErrors();
    WriteAdaptCorrsB1();
    if (CheckMinReleaseVersion("B")) {
      WriteMapCorrsRanges();
      WriteMapCorrsValuesB1();
      WriteMapCorrsValuesB2();
    }
    if (CheckMinReleaseVersion("C")) {
      WriteOBDAdaptTableB1();
      WriteOBDAdaptTableB2();
    }
  }
  if (all || DataOptions.Contains(dtoModel)) {
    WriteModel();
    // After the model, the calibration section that belongs to the model is written.
    WriteCalibrationParams({snAppCalibrModel});
  }
  if (all || DataOptions.Contains(dtoPetrolMaps)) {
    WriteMapPetrol();
    WriteRpmMapPetrol();
  }
  // The gas maps only when everything goes, with the test writes.
  if (all) {
    TestWriteMapGas();
    TestWriteRpmMapGas();
  }
}

// Writes the settings and the model from the user-interface state, then clears the petrol and gas
// maps and all RPM maps on the ECU; no map content is written.
void TModuleTrel::SetFactorySettings() {
  WriteAllParameters({dtoSettings, dtoModel});
  DoAction(doACT_APP_clearMapPetrol);
  DoAction(doACT_APP_clearMapGas);
  DoAction(doACT_APP_clearAllPetrolRpmMaps);
  DoAction(doACT_APP_clearAllGasRpmMaps);
}

}  // namespace trel
