#pragma once

// The Auto-Clear dialog without its widgets: the codes the fitter may
// choose from, the working selection (at most the client's maximum, no
// duplicates, no empty entries) written into the client's ten user-table
// settings, the rows both lists show, the dialog's availability by the
// host's firmware release, and its settings buttons.
//
// One object lives for the whole run so that the working lists survive
// closing and reopening the dialog; they follow the user table whenever its
// settings change (a read, standard settings, a loaded file).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/pages/BaseView.h"

namespace trel {

class TLogic;
class TModuleOBD;
class TOBDCodeTexts;
class TUIStateOBD;

// The codes offered for automatic clearing, one word per line of the
// resources' list (0 for a line that is no code), or the built-in codes
// when the resources hold no list.
std::vector<std::uint16_t> OBDAutoClearAllowedCodes(const TOBDCodeTexts& Texts);

// One row of either list: the bold part (prefix, code, ": ") and the
// description; a row without a description shows prefix and code only.
struct TOBDAutoClearRow {
  std::uint16_t Code = 0;
  std::string Prefix;  // "[3] " in the selected list: how often it was cleared
  std::string CodeText;
  std::string Description;
  // Allowed list: the code is selected already (drawn grey).
  bool Selected = false;
};

struct TOBDAutoClearAvailability {
  bool Available = true;
  std::string Hint;       // "Available from version: 4.0J"
  std::string PanelText;  // the "Warning!" panel; empty: hidden
};

class TOBDAutoClear {
 public:
  static constexpr int kUserTableSize = 10;

  explicit TOBDAutoClear(TLogic& Logic);

  // ---- The lists
  // The offered codes: the resources' list, else the built-in one; rebuilt
  // when the list's size changed (a language change reloads it).
  const std::vector<std::uint16_t>& AllowedCodes();
  const std::vector<std::uint16_t>& Selection();
  std::vector<TOBDAutoClearRow> AllowedRows();
  std::vector<TOBDAutoClearRow> SelectedRows();
  // The client's maximum number of entries, and whether the notice that
  // newer firmware takes 10 shows.
  int MaxEntries() const;
  bool MaxEntriesNoticeVisible() const { return MaxEntries() < kUserTableSize; }
  bool SelectionFull() { return static_cast<int>(Selection().size()) >= MaxEntries(); }
  bool SelectEnabled() { return !SelectionFull() && Availability().Available; }

  // ---- Changing the selection; each beeps and changes nothing when the
  // fitter may not, or nothing was picked. Select beeps once and stops when
  // the selection fills up.
  bool Select(const std::vector<std::uint16_t>& Codes);
  bool RemoveSelected(const std::vector<std::uint16_t>& Codes);
  bool RemoveAll();
  // The selection mirrors the user table again. Every operation above does
  // it first when the table changed by other means (a read, standard
  // settings, a loaded file) since it last looked.
  void FollowSettings();

  // ---- The rest of the dialog
  TOBDAutoClearAvailability Availability() const;
  // "NOTICE! Auto-Clear does not work on PETROL" in red: switched on while
  // the gas ECU does not run on gas.
  bool PetrolWarningActive() const;
  // Read, Write and Standard over the client's settings.
  bool SettingsAction(TSettingsButton Button, bool Perform);
  // While the dialog is the active view: the OBD sections from the device
  // state.
  void UpdateUI(bool Active);

 private:
  TModuleOBD& Module() const;
  TUIStateOBD& UIState() const;
  std::uint16_t TableEntry(int Index) const;
  void SetTableEntry(int Index, std::uint16_t Code);
  void ClearFirstEntryHolding(std::uint16_t Code);
  std::vector<std::uint16_t> TableCodes() const;
  std::array<std::uint16_t, kUserTableSize> Table() const;
  void FollowChangedSettings();
  void WriteSelectionToTable();
  bool InSelection(std::uint16_t Code) const;
  TOBDAutoClearRow Row(std::uint16_t Code) const;
  bool Refuse();

  TLogic& FLogic;
  std::vector<std::uint16_t> FAllowed;
  std::vector<std::uint16_t> FSelection;
  // The table as the selection last followed or wrote it.
  std::array<std::uint16_t, kUserTableSize> FSeenTable{};
};

}  // namespace trel
