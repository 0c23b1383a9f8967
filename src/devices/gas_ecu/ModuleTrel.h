#pragma once

// The gas ECU application module: every request the gas ECU understands,
// each built from the device state, exchanged through the module's
// protocol, length-checked and decoded back into the device state through
// the layout tables of TrelLayouts.h.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devices/BaseModule.h"
#include "devices/DeviceInfo.h"
#include "devices/DeviceMainModule.h"
#include "devices/FirmwareSoftwareCheck.h"
#include "devices/FullInfo.h"
#include "devices/RetryGate.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/TrelCommands.h"
#include "devices/gas_ecu/TrelStateRules.h"

namespace trel {

class TRequestBuilder;
class TSupportedDevices;

// "9600" .. "115200", "???" for a speed the devices do not use; with
// FastSafeAsText the safe default is "STANDARD" and the fast one "FAST".
std::string FormatComBaudRateAsString(TComBaudRate Rate, bool FastSafeAsText,
                                      TComBaudRate SafeDefault, TComBaudRate FastDefault);

// The section sets the application passes to the settings commands.
inline const TSectionNames kTrelConfigurationSections{snAppBasic,  snAppStrategies, snAppPanel,
                                                      snAppNozzle, snAppBank,       snAppConfExtd};
inline const TSectionNames kTrelCalibrationSections{snAppCalibrModel, snAppCalibrMap,
                                                    snAppCalibrCorrsMap};
inline const TSectionNames kTrelDiagnosticSections{snAppDiagnErrors, snAppDiagnInjsTest,
                                                   snAppDiagnTests};

class TModuleTrel : public TBaseModule, public IDeviceMainModule, public ITrelStateContext {
 public:
  static constexpr const char* kModuleName = "Trel";

  // UIParent is the global user-interface state; the device state joins the
  // manager's global device state.
  TModuleTrel(IModuleManager& Manager, IModuleLogic& Logic, TBaseProtocol* Protocol,
              TGlobalDevState* UIParent, TSupportedDevices* Catalogue = nullptr);
  ~TModuleTrel() override;

  std::string GetModuleName() const override { return kModuleName; }

  // ---- Identification
  bool GetTest(bool RepeatCommandIfError) override;
  bool GetInfo() override;
  bool GoToBootloader() override;

  std::string GetOfflineAppFirmwareVersion() const override;
  std::string GetAppFirmwareVersion(TVersionAppFormatOption Option) const override;
  std::string GetBootFirmwareVersion(TVersionBootFormatOption Option) const override;
  std::string GetFullSN(bool UseSeparators) const { return FDeviceInfo->FullSN(UseSeparators); }
  // The serial and hardware line of the status view and settings-file headers;
  // the hosted-function versions and device options come from the user side.
  std::string GetFullInfo(TFullInfoType InfoType) const;

  // Texts of the factory identification codes. The application type's short
  // form depends on the connected unit's product code (VAZ variants).
  std::string GetKitTypeString(int Code, bool ShortForm) const;
  std::string GetApplicationTypeString(int Code, bool ShortForm) const;
  std::string GetHardwareCylindersString(int Code, bool ShortForm) const;
  std::string GetEmulatorTypeString(int Code, bool ShortForm) const;
  std::string GetProductNameString(int Code, bool ShortForm) const;
  // Whether the identified unit is a product / application type this program
  // serves; the argument receives what is served, for the mismatch message.
  bool CheckProductNameValid(std::string& SupportedPN) const;
  bool CheckApplicationTypeValid(std::string& SupportedAT) const;

