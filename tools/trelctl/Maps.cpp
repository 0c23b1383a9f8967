/*
 * Keeps a fixed catalogue of gas ECU tables, each with the module steps that read it and, for the
 * writable ones, the steps that send it, and turns a table held in the module's user-interface
 * state into a grid of cells. A grid is exported as CSV, aligned text or JSON, and a CSV file is
 * imported back into the grid's variables after every cell has been checked. Reading and writing
 * run through RunSteps under the manager's section, while export, import and MarkTaken hold the
 * variables' section. A grid points into the module's state, and its AxisFault keeps a reference
 * to it, so it must not outlive the module. A usual import goes ReadMapFile, ImportMapCsv,
 * WriteMapTable, then MarkTaken against the device state before MapChangeLines or MapImportJson
 * reports it.
 */
#include "Maps.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>

#include "Output.h"
#include "app/files/SettingsLoadChecks.h"
#include "app/i18n/Translator.h"
#include "devices/TextFormat.h"
#include "devices/gas_ecu/DevStateTrel.h"
#include "devices/gas_ecu/MapCorrs.h"
#include "devices/gas_ecu/TableAxes.h"
#include "devices/gas_ecu/TrelRecords.h"
#include "model/Formatting.h"

namespace trel::ctl {

using TMapStep = std::function<bool(TModuleTrel&)>;

// MapGrid builds a table's rows, columns and labels differently for each layout.
enum class TMapLayout {
  Records,   // one row per record, one column per field, the record's name first
  Grid,      // Rows x Columns values, row by row
  CorrsMap,  // a grid with the column breakpoints above and the row breakpoints left
};

// One catalogue entry: where its values sit in the state, how they are laid out, and the module
// steps that move them.
struct TMapTable {
  // Matched exactly by FindMapTable and listed by MapTableNames.
  const char* Name;
  char Release;
  TMapLayout Layout;
  // Element 0 of the table's values; the value at row r and column c is element r * Columns + c of
  // this variable.
  TTrelStateVar First;
  // For Records, Rows counts records and Columns counts fields per record; the grid adds one label
  // column in front.
  std::size_t Rows, Columns;
  // WriteMapTable runs the Write steps in order and stops at the first that fails.
  std::vector<TMapStep> Read, Write;  // Write empty: the ECU's own
  // What each write step sends, as a report names it; none: the table.
  std::vector<const char*> WriteParts = {};
  bool EmptyMark = false;  // a cell of only 0xFF bytes is an empty point
  // CorrsMap: the breakpoints of this bank and of the other.
  TTrelStateVar RowAxis = First, ColumnAxis = First, TwinRowAxis = First, TwinColumnAxis = First;
  int Bank = 0;  // CorrsMap: 1 or 2
  // The table's axes, checked on the user-interface state before a write.
  std::function<std::optional<TAxisFault>(const TDevStateTrel&)> Axis = nullptr;
};

namespace {

using TStep = TMapStep;

// The same block number serves both directions, so a correction table is read and written as one
// unit.
TStep CorrectionStep(bool Write, std::uint8_t Block) {
  return [Write, Block](TModuleTrel& m) {
    return Write ? m.WriteCorrectionBlock(Block) : m.ReadCorrectionBlock(Block);
  };
}

// The collected maps place their points by the session's classes, and the
// module reads as many points as the readings say the ECU has filled.
std::vector<TStep> MapReadSteps(bool Petrol) {
  return {[](TModuleTrel& m) { return m.GetSessionVariables(); },
          [](TModuleTrel& m) { return m.GetReadings(); },
          [Petrol](TModuleTrel& m) { return Petrol ? m.ReadMapPetrol() : m.GetMapGas(); }};
}

// Twenty records of cpFieldCount fields, with one read and one write of the given correction
// block, and that block's axis checked before a write.
TMapTable Correction(const char* Name, char Release, TTrelStateVar First, std::uint8_t Block) {
  TMapTable table{Name,
                  Release,
                  TMapLayout::Records,
                  First,
                  20,
                  cpFieldCount,
                  {CorrectionStep(false, Block)},
                  {CorrectionStep(true, Block)}};
  table.Axis = [Block](const TDevStateTrel& State) { return CorrectionAxisFault(State, Block); };
  return table;
}

// Bank 1 selects the bank-1 name and variables, and any other value selects bank 2's; Bank itself
// is stored as given.
TMapTable CorrsMap(int Bank) {
  const bool first = Bank == 1;
  TMapTable table{first ? "corrs-map-b1" : "corrs-map-b2",
                  'B',
                  TMapLayout::CorrsMap,
                  first ? tvConfigMapCorrsBank1MapCorrValue : tvConfigMapCorrsBank2MapCorrValue,
                  12,
                  12,
                  {[](TModuleTrel& m) { return m.ReadMapCorrsRanges(); },
                   [first](TModuleTrel& m) {
                     return first ? m.ReadMapCorrsValuesB1() : m.ReadMapCorrsValuesB2();
                   }},
                  // The ranges go first: the values are meant for the new breakpoints.
                  // The values go by block, so that a report can say which did.
                  {[](TModuleTrel& m) { return m.WriteMapCorrsRanges(); },
                   [first](TModuleTrel& m) {
                     return first ? m.WriteMapCorrsValuesB1Block(CORRS_MAP_BLOCK_0)
                                  : m.WriteMapCorrsValuesB2Block(CORRS_MAP_BLOCK_0);
                   },
                   [first](TModuleTrel& m) {
                     return first ? m.WriteMapCorrsValuesB1Block(CORRS_MAP_BLOCK_1)
                                  : m.WriteMapCorrsValuesB2Block(CORRS_MAP_BLOCK_1);
                   }}};
  // Matched by index to the three write steps, so a report can say "breakpoints" even when "rows
  // 1-6" failed.
  table.WriteParts = {"breakpoints", "rows 1-6", "rows 7-12"};
  table.RowAxis = first ? tvConfigMapCorrsBank1LocalRangeX : tvConfigMapCorrsBank2LocalRangeX;
  table.ColumnAxis = first ? tvConfigMapCorrsBank1LocalRangeY : tvConfigMapCorrsBank2LocalRangeY;
  // The twins are the other bank's breakpoints: an import writes every breakpoint value into both
  // banks.
  table.TwinRowAxis = first ? tvConfigMapCorrsBank2LocalRangeX : tvConfigMapCorrsBank1LocalRangeX;
  table.TwinColumnAxis =
      first ? tvConfigMapCorrsBank2LocalRangeY : tvConfigMapCorrsBank1LocalRangeY;
  table.Bank = Bank;
  table.Axis = [Bank](const TDevStateTrel& State) { return MapCorrsAxisFault(State, Bank); };
  return table;
}

// The points the ECU collects around one engine speed (2000 .. 6000 r/min):
// the source of the map adaptation, read only like the collected maps.
TMapTable RpmMap(bool Petrol, std::uint8_t Block) {
  // Block indexes these five-entry rows directly, so it must lie from 0 to 4.
  static constexpr const char* kNames[2][5] = {
      {"rpm-petrol-2000", "rpm-petrol-3000", "rpm-petrol-4000", "rpm-petrol-5000",
       "rpm-petrol-6000"},
      {"rpm-gas-2000", "rpm-gas-3000", "rpm-gas-4000", "rpm-gas-5000", "rpm-gas-6000"}};
  static constexpr TTrelStateVar kFirst[2][5] = {
      {tvMapPetrolPoint2000, tvMapPetrolPoint3000, tvMapPetrolPoint4000, tvMapPetrolPoint5000,
       tvMapPetrolPoint6000},
      {tvMapGasPoint2000, tvMapGasPoint3000, tvMapGasPoint4000, tvMapGasPoint5000,
       tvMapGasPoint6000}};
  const int fuel = Petrol ? 0 : 1;
  // No write steps, so MapTableWritable is false for every rpm table.
  return {kNames[fuel][Block],
          'A',
          TMapLayout::Records,
          kFirst[fuel][Block],
          10,
          mapFieldCount,
          {[](TModuleTrel& m) { return m.GetSessionVariables(); },
           [](TModuleTrel& m) { return m.GetReadings(); },
           [Petrol, Block](TModuleTrel& m) {
             return Petrol ? m.ReadRpmMapPetrolBlock(Block) : m.GetRpmMapGasBlock(Block);
           }},
          {}};
}

// A 5 x 5 grid with one read step and one write step, and no axis check.
TMapTable Table25(const char* Name, char Release, TTrelStateVar First, TStep Read, TStep Write) {
  return {Name, Release, TMapLayout::Grid, First, 5, 5, {std::move(Read)}, {std::move(Write)}};
}

// Built on the first call and kept for the program's life, so the pointers FindMapTable returns
// stay valid; the order here is the order MapTableNames lists.
const std::vector<TMapTable>& Tables() {
  static const std::vector<TMapTable> tables = [] {
    // The idle points and the model points follow each other in the
    // catalogue: one table of 2 + 15 points.
    static_assert(tvModelPoint == tvIdlePoint + 2 * mpFieldCount);
    // Row 0 and 1 are the idle points and the rest the model points, one record per row.
    TMapTable model{"model",
                    'A',
                    TMapLayout::Records,
                    tvIdlePoint,
                    2 + kModelPointCount,
                    mpFieldCount,
                    {[](TModuleTrel& m) { return m.ReadModel(); }},
                    {[](TModuleTrel& m) { return m.WriteModel(); }}};
    // Model cells of all 0xFF bytes show blank, and a blank cell in a file puts that mark back.
    model.EmptyMark = true;
    model.Axis = ModelAxisFault;
    std::vector<TMapTable> all{
        model,
        {"petrol",
         'A',
         TMapLayout::Records,
         tvMapPetrolPoint,
         80,
         mapFieldCount,
         MapReadSteps(true),
         {}},
        {"gas",
         'A',
         TMapLayout::Records,
         tvMapGasPoint,
         80,
         mapFieldCount,
         MapReadSteps(false),
         {}},
        Correction("corr-psys", 'A', tvCorrPsys, CORRECTION_BLOCK_Psys),
        Correction("corr-tgas", 'A', tvCorrTgas, CORRECTION_BLOCK_Tgas),
        Correction("corr-rpm", 'A', tvCorrRpm, CORRECTION_BLOCK_Rpm),
        Correction("corr-pcol", 'A', tvCorrPcol, CORRECTION_BLOCK_Pcol),
        Correction("corr-tred", 'C', tvCorrTred, CORRECTION_BLOCK_Tred),
        CorrsMap(1),
        CorrsMap(2),
        Table25(
            "adapt-b1", 'A', tvAdaptCorrsB1, [](TModuleTrel& m) { return m.ReadAdaptCorrsB1(); },
            [](TModuleTrel& m) { return m.WriteAdaptCorrsB1(); }),
        Table25(
            "obd-adapt-b1", 'C', tvOBDAdaptTableB1,
            [](TModuleTrel& m) { return m.ReadOBDAdaptTableB1(); },
            [](TModuleTrel& m) { return m.WriteOBDAdaptTableB1(); }),
        Table25(
            "obd-adapt-b2", 'C', tvOBDAdaptTableB2,
            [](TModuleTrel& m) { return m.ReadOBDAdaptTableB2(); },
            [](TModuleTrel& m) { return m.WriteOBDAdaptTableB2(); }),
    };
    // Ten rpm tables at the end, the five petrol ones before the five gas ones.
    for (const bool petrol : {true, false})
      for (std::uint8_t block = RPM_MAP_BLOCK_2000; block <= RPM_MAP_BLOCK_6000; ++block)
        all.push_back(RpmMap(petrol, block));
    return all;
  }();
  return tables;
}

// Runs Steps one after the other under the manager's section; an error text
// at the first that fails or leaves a session error.
std::string RunSteps(TManager& Manager, TModuleTrel& Module, const std::vector<TStep>& Steps,
                     const std::string& Failed) {
  // An empty Steps list succeeds at once, and success is the empty string.
  for (const TStep& step : Steps) {
    // Errors are counted before the step so that only the ones it added count; with 3 before and 4
    // after, the text names errors[3].
    const std::size_t before = static_cast<std::size_t>(Manager.GetSessionCommandErrorsCount());
    bool done = false;
    {
      // The section is held only around the step itself, not while the errors are read.
      const std::lock_guard lock(Manager.AtomicSection());
      done = step(Module);
    }
    const std::vector<std::string> errors = Manager.SessionCommandErrors();
    if (errors.size() > before) return Failed + ": " + errors[before];
    // A step may fail without logging a session error; then only the plain Failed text is
    // returned.
    if (!done) return Failed;
  }
  return {};
}

// "Tb (ms)": a field's name with its unit.
std::string WithUnit(const std::string& Name, const std::string& Unit) {
  return Unit.empty() ? Name : Name + " (" + Unit + ")";
}

// A record variable's name is the record's, "_" and the field's.
std::string RecordName(const TVariable& Field) {
  // For "A_B" this gives "A"; a name with no "_" is kept whole, since substr takes everything up
  // to npos.
  const std::string& name = Field.Name();
  return name.substr(0, name.rfind('_'));
}
std::string FieldName(const TVariable& Field) {
  const std::string& name = Field.Name();
  // rfind's npos plus one wraps to 0, so a name with no "_" is also returned whole.
  return name.substr(name.rfind('_') + 1);
}

// Splits on every comma, with no quoting, and trims spaces and tabs from each cell: "a, b,," gives
// "a", "b", "" and "", and an empty line gives one empty cell.
std::vector<std::string> SplitCsvLine(const std::string& Line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (std::size_t at; (at = Line.find(',', start)) != std::string::npos; start = at + 1)
    cells.push_back(Line.substr(start, at - start));
  cells.push_back(Line.substr(start));
  for (std::string& cell : cells) {
    const std::size_t first = cell.find_first_not_of(" \t");
    const std::size_t last = cell.find_last_not_of(" \t");
    cell = first == std::string::npos ? std::string() : cell.substr(first, last - first + 1);
  }
  return cells;
}

// Line endings are handled by SplitTextLines.
std::vector<std::string> CsvLines(const std::string& Csv) {
  std::vector<std::string> lines;
  for (const std::string_view line : SplitTextLines(Csv)) lines.emplace_back(line);
  // Blank lines at the end are what editors leave; they are no rows.
  while (!lines.empty() && lines.back().find_first_not_of(" \t,") == std::string::npos)
    lines.pop_back();
  return lines;
}

std::string NumberText(double Value) { return FloatToText(Value); }

// The decimals a step needs: 1 for 0.1 and 0.5, 2 for 0.02, none for 100.
int StepDecimals(double Step) {
  int decimals = 0;
  for (double scaled = Step; decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9;
       scaled *= 10)
    ++decimals;
  return decimals;
}

// A breakpoint as a whole number of steps shows it, "." whatever the locale.
std::string StepValueText(double Value, double Step) {
  // With step 0.5 the value 2.5 is written "2.5", and with step 100 the value 300 is written
  // "300".
  return StrFormat("%.*f", StepDecimals(Step), Value);
}

// The nearest whole step, a half step to the even one, as the ECU keeps it.
double ToStep(double Value, double Step) {
  const double steps = RoundHalfEven(Value / Step);
  return std::round(steps * Step * 1e6) / 1e6;
}

// A breakpoint's twin as a cell of its own.
TMapCell Twin(const TMapCell& Cell) {
  TMapCell twin = Cell;
  twin.Variable = Cell.Twin;
  twin.Twin = Cell.Variable;
  twin.TwinOnWire = false;
  return twin;
}

// New is read from the cell after the write, so it shows the value as the variable now holds it,
// not as the file wrote it.
TMapChange Change(const TMapCell& Cell, std::size_t Row, std::size_t Column, const std::string& Old,
                  std::optional<double> Wanted) {
  TMapChange change;
  change.Cell = Cell;
  change.Name = Cell.Variable->Name();
  change.Row = Row;
  change.Column = Column;
  change.Old = Old;
  change.New = CellText(Cell);
  // Breakpoints carry their axis unit, and other cells take their variable's own.
  change.Unit = Cell.Step > 0 ? Cell.Unit : Cell.Variable->VarUnit();
  // NaN marks an empty-mark write, so MarkTaken can then judge it by its text alone.
  change.Wanted = Wanted.value_or(std::nan(""));
  return change;
}

// The cell of a grid that shows Variable, 1-based as a file's problem says.
std::pair<std::size_t, std::size_t> CellOf(const TMapGrid& Grid, const TVariable* Variable) {
  for (std::size_t r = 0; r < Grid.Rows.size(); ++r)
    for (std::size_t c = 0; c < Grid.Rows[r].size(); ++c)
      if (Grid.Rows[r][c].Variable == Variable) return {r + 1, c + 1};
  return {0, 0};
}

}  // namespace

// The comparison is exact and case-sensitive; an unknown name gives nullptr.
const TMapTable* FindMapTable(const std::string& Name) {
  for (const TMapTable& table : Tables())
    if (Name == table.Name) return &table;
  return nullptr;
}

std::string MapTableNames() {
  std::string names;
  for (const TMapTable& table : Tables())
    names += (names.empty() ? "" : ", ") + std::string(table.Name);
  return names;
}

const char* MapTableName(const TMapTable& Table) { return Table.Name; }
char MapTableRelease(const TMapTable& Table) { return Table.Release; }
// False for the petrol, gas and rpm tables, which have no write steps.
bool MapTableWritable(const TMapTable& Table) { return !Table.Write.empty(); }

// Returns the empty string when every read step succeeded.
std::string ReadMapTable(TManager& Manager, TModuleTrel& Module, const TMapTable& Table) {
  return RunSteps(Manager, Module, Table.Read,
                  FormatMessage(Tr("the table %s could not be read"), {Table.Name}));
}

// Each step runs on its own so that Written lists what went out before a failure: a corrs map that
// fails on its second step leaves Written as {"breakpoints"}.
std::string WriteMapTable(TManager& Manager, TModuleTrel& Module, const TMapTable& Table,
                          std::vector<std::string>& Written) {
  Written.clear();
  for (std::size_t i = 0; i < Table.Write.size(); ++i) {
    if (std::string problem =
            RunSteps(Manager, Module, {Table.Write[i]},
                     FormatMessage(Tr("the table %s could not be written"), {Table.Name}));
        !problem.empty())
      return problem;
    // A table without WriteParts is reported by its name once per step.
    Written.push_back(i < Table.WriteParts.size() ? Table.WriteParts[i] : Table.Name);
  }
  return {};
}

// Every cell points into the module's user-interface state; nothing is read from the ECU here.
TMapGrid MapGrid(TModuleTrel& Module, const TMapTable& Table) {
  TUIStateTrel& state = Module.UIStateTrel();
  TMapGrid grid;
  // Every value cell of the table can be blank exactly when the table has EmptyMark set.
  auto cell = [&](TTrelStateVar First, std::size_t Element) {
    TMapCell c;
    c.Variable = &state.Var(First, Element);
    c.MayBeEmpty = Table.EmptyMark;
    return c;
  };
  switch (Table.Layout) {
    case TMapLayout::Records: {
      grid.Columns.push_back(Tr("Point"));
      for (std::size_t f = 0; f < Table.Columns; ++f) {
        const TVariable& field = state.Var(Table.First, f);
        grid.Columns.push_back(WithUnit(FieldName(field), field.VarUnit()));
      }
      for (std::size_t r = 0; r < Table.Rows; ++r) {
        std::vector<TMapCell> row;
        // A cell built from a string alone has no variable and shows only that label; the label is
        // the first field's record name.
        row.push_back({RecordName(state.Var(Table.First, r * Table.Columns))});
        for (std::size_t f = 0; f < Table.Columns; ++f)
          row.push_back(cell(Table.First, r * Table.Columns + f));
        grid.Rows.push_back(std::move(row));
      }
      break;
    }
    case TMapLayout::Grid: {
      grid.Columns.push_back(Tr("Row"));
      // One unit for every column, taken from the table's first value.
      const std::string unit = state.Var(Table.First).VarUnit();
      for (std::size_t c = 0; c < Table.Columns; ++c)
        grid.Columns.push_back(WithUnit("C" + std::to_string(c), unit));
      for (std::size_t r = 0; r < Table.Rows; ++r) {
        std::vector<TMapCell> row;
        row.push_back({"R" + std::to_string(r)});
        for (std::size_t c = 0; c < Table.Columns; ++c)
          row.push_back(cell(Table.First, r * Table.Columns + c));
        grid.Rows.push_back(std::move(row));
      }
      break;
    }
    case TMapLayout::CorrsMap: {
      // The header depends only on the axes the map type chose, never on
      // the breakpoints it carries: they are the first row and column.
      const TMapCorrs corrs(state, Table.Bank);
      const TMapCorrsRange rows = corrs.CorrsRangeX(), columns = corrs.CorrsRangeY();
      const std::string x = WithUnit("X", MapAxisUnit(MapRowKind(corrs.Type())));
      const std::string y = WithUnit("Y", MapAxisUnit(MapColumnKind(corrs.Type())));
      const std::string unit = state.Var(Table.First).VarUnit();
      grid.Columns.push_back(x + " \\ " + y);
      for (std::size_t c = 0; c < Table.Columns; ++c)
        grid.Columns.push_back(WithUnit("Y" + std::to_string(c + 1), unit));
      // The row under the header holds the column breakpoints, so a grid of 12 x 12 values becomes
      // 13 rows of 13 cells.
      std::vector<TMapCell> breakpoints;
      breakpoints.push_back({y});
      for (std::size_t c = 0; c < Table.Columns; ++c) {
        TMapCell b;
        b.Variable = &state.Var(Table.ColumnAxis, c);
        b.Twin = &state.Var(Table.TwinColumnAxis, c);
        b.ColumnBreakpoint = true;
        // Step and Maximum let an import round a breakpoint to the axis and refuse one beyond it.
        b.Step = columns.RangeStep;
        b.Unit = MapAxisUnit(MapColumnKind(corrs.Type()));
        b.Maximum = columns.RangeMax;
        // Only in bank 2 is a change to the twin, bank 1's breakpoint, listed among the changes.
        b.TwinOnWire = Table.Bank == 2;
        breakpoints.push_back(b);
      }
      grid.Rows.push_back(std::move(breakpoints));
      for (std::size_t r = 0; r < Table.Rows; ++r) {
        std::vector<TMapCell> row;
        // Each value row begins with its own row breakpoint.
        TMapCell b;
        b.Variable = &state.Var(Table.RowAxis, r);
        b.Twin = &state.Var(Table.TwinRowAxis, r);
        b.RowBreakpoint = true;
        b.Step = rows.RangeStep;
        b.Unit = MapAxisUnit(MapRowKind(corrs.Type()));
        b.Maximum = rows.RangeMax;
        b.TwinOnWire = Table.Bank == 2;
        row.push_back(b);
        for (std::size_t c = 0; c < Table.Columns; ++c)
          row.push_back(cell(Table.First, r * Table.Columns + c));
        grid.Rows.push_back(std::move(row));
      }
      break;
    }
  }
  // Only tables given an Axis get a check; the rpm, petrol, gas and 5 x 5 tables have none.
  if (Table.Axis) grid.AxisFault = [&state, axis = Table.Axis] { return axis(state); };
  return grid;
}

// Label first, then the empty mark, then step text for breakpoints, and the variable's own
// formatting for everything else.
std::string CellText(const TMapCell& Cell) {
  if (!Cell.Variable) return Cell.Label;
  // The empty mark is checked only where the table allows it; elsewhere 0xFF bytes are shown as a
  // value.
  if (Cell.MayBeEmpty && Cell.Variable->RawDataContainsOnly(0xFF)) return {};
  if (Cell.Step > 0) return StepValueText(Cell.Variable->DoubleValue(), Cell.Step);
  std::string text = Cell.Variable->Formatted();
  // A file is read back with "." whatever the program shows.
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

// The variables' section is held throughout, so one export never mixes values from before and
// after a change.
std::string MapCsv(const TMapGrid& Grid) {
  const std::lock_guard variables(TVariable::AtomicSection());
  std::string csv;
  auto line = [&csv](const std::vector<std::string>& Cells) {
    for (std::size_t i = 0; i < Cells.size(); ++i) csv += (i ? "," : "") + Cells[i];
    // Every line, the last included, ends in CRLF, and no cell is quoted.
    csv += "\r\n";
  };
  line(Grid.Columns);
  for (const std::vector<TMapCell>& row : Grid.Rows) {
    std::vector<std::string> cells;
    for (const TMapCell& cell : row) cells.push_back(CellText(cell));
    line(cells);
  }
  return csv;
}

// Each column is as wide as its longest text on any line, the header included.
std::string MapText(const TMapGrid& Grid) {
  const std::lock_guard variables(TVariable::AtomicSection());
  std::vector<std::vector<std::string>> lines = {Grid.Columns};
  for (const std::vector<TMapCell>& row : Grid.Rows) {
    std::vector<std::string> cells;
    for (const TMapCell& cell : row) cells.push_back(CellText(cell));
    lines.push_back(std::move(cells));
  }
  std::vector<std::size_t> widths;
  for (const std::vector<std::string>& line : lines)
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (widths.size() <= i) widths.push_back(0);
      widths[i] = std::max(widths[i], line[i].size());
    }
  std::string text;
  for (const std::vector<std::string>& line : lines) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // With a column 5 wide, "12" becomes two spaces of gap, then three of padding, then "12".
      const std::string pad(widths[i] - line[i].size(), ' ');
      // Names left, numbers right, as a fitter reads a table.
      out += i == 0 ? line[i] + pad : "  " + pad + line[i];
    }
    // A line of spaces only is emptied entirely, since npos + 1 is 0.
    out.erase(out.find_last_not_of(' ') + 1);
    text += out + "\n";
  }
  return text;
}

