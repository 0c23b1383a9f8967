// Cost of building a device state from its rows, and of reading and writing
// a configuration-sized block (166-byte frames, 162 data bytes) through a
// layout.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/AnswerDecoder.h"
#include "devices/BlockLayout.h"
#include "devices/RequestBuilder.h"
#include "model/VariableList.h"

namespace {

using namespace trel;
using C = TVariableClass;
using M = TConversionMark;

// The kinds of rows a catalogue is made of, in turn.
TVariableDescriptor Kind(std::size_t i) {
  // The kind repeats every six rows: i=8 gives the Word parameter. The SB row is stored in a
  // 16-bit variable but takes one byte on the wire in TBlock.
  switch (i % 6) {
    case 0:
      return Reading(snAppReadings, C::Byte);
    case 1:
      return Param(snAppBasic, C::Word, 400, M::None, "r/min");
    case 2:
      return Param(snAppBasic, C::Double, 3.3, M::T, "ms").Shown("%.2f");
    case 3:
      return Param(snAppStrategies, C::SmallInt, -5, M::SB, "%");
    case 4:
      return Param(snAppPanel, C::BoolByte, 85);
    default:
      return Param(snAppBasic, C::Double, 1.5, M::C, "bar").Since('D');
  }
}

struct TTable {
  // Names is reserved and filled before any row is named, so its strings do not move once a row
  // has been given one.
  explicit TTable(std::size_t Count) {
    Names.reserve(Count);
    for (std::size_t i = 0; i < Count; ++i) Names.push_back("Var" + std::to_string(i));
    for (std::size_t i = 0; i < Count; ++i) Rows.push_back(Kind(i).Named(Names[i]));
  }
  std::vector<std::string> Names;
  std::vector<TVariableDescriptor> Rows;
};

// Each iteration builds a fresh list and state from the same rows. Items per second is therefore
// rows described per second.
void BM_BuildStateFromTable(benchmark::State& state) {
  const TTable table(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    TVariableList list;
    TDescribedVariables vars(list, table.Rows);
    benchmark::DoNotOptimize(vars.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildStateFromTable)->Arg(2000)->Unit(benchmark::kMillisecond);

// 162 data bytes: bytes, words, scaled times, signed bytes in 16-bit
// variables and scaled pressures, with the last quarter from release D.
struct TBlock {
  // The loop walks wire offsets. An SB row takes 1 byte, other rows their Width. A row that would
  // pass 162 is swapped for a one-byte Kind(0) row, so the block ends exactly at 162. Rows from
  // offset 121 on (162*3/4) get release 'D', unless their own minimum is later.
  TBlock() : Table(0) {
    std::uint16_t offset = 0;
    for (std::size_t i = 0; offset < kData; ++i) {
      TVariableDescriptor row = Kind(i);
      std::uint8_t wire = row.Conversion == M::SB ? 1 : static_cast<std::uint8_t>(row.Width);
      if (offset + wire > kData) {  // fill the end with a byte
        row = Kind(0);
        wire = 1;
      }
      const char release = std::max(row.MinRelease, offset >= kData * 3 / 4 ? 'D' : 'A');
      Table.Names.push_back("Var" + std::to_string(i));
      Table.Rows.push_back(row.Since(release));
      Rows.push_back({Table.Rows.size() - 1, offset, wire, release});
      offset = static_cast<std::uint16_t>(offset + wire);
    }
    // Rows are named only after the loop, since push_back on Names inside it may move the strings.
    for (std::size_t i = 0; i < Table.Rows.size(); ++i) Table.Rows[i].Name = Table.Names[i];
    Vars = TDescribedVariables(List, Table.Rows);
    Layout = TBlockLayout{Rows, kData};
    // Header D3, 166 (162+4), command 7, then 162 data bytes and a closing zero. Data byte i is
    // i*7+k, so answers 0 and 1 differ in every byte.
    for (int k = 0; k < 2; ++k) {
      TAnswerArray& a = Answers[k];
      a = {0xD3, static_cast<std::uint8_t>(kData + 4), 0x07};
      for (std::size_t i = 0; i < kData; ++i) a.push_back(static_cast<std::uint8_t>(i * 7 + k));
      a.push_back(0);
    }
  }
  static constexpr std::size_t kData = 162;
  TTable Table;
  std::vector<TLayoutRow> Rows;
  TVariableList List;
  TDescribedVariables Vars;
  TBlockLayout Layout;
  TAnswerArray Answers[2];
};

void BM_DecodeBlock166(benchmark::State& state) {
  TBlock block;
  const bool changing = state.range(0) != 0;
  std::size_t k = 0;
  for (auto _ : state) {
    // Offset 3 skips the header. Arg 0 decodes answer 0 every time; arg 1 alternates the two
    // answers.
    TAnswerDecoder reader(block.Answers[changing ? (k++ & 1) : 0], 3);
    DecodeBlock(reader, block.Layout, block.Vars, 'K');
    benchmark::DoNotOptimize(reader.Commit());
  }
  state.SetLabel(changing ? "every byte changes" : "same answer again");
}
BENCHMARK(BM_DecodeBlock166)->Arg(0)->Arg(1);

void BM_EncodeBlock166(benchmark::State& state) {
  TBlock block;
  // Decoding answer 1 first gives the variables that answer's values before they are encoded.
  // Release 'K' comes after 'D', so the rows from release D are included.
  TAnswerDecoder reader(block.Answers[1], 3);
  DecodeBlock(reader, block.Layout, block.Vars, 'K');
  reader.Commit();
  for (auto _ : state) {
    TRequestBuilder request(0xC3, 0x08);
    benchmark::DoNotOptimize(EncodeBlock(request, block.Layout, block.Vars, 'K'));
    benchmark::DoNotOptimize(request.Finish());
  }
}
BENCHMARK(BM_EncodeBlock166);

}  // namespace