  // ---- Readings, configuration and calibration parameters
  // The readings carry the PC's stamp, which the ECU keeps as the author of
  // later changes; under the idle model the gas times shown are the model's.
  bool GetReadings();
  // Readings answers decoded since the module was made: a display polls it
  // to learn that a new set has arrived (any thread).
  std::uint64_t ReadingsCount() const { return FReadingsCount.load(); }
  // The configuration block, and from release J the RGB panel block after
  // it; both must succeed.
  bool ReadConfiguration(const TSectionNames& Sections);
  bool WriteConfiguration(const TSectionNames& Sections);
  bool ReadCalibrationParams(const TSectionNames& Sections);
  bool WriteCalibrationParams(const TSectionNames& Sections);
  // This PC's identifier (0: none) and its clock, for the readings' stamp.
  void SetPCIdentifier(std::uint32_t Value) { FPCIdentifier = Value; }
  void SetClock(std::function<TPCtime()> Clock) { FClock = std::move(Clock); }

  // ---- Calibration tables, one command each, and the plain sequences over
  // their blocks (each stops at the first failure). A map block takes the
  // points the ECU has filled and clears the others.
  bool ReadModel();
  bool WriteModel();
  bool ReadMapPetrolBlock(std::uint8_t Block);
  bool WriteMapPetrolBlock(std::uint8_t Block);
  bool GetMapGasBlock(std::uint8_t Block);
  bool TestWriteMapGasBlock(std::uint8_t Block);
  bool WriteMapPetrol();
  bool TestWriteMapGas();
  bool ReadRpmMapPetrolBlock(std::uint8_t Block);
  bool WriteRpmMapPetrolBlock(std::uint8_t Block);
  bool GetRpmMapGasBlock(std::uint8_t Block);
  bool TestWriteRpmMapGasBlock(std::uint8_t Block);
  bool ReadRpmMapPetrol();
  bool WriteRpmMapPetrol();
  bool GetRpmMapGas();
  bool TestWriteRpmMapGas();
  // Blocks 0..3, and from release C the reducer-temperature block 4.
  bool ReadCorrectionBlock(std::uint8_t Block);
  bool WriteCorrectionBlock(std::uint8_t Block);
  bool ReadCorrections();
  bool WriteCorrections();
  // The corrections map (release B on): one set of ranges, shown in both
  // banks and written from bank 1; each bank's values in two blocks.
  bool ReadMapCorrsRanges();
  bool WriteMapCorrsRanges();
  bool ReadMapCorrsValuesB1Block(std::uint8_t Block) {
    return MapCorrsValuesBlock(1, Block, false);
  }
  bool WriteMapCorrsValuesB1Block(std::uint8_t Block) {
    return MapCorrsValuesBlock(1, Block, true);
  }
  bool ReadMapCorrsValuesB2Block(std::uint8_t Block) {
    return MapCorrsValuesBlock(2, Block, false);
  }
  bool WriteMapCorrsValuesB2Block(std::uint8_t Block) {
    return MapCorrsValuesBlock(2, Block, true);
  }
  bool ReadMapCorrsValuesB1();
  bool WriteMapCorrsValuesB1();
  bool ReadMapCorrsValuesB2();
  bool WriteMapCorrsValuesB2();
  // The incremental reads of the petrol and gas maps: the blocks from the
  // last point read up to the ECU's last point (all of them when the
  // read-all flag is set), the points after it cleared.
  bool ReadMapPetrol();
  bool GetMapGas();
  // One block by rotation (release F on), while the ECU runs on the map's
  // fuel.
  bool GetRotateMapPetrol();
  bool GetRotateMapGas();
  bool ReadAdaptCorrsB1();
  bool WriteAdaptCorrsB1();
  // Release C on.
  bool ReadOBDAdaptTableB1();
  bool ReadOBDAdaptTableB2();
  bool WriteOBDAdaptTableB1();
  bool WriteOBDAdaptTableB2();

