#pragma once

// trelctl maps: the gas ECU's calibration tables (the model, the collected
// maps, the linear corrections, the corrections maps and the adaptation
// tables) shown, exported to CSV and imported from it.
//
// Every table is one row of a table of descriptions: how to read it, how to
// write it, and which variables make its rows and columns. A table is laid
// out as a grid of cells, each a fixed label or a variable of the module's
// user-interface state; show, export and import all work on that grid, so
// that a file is read back cell by cell into the places it was written from.

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/Manager.h"
#include "devices/AxisFault.h"
#include "devices/gas_ecu/ModuleTrel.h"
#include "model/Variable.h"

namespace trel::ctl {

struct TMapTable;

// The table called Name ("model", "corr-psys" ...), or null.
const TMapTable* FindMapTable(const std::string& Name);
// The names of every table, separated by commas.
std::string MapTableNames();
const char* MapTableName(const TMapTable& Table);
// The first firmware release that has Table ('A' for all).
char MapTableRelease(const TMapTable& Table);
// Whether the module can write Table back (the collected maps are the ECU's).
bool MapTableWritable(const TMapTable& Table);

// --- Once connected ---------------------------------------------------------

// Reads Table from the ECU into the user-interface state; an error text
// when the device refused or left a session error.
std::string ReadMapTable(TManager& Manager, TModuleTrel& Module, const TMapTable& Table);
// Writes Table from the user-interface state, step by step; an error text
// at the first step that failed. Written names the parts that reached the
// ECU ("breakpoints", "rows 1-6"; the table's name for a table of one).
std::string WriteMapTable(TManager& Manager, TModuleTrel& Module, const TMapTable& Table,
                          std::vector<std::string>& Written);

// One cell of the grid: a fixed label, or a variable. A breakpoint of a
// corrections map also has its twin, the same breakpoint of the other bank:
// the ECU keeps one set for both.
struct TMapCell {
  std::string Label;
  TVariable* Variable = nullptr;
  TVariable* Twin = nullptr;
  bool RowBreakpoint = false;     // of the first column: greater than the one above
  bool ColumnBreakpoint = false;  // of the first row: greater than the one on its left
  bool MayBeEmpty = false;        // an empty text stands for the ECU's empty mark
  // A corrections-map breakpoint: the ECU holds it in whole steps up to
  // Maximum, so a value goes to the nearest step and is shown with the
  // decimals the step needs.
  double Step = 0, Maximum = 0;
  std::string Unit = {};  // of the axis the map type chose
  // The twin is what goes to the ECU (bank 2's axes travel as bank 1's):
  // its change is shown too.
  bool TwinOnWire = false;
};

struct TMapGrid {
  std::vector<std::string> Columns;  // the header, with units
  std::vector<std::vector<TMapCell>> Rows;
  // The first breakpoint of the table's axes at fault (not rising, outside
  // the axis) as the state holds it; none for tables without an axis.
  std::function<std::optional<TAxisFault>()> AxisFault;
};

TMapGrid MapGrid(TModuleTrel& Module, const TMapTable& Table);

// The cell as the user sees it, with "." as the decimal point; a label as
// it is.
std::string CellText(const TMapCell& Cell);

// The whole table as CSV: the header, then one line per row.
std::string MapCsv(const TMapGrid& Grid);
// Aligned columns for the terminal.
std::string MapText(const TMapGrid& Grid);
// {"table", "port", "release", "columns": [text], "rows": [[text]]}
nlohmann::ordered_json MapJson(const std::string& Table, const std::string& Port,
                               const std::string& Release, const TMapGrid& Grid);

// --- import ---------------------------------------------------------------------

// Reads a CSV file whole; Problem says why it cannot be read.
struct TMapFileText {
  std::string Text;
  std::string Problem;
};
TMapFileText ReadMapFile(const std::string& File);

// What is wrong with a file: the first bad cell, Row and Column 1-based
// with the header not counted (Row 0: the header itself; Column 0: the
// whole row).
struct TMapFileProblem {
  std::size_t Row = 0, Column = 0;
  std::string Text;
};

// One cell an import changes.
struct TMapChange {
  TMapCell Cell;
  std::string Name;
  std::size_t Row = 0, Column = 0;
  std::string Old, New, Unit;
  double Wanted = 0;
  std::optional<std::string> ReadBack;
  bool Taken = true;
};

// Checks Csv against Grid whole and, only when every cell is good, puts the
// cells whose text differs into their variables; the changes they make, or
// the first problem (nothing changed then).
struct TMapImport {
  std::vector<TMapChange> Changes;
  std::optional<TMapFileProblem> Problem;
};
TMapImport ImportMapCsv(const TMapGrid& Grid, const std::string& Csv);

// Compares what the ECU holds after a read-back with what was written and
// marks the cells it did not take.
void MarkTaken(std::vector<TMapChange>& Changes, const TDevStateTrel& Device);
bool AllTaken(const std::vector<TMapChange>& Changes);

// "name: old -> new unit (row R, column C)" lines.
std::string MapChangeLines(const std::vector<TMapChange>& Changes);
// {"table", "file", "port", "release", "dry_run", "written" (the whole
// table), "written_parts" (what reached the ECU), "changes": [{"name",
// "row", "column", "old", "new", "unit", "read_back" | null, "taken"}]}
nlohmann::ordered_json MapImportJson(const std::string& Table, const std::string& File,
                                     const std::string& Port, const std::string& Release,
                                     bool DryRun, bool Written,
                                     const std::vector<TMapChange>& Changes,
                                     const std::vector<std::string>& WrittenParts);

}  // namespace trel::ctl