// Rows carry the same cell texts as the CSV, so the labels and the empty mark appear as strings.
nlohmann::ordered_json MapJson(const std::string& Table, const std::string& Port,
                               const std::string& Release, const TMapGrid& Grid) {
  const std::lock_guard variables(TVariable::AtomicSection());
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const std::vector<TMapCell>& row : Grid.Rows) {
    nlohmann::ordered_json cells = nlohmann::ordered_json::array();
    for (const TMapCell& cell : row) cells.push_back(CellText(cell));
    rows.push_back(std::move(cells));
  }
  return {{"table", Table},
          {"port", Port},
          {"release", Release},
          {"columns", Grid.Columns},
          {"rows", std::move(rows)}};
}

TMapFileText ReadMapFile(const std::string& File) {
  TMapFileText result;
  std::error_code error;
  // Checked before opening, so a folder gets its own message; if the check itself fails, the error
  // is ignored and the open is tried anyway.
  if (std::filesystem::is_directory(File, error)) {
    result.Problem = Tr("it is a folder");
    return result;
  }
  std::ifstream in(File, std::ios::binary);
  if (!in) {
    // errno is read right after the failed open.
    result.Problem = std::strerror(errno);
    return result;
  }
  result.Text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The text read so far is kept alongside the problem.
  if (in.bad()) result.Problem = Tr("the file could not be read whole");
  return result;
}