  // ---- Commands of this module's own blocks
  bool GetSessionVariables();
  bool ReadDiagnosticParams(const TSectionNames& Sections);
  bool WriteDiagnosticParams(const TSectionNames& Sections);
  bool ReadActualEepromErrors();
  bool WriteEepromErrors();
  bool GetFreezeFrames();
  bool GetATDreadings();
  bool GetChangesList();
  bool GetGasInjEffTestReadings();
  // The RGB driver-panel block (release J and later; the configuration
  // commands send it after the configuration block).
  bool ReadConfigRGBPanel(const TSectionNames& Sections);
  bool WriteConfigRGBPanel(const TSectionNames& Sections);
  // Switches the ECU's link speed (TBaudRateType code); only where fast
  // communication is available. The caller reopens the port after success.
  bool ChangeBaudRate(std::uint8_t Code);

  // ---- Poll
  // Everything the ECU changed by its own procedures, read again.
  bool ReadParametersAfterAutoVerify();
  // A cleared map is read whole at the next map read, not block by block.
  void ReadAllMapBlocksNext(bool Petrol) {
    (Petrol ? FReadAllPetrolMapBlocks : FReadAllGasMapBlocks) = true;
  }
  bool ReadParametersAfterAutoSetup();
  // Every active cylinder reports a petrol time.
  bool HasAllTbReadings() const;
  bool CanDetectIgnitionSequence() const;
  // The change flags' re-reads, each paced after a failure.
  enum TReReadGroup : std::uint8_t {
    rrConfiguration,
    rrModel,
    rrAutoVerify,
    rrErrors,
    rrPetrolMap,
    rrGasMap,
    rrMapAdaptation,
    rrOBDAdapt,
    rrPsysCorrections,
    rrCount
  };

  // ---- Actions
  // The sections a settings file of the gas ECU holds.
  static TSectionNames FileSections();
  bool DoAction(std::uint8_t Param) override;
  bool DoAction(TDoActionTrel Action) { return DoAction(static_cast<std::uint8_t>(Action)); }

  // ---- Version gates
  // The identity record's release (from the information answer) compared
  // as a letter; the first text of List decides.
  bool CheckMinReleaseVersion(std::string_view List) const;
  bool CheckMaxReleaseVersion(std::string_view List) const;
  // As CheckMinReleaseVersion, with the release byte of the test answer.
  bool CheckTestMinReleaseVersion(std::string_view List) const;
  // " J": how the user interface names the release a feature needs.
  std::string ChooseVersion(std::string_view List) const;
  bool CheckFastCommunicationAvailable() const;
  // 3 from release J, 2 from E, 1 before.
  int DetectMapCorrsVariant() const;

  // ---- Computations on the tables (user-interface state)
  // The gas-pressure corrections for a working pressure (bar): ranges and
  // values of points 0..18 from the fixed table, point 19's value as 18's.
  void CalculateStandardPsysInt(double AWorkPress);
  // A new limit of the map adaptation: the adaptation table's values are
  // held within it, the limit is written and, when a value had to change,
  // the table after it. False when a write failed.
  bool UpdateMosaMaxCorr(int NewValue);
  // The last model point in use (the one before the first empty point), -1
  // when the model is empty.
  int LastUsedModelPoint() const;
  // The model page's edits of the gas times: Move adds Delta ms to every
  // point in use, Tilt multiplies points 1 .. last by Factor; neither goes
  // below 0. Both mark the model as changed by hand.
  void MoveModel(double Delta);
  void TiltModel(double Factor);
  // The presets of the temperature corrections: the standard ranges and a
  // row of values.
  // The manifold pressure range (bar) the auto-verification collects in,
  // into LocalAutoVerifyPcolMin/Max: 0.8..1.5 for a turbo engine, else
  // 0.6..0.95 (0.6..0.9 before release F).
  void CalculateAutoVerifyPcolRange();
  // What the fitter is asked to do while the ECU verifies its model
  // ("Drive car in specific rpm range (1200-3000) and ..."), the range
  // recomputed first.
  std::string PrepareAutoVerifyMessage();
  enum TCorrectionPreset : std::uint8_t {
    cpsTgasLow,
    cpsTgasMedium,
    cpsTgasHigh,
    cpsTredLow,
    cpsTredMedium,
    cpsTredHigh,
  };
  void SetCorrectionPreset(TCorrectionPreset Preset);

