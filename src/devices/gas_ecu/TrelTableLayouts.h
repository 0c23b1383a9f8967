#pragma once

// Byte layouts of the gas ECU's calibration tables: the model, the petrol
// and gas map blocks, the RPM-map blocks, the linear correction blocks, the
// corrections map (ranges and the value blocks of each bank) and the
// adaptation tables. Offsets count from the first data byte, which follows
// the echoed block number where the request carries one. The same layout
// serves the read answer and the write request.

#include <array>
#include <cstddef>
#include <cstdint>

#include "devices/BlockLayout.h"
#include "devices/gas_ecu/DevStateTrel.h"

namespace trel {

namespace trel_tables {

constexpr std::uint16_t At(std::size_t Offset) { return static_cast<std::uint16_t>(Offset); }

// Points First .. First + Count - 1 of a map whose records start at Map:
// Tb (word), RpmClass, PcolClass, four bytes a point.
template <std::size_t Count>
constexpr std::array<TLayoutRow, 3 * Count> MapPointRows(TTrelStateVar Map, std::size_t First) {
  std::array<TLayoutRow, 3 * Count> rows{};
  for (std::size_t i = 0; i < Count; ++i) {
    const std::size_t point = Map + (First + i) * mapFieldCount;
    rows[3 * i] = {point + mapTb, At(4 * i), 2};
    rows[3 * i + 1] = {point + mapRpmClass, At(4 * i + 2), 1};
    rows[3 * i + 2] = {point + mapPcolClass, At(4 * i + 3), 1};
  }
  return rows;
}

// A correction block: the ranges of points 0..18, then the values of
// points 0..19 (the range of point 19 stays with the program).
constexpr std::array<TLayoutRow, 39> CorrectionRows(TTrelStateVar Table, char Release = 'A') {
  std::array<TLayoutRow, 39> rows{};
  for (std::size_t i = 0; i < 19; ++i)
    rows[i] = {Table + i * cpFieldCount + cpRange, At(i), 1, Release};
  for (std::size_t i = 0; i < 20; ++i)
    rows[19 + i] = {Table + i * cpFieldCount + cpValue, At(19 + i), 1, Release};
  return rows;
}

// Rows 6 x Block .. 6 x Block + 5 of a bank's 12 x 12 corrections, each
// row's twelve columns in turn, one signed byte each (release B on).
constexpr std::array<TLayoutRow, 72> MapCorrsValueRows(TTrelStateVar Values, std::size_t Block) {
  std::array<TLayoutRow, 72> rows{};
  for (std::size_t i = 0; i < 72; ++i) rows[i] = {Values + 72 * Block + i, At(i), 1, 'B'};
  return rows;
}

// A 5 x 5 adaptation table row by row, one signed byte each.
constexpr std::array<TLayoutRow, 25> Table25Rows(TTrelStateVar Table, char Release = 'A') {
  std::array<TLayoutRow, 25> rows{};
  for (std::size_t i = 0; i < 25; ++i) rows[i] = {Table + i, At(i), 1, Release};
  return rows;
}

// The corrections-map ranges of one bank: the axis type, then the row (X)
// and column (Y) breakpoints in steps (release B on).
constexpr std::array<TLayoutRow, 25> MapCorrsRangeRows(TTrelStateVar Type, TTrelStateVar RangeX,
                                                       TTrelStateVar RangeY) {
  std::array<TLayoutRow, 25> rows{};
  rows[0] = {Type, 0, 1, 'B'};
  for (std::size_t i = 0; i < 12; ++i) {
    rows[1 + i] = {RangeX + i, At(1 + i), 1, 'B'};
    rows[13 + i] = {RangeY + i, At(13 + i), 1, 'B'};
  }
  return rows;
}

// The model: the idle points' petrol times, their gas times, then the
// fifteen model points' petrol times and their gas times; 34 words.
constexpr std::array<TLayoutRow, 34> ModelRows() {
  std::array<TLayoutRow, 34> rows{};
  for (std::size_t i = 0; i < 2; ++i) {
    rows[i] = {tvIdlePoint + i * mpFieldCount + mpTb, At(2 * i), 2};
    rows[2 + i] = {tvIdlePoint + i * mpFieldCount + mpTg, At(4 + 2 * i), 2};
  }
  for (std::size_t i = 0; i < 15; ++i) {
    rows[4 + i] = {tvModelPoint + i * mpFieldCount + mpTb, At(8 + 2 * i), 2};
    rows[19 + i] = {tvModelPoint + i * mpFieldCount + mpTg, At(38 + 2 * i), 2};
  }
  return rows;
}

template <std::size_t Blocks, std::size_t Points>
constexpr auto MapBlocks(TTrelStateVar Map) {
  std::array<std::array<TLayoutRow, 3 * Points>, Blocks> blocks{};
  for (std::size_t b = 0; b < Blocks; ++b) blocks[b] = MapPointRows<Points>(Map, Points * b);
  return blocks;
}

// A layout for each of a table's blocks.
template <std::size_t Rows, std::size_t Blocks>
constexpr std::array<TBlockLayout, Blocks> LayoutsOf(
    const std::array<std::array<TLayoutRow, Rows>, Blocks>& Tables) {
  std::array<TBlockLayout, Blocks> layouts{};
  for (std::size_t b = 0; b < Blocks; ++b) layouts[b] = TBlockLayout{Tables[b]};
  return layouts;
}

}  // namespace trel_tables

inline constexpr std::size_t kMapBlockPoints = 20;
inline constexpr std::size_t kRpmMapBlockPoints = 10;

inline constexpr auto kTrelModelRows = trel_tables::ModelRows();
inline constexpr auto kTrelMapPetrolRows =
    trel_tables::MapBlocks<4, kMapBlockPoints>(tvMapPetrolPoint);
inline constexpr auto kTrelMapGasRows = trel_tables::MapBlocks<4, kMapBlockPoints>(tvMapGasPoint);
// One table per RPM block, ten points from point 0.
inline constexpr std::array<std::array<TLayoutRow, 3 * kRpmMapBlockPoints>, 5>
    kTrelRpmMapPetrolRows{trel_tables::MapPointRows<kRpmMapBlockPoints>(tvMapPetrolPoint2000, 0),
                          trel_tables::MapPointRows<kRpmMapBlockPoints>(tvMapPetrolPoint3000, 0),
                          trel_tables::MapPointRows<kRpmMapBlockPoints>(tvMapPetrolPoint4000, 0),
                          trel_tables::MapPointRows<kRpmMapBlockPoints>(tvMapPetrolPoint5000, 0),
                          trel_tables::MapPointRows<kRpmMapBlockPoints>(tvMapPetrolPoint6000, 0)};
inline constexpr std::array<std::array<TLayoutRow, 3 * kRpmMapBlockPoints>, 5> kTrelRpmMapGasRows{
    trel_tables::MapPointRows<kRpmMapBlockPoints>(tvMapGasPoint2000, 0),
    trel_tables::MapPointRows<kRpmMapBlockPoints>(tvMapGasPoint3000, 0),
    trel_tables::MapPointRows<kRpmMapBlockPoints>(tvMapGasPoint4000, 0),
    trel_tables::MapPointRows<kRpmMapBlockPoints>(tvMapGasPoint5000, 0),
    trel_tables::MapPointRows<kRpmMapBlockPoints>(tvMapGasPoint6000, 0)};
// By correction block code: Psys, Tgas, Rpm, Pcol, Tred.
inline constexpr std::array<std::array<TLayoutRow, 39>, 5> kTrelCorrectionRows{
    trel_tables::CorrectionRows(tvCorrPsys), trel_tables::CorrectionRows(tvCorrTgas),
    trel_tables::CorrectionRows(tvCorrRpm), trel_tables::CorrectionRows(tvCorrPcol),
    trel_tables::CorrectionRows(tvCorrTred, 'C')};
inline constexpr auto kTrelMapCorrsRangesB1Rows = trel_tables::MapCorrsRangeRows(
    tvConfigMapCorrsBank1MapCorrsType, tvConfigMapCorrsBank1RangeX, tvConfigMapCorrsBank1RangeY);
inline constexpr auto kTrelMapCorrsRangesB2Rows = trel_tables::MapCorrsRangeRows(
    tvConfigMapCorrsBank2MapCorrsType, tvConfigMapCorrsBank2RangeX, tvConfigMapCorrsBank2RangeY);
inline constexpr std::array<std::array<TLayoutRow, 72>, 2> kTrelMapCorrsValuesB1Rows{
    trel_tables::MapCorrsValueRows(tvConfigMapCorrsBank1MapCorrValue, 0),
    trel_tables::MapCorrsValueRows(tvConfigMapCorrsBank1MapCorrValue, 1)};
inline constexpr std::array<std::array<TLayoutRow, 72>, 2> kTrelMapCorrsValuesB2Rows{
    trel_tables::MapCorrsValueRows(tvConfigMapCorrsBank2MapCorrValue, 0),
    trel_tables::MapCorrsValueRows(tvConfigMapCorrsBank2MapCorrValue, 1)};
inline constexpr auto kTrelAdaptCorrsB1Rows = trel_tables::Table25Rows(tvAdaptCorrsB1);
inline constexpr auto kTrelOBDAdaptTableB1Rows = trel_tables::Table25Rows(tvOBDAdaptTableB1, 'C');
inline constexpr auto kTrelOBDAdaptTableB2Rows = trel_tables::Table25Rows(tvOBDAdaptTableB2, 'C');

inline constexpr TBlockLayout kTrelModelLayout{kTrelModelRows};
inline constexpr auto kTrelMapPetrolLayouts = trel_tables::LayoutsOf(kTrelMapPetrolRows);
inline constexpr auto kTrelMapGasLayouts = trel_tables::LayoutsOf(kTrelMapGasRows);
inline constexpr auto kTrelRpmMapPetrolLayouts = trel_tables::LayoutsOf(kTrelRpmMapPetrolRows);
inline constexpr auto kTrelRpmMapGasLayouts = trel_tables::LayoutsOf(kTrelRpmMapGasRows);
inline constexpr auto kTrelCorrectionLayouts = trel_tables::LayoutsOf(kTrelCorrectionRows);
inline constexpr TBlockLayout kTrelMapCorrsRangesB1Layout{kTrelMapCorrsRangesB1Rows};
inline constexpr TBlockLayout kTrelMapCorrsRangesB2Layout{kTrelMapCorrsRangesB2Rows};
inline constexpr auto kTrelMapCorrsValuesB1Layouts =
    trel_tables::LayoutsOf(kTrelMapCorrsValuesB1Rows);
inline constexpr auto kTrelMapCorrsValuesB2Layouts =
    trel_tables::LayoutsOf(kTrelMapCorrsValuesB2Rows);
inline constexpr TBlockLayout kTrelAdaptCorrsB1Layout{kTrelAdaptCorrsB1Rows};
inline constexpr TBlockLayout kTrelOBDAdaptTableB1Layout{kTrelOBDAdaptTableB1Rows};
inline constexpr TBlockLayout kTrelOBDAdaptTableB2Layout{kTrelOBDAdaptTableB2Rows};

}  // namespace trel
