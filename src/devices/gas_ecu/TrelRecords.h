#pragma once

// Records of the gas ECU's catalogue: groups of variables named by the
// record's name followed by the field ("EepromError_12_Action"), added to
// the state in field order. A record array in the state's table is the
// fields of element 0, then those of element 1, and so on.

#include <array>
#include <cstddef>

#include "devices/gas_ecu/TrelStateRules.h"
#include "model/VariableDescriptor.h"

namespace trel {

// Short names the catalogue rows are written with: the variable classes and
// the conversion marks (T, TR, C, ...).
namespace catalogue {
inline constexpr TVariableClass Byte = TVariableClass::Byte;
inline constexpr TVariableClass Word = TVariableClass::Word;
inline constexpr TVariableClass SmallInt = TVariableClass::SmallInt;
inline constexpr TVariableClass Int = TVariableClass::Int;
inline constexpr TVariableClass Double = TVariableClass::Double;
inline constexpr TVariableClass Single = TVariableClass::Single;
inline constexpr TVariableClass Flags = TVariableClass::BoolByte;
inline constexpr TVariableClass Text = TVariableClass::String;
using enum TConversionMark;
}  // namespace catalogue

// clang-format off
// An idle or model point of the model. The conversion is the element's:
// TR for idle points, TRD for model points.
enum TModelPointField : std::size_t { mpTb, mpTg, mpFieldCount };
constexpr TVariableDescriptor ModelPointField(TConversionMark Conversion, std::string_view Field) {
  return Param(snAppModel, TVariableClass::Double, 65535, Conversion, "ms").Shown("%.1f").OfField(Field);
}
inline constexpr TVariableDescriptor kIdlePointFields[] = {
    ModelPointField(TConversionMark::TR, "Tb"),
    ModelPointField(TConversionMark::TR, "Tg"),
};
inline constexpr TVariableDescriptor kModelPointFields[] = {
    ModelPointField(TConversionMark::TRD, "Tb"),
    ModelPointField(TConversionMark::TRD, "Tg"),
};

// A point of a petrol or gas map: the average time at an operating class,
// and the class centre the program works out from the session constants.
enum TMapPointField : std::size_t { mapTb, mapRpmClass, mapPcolClass, mapLocalRpm, mapLocalPcol, mapFieldCount };
constexpr auto MapPointFields(TSectionName Section) {
  return std::array<TVariableDescriptor, mapFieldCount>{{
      Param(Section, TVariableClass::Double, 0, TConversionMark::T, "ms").OfField("Tb"),
      Param(Section, TVariableClass::Byte, 0).OfField("RpmClass"),
      Param(Section, TVariableClass::Byte, 0).OfField("PcolClass"),
      Reading(Section, TVariableClass::Single, TConversionMark::None, "r/min").OfField("LocalRpm"),
      Reading(Section, TVariableClass::Single, TConversionMark::None, "bar").OfField("LocalPcol"),
  }};
}

inline constexpr auto kMapPetrolFields = MapPointFields(snAppMapPetrol);
inline constexpr auto kMapGasFields = MapPointFields(snAppMapGas);
inline constexpr auto kMapPetrol2000Fields = MapPointFields(snAppMapPetrol2000);
inline constexpr auto kMapPetrol3000Fields = MapPointFields(snAppMapPetrol3000);
inline constexpr auto kMapPetrol4000Fields = MapPointFields(snAppMapPetrol4000);
inline constexpr auto kMapPetrol5000Fields = MapPointFields(snAppMapPetrol5000);
inline constexpr auto kMapPetrol6000Fields = MapPointFields(snAppMapPetrol6000);
inline constexpr auto kMapGas2000Fields = MapPointFields(snAppMapGas2000);
inline constexpr auto kMapGas3000Fields = MapPointFields(snAppMapGas3000);
inline constexpr auto kMapGas4000Fields = MapPointFields(snAppMapGas4000);
inline constexpr auto kMapGas5000Fields = MapPointFields(snAppMapGas5000);
inline constexpr auto kMapGas6000Fields = MapPointFields(snAppMapGas6000);

// A point of a linear correction: the range (its unit and conversion by the
// correction) and the signed percentage.
enum TCorrectionPointField : std::size_t { cpRange, cpValue, cpFieldCount };
constexpr auto CorrectionPointFields(TSectionName Section, TConversionMark RangeConversion,
                                     std::string_view Unit, std::string_view Format,
                                     TTextRule RangeText = nullptr) {
  return std::array<TVariableDescriptor, cpFieldCount>{{
      Param(Section, TVariableClass::Double, 0, RangeConversion, Unit, 1).Shown(Format).WithText(RangeText).OfField("Range"),
      Param(Section, TVariableClass::Double, 0, TConversionMark::S, "%", 1).WithText(&TTrelTextRules::IntValue).OfField("Value"),
  }};
}

// The five linear corrections: range unit, conversion and format by correction.
inline constexpr auto kCorrPsysFields = CorrectionPointFields(snAppCorrPsys, TConversionMark::B100, "bar", "%.1f");
inline constexpr auto kCorrTgasFields = CorrectionPointFields(snAppCorrTgas, TConversionMark::S, "C.deg", {}, &TTrelTextRules::IntValue);
inline constexpr auto kCorrRpmFields = CorrectionPointFields(snAppCorrRpm, TConversionMark::M100, "r/min", {}, &TTrelTextRules::IntValue);
inline constexpr auto kCorrPcolFields = CorrectionPointFields(snAppCorrPcol, TConversionMark::B100, "bar", "%.1f");
inline constexpr auto kCorrTredFields = CorrectionPointFields(snAppCorrTred, TConversionMark::S, "C.deg", {}, &TTrelTextRules::IntValue);

// A diagnostic trouble record of the ECU.
enum TEepromErrorField : std::size_t {
  eeRecordingActive, eeAction, eeOccursCount, eeTimeOfLastOccurOverflow, eeTimeOfLastOccur, eeFieldCount,
};
inline constexpr TVariableDescriptor kEepromErrorFields[] = {
    Param(snAppErrors, TVariableClass::Byte, 1).OfField("RecordingActive"),
    Param(snAppErrors, TVariableClass::Byte, 0).OfField("Action"),
    Reading(snAppErrors, TVariableClass::Byte).OfField("OccursCount"),
    Reading(snAppErrors, TVariableClass::Byte).OfField("TimeOfLastOccurOverflow"),
    Reading(snAppErrors, TVariableClass::Byte, TConversionMark::None, "hour").OfField("TimeOfLastOccur"),
};

// What the ECU stored when a trouble code was set.
enum TFreezeFrameField : std::size_t {
  ffErrorCode, ffRpm, ffTb, ffTg, ffPsys, ffPcol, ffSupplyVolt, ffOccursCount, ffTred, ffTgas,
  ffLoadTb, ffLoadTg, ffTankLevel, ffFieldCount,
};
inline constexpr TVariableDescriptor kFreezeFrameFields[] = {
    Reading(snAppFreezeFrame, TVariableClass::Byte).OfField("ErrorCode"),
    Reading(snAppFreezeFrame, TVariableClass::Word, TConversionMark::None, "r/min").OfField("Rpm"),
    Reading(snAppFreezeFrame, TVariableClass::Double, TConversionMark::T, "ms").OfField("Tb"),
    Reading(snAppFreezeFrame, TVariableClass::Double, TConversionMark::T, "ms").OfField("Tg"),
    Reading(snAppFreezeFrame, TVariableClass::Double, TConversionMark::C, "bar").OfField("Psys"),
    Reading(snAppFreezeFrame, TVariableClass::Double, TConversionMark::C, "bar").OfField("Pcol"),
    Reading(snAppFreezeFrame, TVariableClass::Double, TConversionMark::C, "V").OfField("SupplyVolt"),
    Reading(snAppFreezeFrame, TVariableClass::Byte).OfField("OccursCount"),
    Reading(snAppFreezeFrame, TVariableClass::Double, TConversionMark::C, "C.deg").Shown("%.1f").Since('C').OfField("Tred"),
    Reading(snAppFreezeFrame, TVariableClass::Double, TConversionMark::C, "C.deg").Shown("%.1f").Since('C').OfField("Tgas"),
    Reading(snAppFreezeFrame, TVariableClass::Byte, TConversionMark::None, "%").Since('C').OfField("LoadTb"),
    Reading(snAppFreezeFrame, TVariableClass::Byte, TConversionMark::None, "%").Since('C').OfField("LoadTg"),
    Reading(snAppFreezeFrame, TVariableClass::Double, TConversionMark::L, "V", 1).Since('K').OfField("TankLevel"),
};
// clang-format on

}  // namespace trel
