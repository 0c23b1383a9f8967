#pragma once

// The gas ECU's outputs the fitter switches for a workshop test: the gas
// valve, the cylinder emulators (gas or petrol per cylinder) and the gas
// injectors test. A stuck valve or emulator is dangerous, so every output
// switched here goes back to its rest state, the state the ECU reported
// before the first change: on Restore() (the test ends, the program quits,
// the link is given up), and after a kill or a lost link through the journal
// (TOutputJournal) that the next connection settles.
//
// One object per gas ECU module. The calls talk to the ECU: the caller
// stops the poll worker and holds the manager's section meanwhile.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/procedures/OutputJournal.h"

namespace trel {

class TGlobalUIState;
class TModuleTrel;

// What a restore did: one text per output put back, one per output that
// may still be switched.
struct TOutputRestore {
  std::vector<std::string> Done;
  std::vector<std::string> Failed;
  bool Ok() const { return Failed.empty(); }
  bool Empty() const { return Done.empty() && Failed.empty(); }
};

// RealEmulatorsOnOffMask: bit n-1 set lets cylinder n run on gas.
inline constexpr std::uint8_t kAllEmulatorsOnGas = 0xFF;
inline constexpr std::uint8_t kAllEmulatorsOnPetrol = 0x00;

// The ECU is locked against changes, as its last readings say.
bool GasEcuLockedInReadings(TModuleTrel& Module);
// The key of the connected ECU in the journal: its serial number.
std::string OutputJournalKey(TModuleTrel& Module);

class TWorkshopOutputs {
 public:
  // UIState (may be null): the global user-interface state whose change
  // monitoring is held off while the outputs' variables are set.
  TWorkshopOutputs(TModuleTrel& Module, TOutputJournal& Journal, TGlobalUIState* UIState = nullptr);

  // Whether the fitter may switch outputs; by default the ECU must not be
  // locked. OnBeep: a refused switch.
  std::function<bool()> Authorized;
  std::function<void()> OnBeep;

  // --- The window's controls. Flag: the valve is open now (the control
  // toggles it). Number 1..8 toggles that cylinder between gas and petrol.
  // False when refused (a beep) or not done.
  bool SetGasValveState(bool Flag);
  bool SetGasEmulatorState(int Number);
  bool SetAllGasEmulatorState(bool AllGas);

  // --- Direct switching (the caller has checked the authorisation).
  bool SetValve(bool Open);
  bool SetEmulatorMask(std::uint8_t Mask);
  // The gas injectors test: started (the ECU is told to stop it on restore
  // if it still runs), and ended by itself or stopped.
  void NoteInjectorsTestStarted();
  void NoteInjectorsTestEnded();

  // The output's rest state while it is switched; nothing when it is not.
  std::optional<std::uint8_t> RestState(TOutputKind Kind) const;
  bool Changed() const;
  // The output's raw state as the ECU reports it now (the readings are
  // read); nothing when they could not be read.
  std::optional<std::uint8_t> ReadOutput(TOutputKind Kind);

  // Every switched output back to its rest state, the valve first, each
  // read back; the journal notes of those confirmed go.
  TOutputRestore Restore();
  // Takes over the journal's notes of the connected ECU (left by a process
  // that ended without restoring) and restores.
  TOutputRestore RestorePending();

  // Why the last switch was refused or not done, or a journal problem.
  const std::string& Problem() const { return FProblem; }

 private:
  bool Remember(TOutputKind Kind);
  bool Send(TOutputKind Kind, std::uint8_t Value);
  bool Switch(TOutputKind Kind, std::uint8_t Value);
  bool ControllerAllowed();
  bool ConfirmRest(TOutputKind Kind, std::uint8_t Rest);
  void Forget(TOutputKind Kind);

  TModuleTrel& FModule;
  TOutputJournal& FJournal;
  TGlobalUIState* FUIState;
  std::string FEcu;  // the ECU the rest states belong to
  std::array<std::optional<std::uint8_t>, 3> FRest;
  std::string FProblem;
};

// What a restore of pending outputs tells the user.
std::vector<std::string> PendingRestoreLines(const TOutputRestore& Report);
// Settles the journal's notes of the connected ECU; the lines to show the
// user (none when there was nothing to do).
std::vector<std::string> RestorePendingOutputs(TModuleTrel& Module, TOutputJournal& Journal);

}  // namespace trel