// Checks the header, then the row count, then every cell, before any variable is set. It then
// writes the planned values, undoing all of them on a setter error or an axis fault, so Problem
// and a non-empty Changes never come back together.
TMapImport ImportMapCsv(const TMapGrid& Grid, const std::string& Csv) {
  TMapImport result;
  // Row 0 means the header and column 0 means the whole row; the returned copy ends the import.
  auto problem = [&](std::size_t Row, std::size_t Column, std::string Text) {
    result.Problem = TMapFileProblem{Row, Column, std::move(Text)};
    return result;
  };
  const std::vector<std::string> lines = CsvLines(Csv);
  if (lines.empty()) return problem(0, 0, Tr("the file is empty"));
  const std::vector<std::string> header = SplitCsvLine(lines.front());
  // Runs over the longer of the two lists, so a missing or extra header column is named at the
  // first position where the two differ.
  for (std::size_t c = 0; c < std::max(header.size(), Grid.Columns.size()); ++c) {
    const std::string found = c < header.size() ? header[c] : std::string();
    const std::string wanted = c < Grid.Columns.size() ? Grid.Columns[c] : std::string();
    if (found != wanted)
      return problem(0, c + 1,
                     FormatMessage(Tr("header, column %s: '%s' where the table has '%s'"),
                                   {std::to_string(c + 1), found, wanted}));
  }
  // lines is not empty here, so lines.size() - 1 cannot wrap.
  if (lines.size() - 1 != Grid.Rows.size())
    return problem(
        lines.size() - 1 < Grid.Rows.size() ? lines.size() : Grid.Rows.size() + 1, 0,
        FormatMessage(Tr("the file has %s rows below its header, the table %s"),
                      {std::to_string(lines.size() - 1), std::to_string(Grid.Rows.size())}));

  // Held to the end, so the checks and the writes see one state of the variables.
  const std::lock_guard variables(TVariable::AtomicSection());
  // Every cell is judged before any variable is touched: a bad file leaves
  // the state as the ECU has it.
  struct TPlanned {
    const TMapCell* Cell;
    std::size_t Row, Column;
    std::string Text;
    std::optional<double> Value;  // nothing: the empty mark
  };
  std::vector<TPlanned> planned;
  std::vector<double> above(Grid.Rows.empty() ? 0 : Grid.Rows.front().size());
  // Row breakpoints are compared down the whole grid, while the column breakpoint before is reset
  // on every row.
  std::optional<double> rowBreakpointAbove;
  for (std::size_t r = 0; r < Grid.Rows.size(); ++r) {
    const std::vector<TMapCell>& row = Grid.Rows[r];
    const std::vector<std::string> cells = SplitCsvLine(lines[r + 1]);
    const std::string at = FormatMessage(Tr("row %s"), {std::to_string(r + 1)});
    if (cells.size() != row.size())
      return problem(r + 1, std::min(cells.size(), row.size()) + 1,
                     FormatMessage(Tr("%s has %s columns, the table %s"),
                                   {at, std::to_string(cells.size()), std::to_string(row.size())}));
    std::optional<double> columnBreakpointLeft;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const TMapCell& cell = row[c];
      const std::string& text = cells[c];
      const std::string where =
          FormatMessage(Tr("row %s, column %s"), {std::to_string(r + 1), std::to_string(c + 1)});
      if (!cell.Variable) {
        // Label cells must match the export exactly.
        if (text != cell.Label)
          return problem(
              r + 1, c + 1,
              FormatMessage(Tr("%s: '%s' where the table has '%s'"), {where, text, cell.Label}));
        continue;
      }
      std::optional<double> value;
      std::string shown = text;  // the value as it will be held
      // A blank cell is accepted only where the empty mark is allowed, and then value stays empty,
      // which means fill with 0xFF.
      if (!(text.empty() && cell.MayBeEmpty)) {
        double parsed = 0;
        // Only "." is taken as the decimal point, and infinities and NaN are refused.
        if (!TryParseDouble(text, '.', parsed) || !std::isfinite(parsed))
          return problem(r + 1, c + 1,
                         FormatMessage(Tr("%s: '%s' is not a number"), {where, text}));
        // The limits are checked on the number as typed, before it is rounded to a step.
        if (!cell.Variable->WithinLimits(parsed))
          return problem(
              r + 1, c + 1,
              FormatMessage(Tr("%s: %s takes a value from %s to %s, not %s"),
                            {where, cell.Variable->Name(), NumberText(cell.Variable->Minimum()),
                             NumberText(cell.Variable->Maximum()), text}));
        if (cell.Step > 0) {
          // The ECU holds a breakpoint in whole steps of one byte: a value
          // beyond its axis would go out as another one.
          parsed = ToStep(parsed, cell.Step);
          if (parsed < 0 || parsed > cell.Maximum)
            return problem(r + 1, c + 1,
                           FormatMessage(Tr("%s: %s lies outside the axis (0 to %s)"),
                                         {where, text, StepValueText(cell.Maximum, cell.Step)}));
          // The step's own text, so "2.50" and "2.5" compare equal with what the cell shows.
          shown = StepValueText(parsed, cell.Step);
        }
        value = parsed;
      }
      // The ECU finds a cell by the breakpoints around it: they must rise.
      std::optional<double>& before =
          cell.RowBreakpoint ? rowBreakpointAbove : columnBreakpointLeft;
      if ((cell.RowBreakpoint || cell.ColumnBreakpoint) && value) {
        // A blank breakpoint is not compared and does not move the one before; column breakpoints
        // 10, 20, 20 fail at the third.
        if (before && *value <= *before)
          return problem(r + 1, c + 1,
                         FormatMessage(Tr("%s: the breakpoint %s is not greater than the one "
                                          "before it (%s)"),
                                       {where, shown, StepValueText(*before, cell.Step)}));
        before = value;
      }
      // A cell whose text already matches is left untouched, so re-importing an export changes
      // nothing.
      if (shown != CellText(cell)) planned.push_back({&cell, r + 1, c + 1, shown, value});
    }
  }

  // What the variables held, so that a table refused as a whole goes back.
  std::vector<std::pair<TVariable*, TRawData>> held;
  // Restores in reverse, so a variable saved twice ends with the bytes it held before the first
  // write.
  auto putBack = [&held] {
    for (auto at = held.rbegin(); at != held.rend(); ++at) at->first->SetRawData(at->second, true);
  };
  for (const TPlanned& plan : planned) {
    TVariable& variable = *plan.Cell->Variable;
    const std::string old = CellText(*plan.Cell);
    const double oldValue = variable.DoubleValue();
    const std::string oldTwin = plan.Cell->Twin ? CellText(Twin(*plan.Cell)) : std::string();
    try {
      // The twin gets the same value, so both banks keep the same breakpoints.
      for (TVariable* target : {&variable, plan.Cell->Twin}) {
        if (!target) continue;
        // The raw bytes are saved before the write, so a later failure can put them back.
        held.emplace_back(target, TRawData(target->RawData().begin(), target->RawData().end()));
        if (plan.Value)
          target->SetDoubleValue(*plan.Value);
        else
          target->SetRawData(TRawData(target->DataLength(), 0xFF), true);
      }
    } catch (const EVariableError& e) {
      // Every write so far is undone, the ones in this plan included.
      putBack();
      result.Changes.clear();
      return problem(
          plan.Row, plan.Column,
          FormatMessage(Tr("row %s, column %s: %s"),
                        {std::to_string(plan.Row), std::to_string(plan.Column), e.what()}));
    }
    const std::string now = CellText(*plan.Cell);
    // A value written in another form, such as more decimals that store the same, is not reported
    // as a change.
    if (now == old && variable.DoubleValue() == oldValue) continue;
    result.Changes.push_back(Change(*plan.Cell, plan.Row, plan.Column, old, plan.Value));
    // The twin is reported only when its shown text changed as well.
    if (plan.Cell->TwinOnWire && oldTwin != CellText(Twin(*plan.Cell)))
      result.Changes.push_back(
          Change(Twin(*plan.Cell), plan.Row, plan.Column, oldTwin, plan.Value));
  }
  // A table is sent whole: an axis that no longer rises sends none of it.
  if (const std::optional<TAxisFault> fault = Grid.AxisFault ? Grid.AxisFault() : std::nullopt) {
    const auto [row, column] = CellOf(Grid, fault->Breakpoint);
    // A breakpoint not shown in the grid is reported at row 0 and column 0, with its value as a
    // plain number.
    const std::string value = row > 0 ? CellText(Grid.Rows[row - 1][column - 1])
                                      : NumberText(fault->Breakpoint->DoubleValue());
    putBack();
    result.Changes.clear();
    return problem(
        row, column,
        FormatMessage(Tr("row %s, column %s: %s"),
                      {std::to_string(row), std::to_string(column), AxisFaultText(*fault, value)}));
  }
  // On success, Changes follows the file's order, row by row.
  return result;
}