  // ---- Predicates
  bool IsActiveCylinder(int Cylinder) const;
  int ConvertActiveCylinder(int Cylinder) const { return Cylinder; }
  // "BANK 1 (Inj: 1, 3)" or "BANK 2 (None)".
  std::string GetBankInjectorsString(int Bank) const;
  bool AppTypeStandard() const { return AppTypeIs(1); }
  bool AppTypePlus() const { return AppTypeIs(2); }
  bool AppTypeProfessional() const { return AppTypeIs(3); }
  bool AppTypeProfessionalPlus() const { return AppTypeIs(4); }
  bool EmulatorRL() const;
  bool WorkTypeNormalActive() const { return WorkTypeIs(0); }
  bool WorkTypeCalibrationActive() const { return WorkTypeIs(1); }
  bool WorkTypeAutoSetupActive() const { return WorkTypeIs(2); }
  bool WorkTypeGasInjsEfficiencyTestActive() const { return WorkTypeIs(3); }
  bool WorkTypeAutoSetupWithCalibrationActive() const { return WorkTypeIs(4); }
  bool ServiceModeActive() const;
  bool NoPetrolAddActive() const;
  // The ECU asks for a newer PC program than AppVersion ("1.2.3.4").
  TFirmwareSoftwareCheck IncompatibleFirmwareSoftware(std::string_view AppVersion) const;

  // ---- State the actions carry and the answers leave
  TAutoCalibrationParams& AutoCalibrationParams() { return FAutoCalibrationParams; }
  std::int16_t DeviceLockCode() const { return FDeviceLockCode; }
  void SetDeviceLockCode(std::int16_t Value) { FDeviceLockCode = Value; }
  std::uint8_t GasInjsTestSelectedCylindersMask() const {
    return FGasInjsTestSelectedCylindersMask;
  }
  void SetGasInjsTestSelectedCylindersMask(std::uint8_t Value) {
    FGasInjsTestSelectedCylindersMask = Value;
  }
  std::uint16_t SetRpmFromCamshaft() const { return FSetRpmFromCamshaft; }
  void SetSetRpmFromCamshaft(std::uint16_t Value) { FSetRpmFromCamshaft = Value; }
  std::uint8_t RelayEmulatorOnOffMask() const { return FRelayEmulatorOnOffMask; }
  void SetRelayEmulatorOnOffMask(std::uint8_t Value) { FRelayEmulatorOnOffMask = Value; }
  std::uint16_t RpmWithoutAverage() const { return FRpmWithoutAverage; }
  std::uint8_t TestModeInitResult() const { return FTestModeInitResult; }
  bool IsTestModeRequest() const { return FIsTestModeRequest; }
  bool IsTestModeInit() const { return FIsTestModeInit; }
  bool IsTestModeInitCanErr() const { return FIsTestModeInitCanErr; }
  bool IsTestModeActive() const { return FIsTestModeActive; }
  bool IsNormalModeActive() const { return FIsNormalModeActive; }
  bool WriteSettingsPerformed() const { return FWriteSettingsPerformed; }
  void SetWriteSettingsPerformed(bool Value) { FWriteSettingsPerformed = Value; }
  bool ShowWrongPanelDialog() const { return FShowWrongPanelDialog; }
  void SetShowWrongPanelDialog(bool Value) { FShowWrongPanelDialog = Value; }

  TDeviceInfo& DeviceInfo() const { return *FDeviceInfo; }
  TDevStateTrel& DevStateTrel() { return FDevState; }
  TUIStateTrel& UIStateTrel() { return FUIState; }

