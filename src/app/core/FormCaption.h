#pragma once

// The main window's caption: the program's version and the identity of the
// compatible gas ECU and OBD adapter, or a placeholder for each that is not
// there. A device that answered but whose identity record stayed empty is
// named by its family with a mark, never with the zeros of an empty record,
// which would look like a real device's versions.

#include <string>

namespace trel {

class TModuleTrel;
class TModuleAdapter;

// One device's part of the caption, as its identity record shows it.
struct TCaptionDevice {
  bool Compatible = false;
  // The information answer reached the record.
  bool IdentityKnown = true;
  std::string Family;           // "Trel"
  std::string ProductName;      // short form ("VESK")
  std::string ApplicationType;  // short form ("PRO", "" for the standard type)
  std::string Firmware;         // full form ("4.4K r3")
  std::string Bootloader;       // full form ("1.2 r3")
};

struct TCaptionInfo {
  std::string ProgramVersion;  // the full program version text
  // The program works with the adapter alone: no gas ECU part.
  bool AdapterStandalone = false;
  TCaptionDevice GasEcu;
  TCaptionDevice Adapter;
};

std::string FormatFormCaption(const TCaptionInfo& Info);
// The devices for the crash report, untranslated for the support desk:
// "gas ECU Trel VESK PRO - 4.4K r3 (1.2 r3); OBD adapter none".
std::string FormatConnectedDevices(const TCaptionInfo& Info);

// The caption parts of the modules' identity records. Compatible is the
// tick's view (the manager's device for the gas ECU, the module for the
// adapter); the records are read under the variables' section.
TCaptionDevice GasEcuCaptionDevice(const TModuleTrel& Module, bool Compatible);
TCaptionDevice AdapterCaptionDevice(const TModuleAdapter& Module, bool Compatible);

}  // namespace trel