// Judges each change by what the device state holds under the same name, falling back to the
// user-interface variable when the device has none.
void MarkTaken(std::vector<TMapChange>& Changes, const TDevStateTrel& Device) {
  const std::lock_guard variables(TVariable::AtomicSection());
  for (TMapChange& change : Changes) {
    // What the ECU holds: the user-interface state keeps an edit a failed
    // write did not deliver, marked unsent, and would show it as taken.
    TMapCell held = change.Cell;
    if (TVariable* device = Device.VariableByName(change.Cell.Variable->Name()))
      held.Variable = device;
    const std::string now = CellText(held);
    change.ReadBack = now;
    // Taken when the text matches, or when the held value lies within HalfLastDigit of the New
    // text of what was wanted, widened by a relative 1e-9; an empty-mark write can match only by
    // its text.
    change.Taken = now == change.New || (!std::isnan(change.Wanted) &&
                                         std::fabs(held.Variable->DoubleValue() - change.Wanted) <=
                                             HalfLastDigit(change.New) * (1 + 1e-9));
  }
}

// True for an empty list.
bool AllTaken(const std::vector<TMapChange>& Changes) {
  return std::all_of(Changes.begin(), Changes.end(),
                     [](const TMapChange& change) { return change.Taken; });
}

std::string MapChangeLines(const std::vector<TMapChange>& Changes) {
  std::string lines;
  for (const TMapChange& change : Changes) {
    // Empty text, such as the empty mark, is shown as "(empty)".
    lines += FormatMessage(Tr("%s: %s -> %s"),
                           {change.Name, change.Old.empty() ? Tr("(empty)") : change.Old,
                            change.New.empty() ? Tr("(empty)") : change.New});
    if (!change.Unit.empty()) lines += " " + change.Unit;
    lines += " " +
             FormatMessage(Tr("(row %s, column %s)"),
                           {std::to_string(change.Row), std::to_string(change.Column)}) +
             "\n";
  }
  return lines;
}

// read_back is null for a change MarkTaken has not judged.
nlohmann::ordered_json MapImportJson(const std::string& Table, const std::string& File,
                                     const std::string& Port, const std::string& Release,
                                     bool DryRun, bool Written,
                                     const std::vector<TMapChange>& Changes,
                                     const std::vector<std::string>& WrittenParts) {
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const TMapChange& change : Changes)
    changes.push_back({{"name", change.Name},
                       {"row", change.Row},
                       {"column", change.Column},
                       {"old", change.Old},
                       {"new", change.New},
                       {"unit", change.Unit},
                       {"read_back", change.ReadBack ? nlohmann::ordered_json(*change.ReadBack)
                                                     : nlohmann::ordered_json()},
                       {"taken", change.Taken}});
  return {{"table", Table},
          {"file", File},
          {"port", Port},
          {"release", Release},
          {"dry_run", DryRun},
          {"written", Written},
          {"written_parts", WrittenParts},
          {"changes", std::move(changes)}};
}

}  // namespace trel::ctl