  // ---- Module frame
  void AddRecorderVariables(TVariableRecList& RecList) override;
  void IsVariableRecordable(const TVariable& Variable, bool& Available) override {
    (void)Variable;
    (void)Available;
  }
  void InitCommunication() override;
  void PrepareFileSections(TSectionNames& Sections) override;
  void ReadInitParameters() override;
  void TimerThreadWorkStep() override;
  // Writes the groups of settings the options name; a failing step does not
  // stop the others (the session errors tell of it).
  void WriteAllParameters(TDataTransferOptions DataOptions) override;
  // The settings and the model written as they stand, then the collected
  // maps cleared on the ECU.
  void SetFactorySettings() override;
  // The standard values of the sections given (all when none) into the
  // user-interface state; nothing is sent.
  void SetStandardSettings(const TSectionNames& Sections) override;
  // The firing order as "1 - 3 - 4 - 2", "Not detected yet" or "Invalid
  // sequence"; Incomplete tells that some position had no cylinder.
  std::string GetIgnitionSequenceString(bool& Incomplete) const;

  // ---- What the state's rules ask
  bool StateModuleCompatible() const override { return ModuleCompatible(); }
  bool StateReleaseAtLeast(std::string_view Letter) const override {
    return CheckMinReleaseVersion(Letter);
  }
  bool StateColouringAllowed() const override;

 protected:
  TBaseDevState* DevState() const override { return const_cast<TDevStateTrel*>(&FDevState); }
  std::string SessionTag() const override { return "[Trel]"; }
  const TActionAnswer* FindActionAnswer(std::uint8_t Code) const override;

 private:
  // The test exchange. An answer that is not a gas ECU's (no release
  // letter, another product family) takes the module's compatibility away
  // again.
  TCommandSession TestSession();
  bool AfterTest(bool Answered);
  // The release byte of the identity record, as the layouts take it.
  std::uint8_t Release() const;
  // A read of a block laid out by Layout into the device state.
  TCommandSession BlockSession(std::string Name, std::uint8_t Command, const TBlockLayout& Layout,
                               std::size_t Minimum, TSectionNames Received);
  // Appends Layout's bytes from the device state; a value wider than its
  // place is sent at the nearest value it holds and reported as an error
  // of the session named SessionName.
  void EncodeAndReport(TRequestBuilder& Request, const TBlockLayout& Layout,
                       const std::string& SessionName);
  // A write of Layout's block, answered and decoded like its read.
  TCommandSession WriteBlockSession(std::uint8_t Command, const TBlockLayout& WriteLayout,
                                    TCommandSession Read, TSectionNames Sent);
  // A read of one block of a table: the request carries the block number,
  // the answer echoes it before the data.
  TCommandSession TableBlockSession(std::string Name, std::uint8_t Command, std::uint8_t Block,
                                    const TBlockLayout& Layout, std::size_t Minimum,
                                    TSectionNames Received);
  // Its write: the block number, the layout, then Trailer's byte if any.
  TCommandSession TableWriteSession(std::uint8_t Command, std::uint8_t Block,
                                    const TBlockLayout& Layout, TCommandSession Read,
                                    std::function<std::uint8_t()> Trailer);
  // Stages, after a map block's points: the class centres of the first
  // Valid points of the block, the others cleared.
  void StageMapPoints(TAnswerDecoder& Reader, TTrelStateVar Map, std::size_t First,
                      std::size_t Count, std::int32_t Valid);
  // Points of the block whose four bytes are not all zero.
  std::uint8_t FilledMapPoints(TTrelStateVar Map, std::size_t First, std::size_t Count) const;
  bool MapBlock(bool Petrol, std::uint8_t Block, bool Write);
  bool RpmMapBlock(bool Petrol, std::uint8_t Block, bool Write);
  bool EveryRpmBlock(bool (TModuleTrel::*Step)(std::uint8_t));
  // Blocks First..Last of one table, in order, stopping at the first that
  // fails; a write stopped half-way is told with the blocks already sent.
  bool EveryBlock(std::string_view Table, std::uint8_t First, std::uint8_t Last, bool Write,
                  const std::function<bool(std::uint8_t)>& Step);
  bool CorrectionBlock(std::uint8_t Block, bool Write);
  bool EveryCorrectionBlock(bool Write);
  bool MapCorrsRanges(bool Write);
  bool MapCorrsValuesBlock(int Bank, std::uint8_t Block, bool Write);
  bool EveryMapCorrsValuesBlock(int Bank, bool Write);
  bool Table25(const TBlockLayout& Layout, std::string Name, std::uint8_t Read,
               std::optional<std::uint8_t> Write, TSectionName Section);
  // The standard model and corrections-map ranges into the user-interface
  // state.
  void SetStandardModel();
  void SetStandardMapCorrRanges();
  // The user-interface state's rules on configuration changes.
  void InstallConfigRules();
  void SetFlag(TTrelUIVar Flag, bool Value);
  void ApplyGasInjectorDrive();
  void ApplyTurboRanges();
  void ApplyRpmCorrectionRange();
  void UpdateInjectorsCorrActive();
  void UpdatePanelRgbPreview();
  bool UIFlag(TTrelUIVar View) const;
  // Runs Read when Flag is set and the group's gate is open; a failure is
  // reported and closes the gate for a while. True when Read ran and
  // succeeded.
  bool ReRead(TReReadGroup Group, bool Flag, const std::function<bool()>& Read);
  void StepFlagReReads(TThreadOptions Options);
  void StepPageReads(TThreadOptions Options);
  // The incremental read of one map (Petrol or gas).
  bool ReadMapIncrementally(bool Petrol);
  bool RotateMap(bool Petrol);
  TByteArray ActionData(TActionData Data) const;
  // Under the idle model: the gas times the model gives for the petrol
  // times of this answer, staged after the reported ones.
  void SubstituteModelGasTimes(TAnswerDecoder& Reader);
  TSectionNames ActionSentSections(TActionData Data) const;
  void BuildActionAnswers();
  bool AppTypeIs(int Type) const;
  bool WorkTypeIs(int Type) const;
  void InstallBaudRateTexts();

