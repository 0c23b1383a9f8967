#pragma once

// The gas injectors the ECU can drive: for each injector type code (the
// value of ConfigGasInjectors) its name, the control type that sets the
// drive parameters, the initial gas-time offsets auto-calibration starts
// from and the shortest injection time; and for each control type the
// full-open time (timer ticks), PWM frequency and PWM duty bytes.

#include <array>
#include <cstdint>
#include <optional>

#include "model/Translator.h"

namespace trel {

struct TGasInjectorDrive {
  std::uint16_t FullOpenTicks;  // 187 a millisecond
  std::uint8_t PwmFrequency;
  std::uint8_t PwmDuty;
};

struct TGasInjector {
  // Marked, translated where shown; types without a maker's name carry
  // their code.
  const char* Name;
  std::uint8_t ControlType;
  double OffsetLpg, OffsetCng;  // ms
  double MinInjectionTime;      // ms
};

// clang-format off
inline constexpr std::array<TGasInjectorDrive, 33> kGasInjectorDrives{{
    {561, 63, 25},  {935, 125, 50}, {617, 125, 38}, {9350, 0, 0},   {654, 125, 38},
    {542, 125, 25}, {953, 125, 31}, {766, 125, 23}, {654, 125, 19}, {822, 125, 38},
    {654, 125, 31}, {598, 125, 19}, {691, 125, 25}, {374, 63, 16},  {486, 63, 12},
    {467, 125, 24}, {448, 125, 24}, {561, 125, 19}, {374, 63, 16},  {579, 125, 38},
    {691, 125, 25}, {486, 114, 30}, {561, 125, 31}, {561, 125, 38}, {374, 125, 38},
    {598, 125, 38}, {654, 125, 31}, {654, 125, 43}, {691, 125, 31}, {598, 125, 42},
    {598, 125, 45}, {392, 125, 32}, {598, 125, 42},
}};

inline constexpr std::array<TGasInjector, 44> kGasInjectors{{
    {TrNoop("Unknown"),                 0, 1.1, 1.1, 1.6},
    {"MATRIX (5ohms)",                 13, 0.3, 0.3, 1.6},
    {"OMVL REG Superlight",             2, 0.9, 0.5, 2.5},
    {"VALTEK 30,37 (3ohms)",            9, 1.7, 1.7, 3.5},
    {"AG (12ohms)",                     3, 1.1, 1.1, 2.5},
    {"ZAVOLI",                          1, 1.5, 1.5, 2.5},
    {TrNoop("Injector 6"),             12, 1.0, 1.0, 2.0},
    {"MWM-FOCUS",                       2, 0.9, 0.9, 2.5},
    {"TAURUS",                         15, 0.7, 0.7, 2.5},
    {"ROMANO",                          1, 1.5, 1.5, 2.5},
    {"ROMANO-FAST",                     1, 1.5, 1.5, 2.5},
    {"MILANO (3ohms)",                  1, 1.7, 1.7, 3.5},
    {"RAIL IG1,IG2 (3ohms)",            6, 1.5, 1.5, 3.5},
    {"VALTEK 30,37 (1ohm)",            11, 0.8, 0.8, 2.5},
    {"RAIL IG1,IG2 (1ohm)",             8, 0.8, 0.8, 2.5},
    {"NXGAS (3ohms)",                   1, 1.5, 1.5, 2.5},
    {"NXGAS (1ohm)",                    0, 0.8, 0.8, 2.5},
    {"PLANI jet",                      16, 0.8, 0.8, 2.5},
    {"KEIHIN (1ohm)",                  17, 0.8, 0.8, 1.5},
    {"MATRIX (3ohms)",                 18, 0.3, 0.3, 1.1},
    {"KOLTEC",                          0, 1.1, 1.1, 2.5},
    {"RAIL HORIZON IG3(E3)",            4, 1.1, 1.1, 2.0},
    {"RAIL HORIZON IG3(E2)",            5, 1.1, 1.1, 2.0},
    {"RAIL IG1,IG2 (2ohms)",            7, 0.9, 0.9, 2.5},
    {"VALTEK 30,37 (2ohms)",           10, 0.9, 0.9, 2.5},
    {"MATRIX (2ohms)",                 14, 0.3, 0.3, 1.2},
    {"HANA (1.9ohms)",                 23, 1.1, 1.1, 1.9},
    {"VALTEK TYPE34",                  19, 1.1, 1.1, 2.5},
    {TrNoop("Injector 28"),            20, 0.8, 0.8, 1.6},
    {"MATRIX HS (2ohms)",              21, 0.8, 0.8, 1.6},
    {"HANA (1.3ohms)",                 22, 1.1, 1.1, 1.9},
    {"WGS",                            24, 1.2, 1.2, 1.3},
    {"BARRACUDA (1.9ohms)",            25, 1.3, 1.3, 1.9},
    {"TOMASETTO IT01",                  6, 1.5, 1.5, 2.5},
    {"TORELLI (3ohms)",                 6, 1.5, 1.5, 2.5},
    {"TORELLI (2ohms)",                 7, 0.9, 0.9, 2.5},
    {"AEB iPLUS (2ohms)",              26, 0.9, 0.9, 2.5},
    {"OMVL GEMINI",                    27, 0.9, 0.5, 2.3},
    {"RAIL Navajo IG7",                 5, 1.1, 1.1, 1.6},
    {TrNoop("Injector 39"),            29, 1.3, 1.3, 1.8},
    {"BRC",                            28, 1.3, 1.3, 2.0},
    {TrNoop("Injector 41"),            30, 1.3, 1.3, 2.0},
    {TrNoop("Injector 42"),            31, 1.1, 1.1, 1.1},
    {TrNoop("Injector 43"),            32, 1.3, 1.3, 1.6},
}};
// clang-format on

// The injector of a type code; none above the table.
inline std::optional<TGasInjector> GasInjector(int Code) {
  if (Code < 0 || Code >= static_cast<int>(kGasInjectors.size())) return std::nullopt;
  return kGasInjectors[static_cast<std::size_t>(Code)];
}

inline const TGasInjectorDrive& GasInjectorDrive(const TGasInjector& Injector) {
  return kGasInjectorDrives.at(Injector.ControlType);
}

}  // namespace trel