  TDevStateTrel FDevState;
  TUIStateTrel FUIState;
  std::unique_ptr<TDeviceInfo> FDeviceInfo;
  bool FForeignDevice = false;
  // How each answer class is judged, by TActionAnswerClass.
  std::array<TActionAnswer, 10> FActionAnswers;

  TAutoCalibrationParams FAutoCalibrationParams;
  std::int16_t FDeviceLockCode = 0;
  bool FReadAllPetrolMapBlocks = false;
  bool FReadAllGasMapBlocks = false;
  std::uint8_t FRotatePetrolMapIdx = 0;
  std::uint8_t FRotateGasMapIdx = 0;
  bool FWriteSettingsPerformed = false;
  bool FPanelRgbLocalVarsInitialized = false;
  std::uint32_t FTick1 = 0, FTick2 = 0, FTick3 = 0, FTick4 = 0;
  std::uint8_t FTestModeInitResult = 0;
  bool FIsTestModeRequest = false;
  bool FIsTestModeInit = false;
  bool FIsTestModeInitCanErr = false;
  bool FIsTestModeActive = false;
  bool FIsNormalModeActive = false;
  std::uint8_t FRelayEmulatorOnOffMask = 0;
  std::uint16_t FRpmWithoutAverage = 0;
  std::uint32_t FPCIdentifier = 0;
  std::function<TPCtime()> FClock;
  std::uint8_t FGasInjsTestSelectedCylindersMask = 255;
  std::uint16_t FSetRpmFromCamshaft = 0;
  bool FShowWrongPanelDialog = false;
  std::array<TRetryGate, rrCount> FReReadGates;
  std::atomic<std::uint64_t> FReadingsCount{0};
};

}  // namespace trel
