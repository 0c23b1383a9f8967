#pragma once

// What a settings file may not put into the connected devices, found before
// anything is written: values no page would offer for this ECU (its lists,
// firmware gates, injector outputs), and tables whose axes do not rise.
// Such settings are refused like an unreadable line: listed for the
// fitter, and they keep the device's own values.

#include <functional>
#include <string>
#include <vector>

#include "app/files/SettingsFile.h"
#include "devices/AxisFault.h"
#include "model/GlobalUIState.h"

namespace trel {

class TModuleSet;

// Moves what may not go from Report.Loaded to Report.Refused, with a line
// for each in Report.Invalid. A value or table the device holds already is
// no change and passes; off-line, where nothing reaches a device, all do.
void RefuseUnfitValues(TModuleSet& Modules, bool Connected, TSettingsLoadReport& Report);

// The refused settings take the device's values again (off-line, where
// there is none, their standard values).
void KeepDeviceValues(TGlobalUIState& State, bool Connected, const TSettingsLoadReport& Report);

// The settings of Sections a full load found no line for that have no
// standard value: they keep what the device holds. HasPlace tells whether
// the connected firmware has the setting at all.
std::vector<std::string> SettingsKeptWithoutStandard(
    const TGlobalUIState& State, const TSectionNames& Sections,
    const std::function<bool(const TVariable&)>& HasPlace);

// The sections of Sections a full load sets to standard values (those with
// a setting that has one and HasPlace) that File holds nothing for.
std::vector<std::string> MissingSettingsSections(
    const TSettingsFileText& File, const TGlobalUIState& State, const TSectionNames& Sections,
    const std::function<bool(const TVariable&)>& HasPlace);

// "ModelPoint_3_Tb = 2.0 is not above the breakpoint before it (4.0)".
std::string AxisFaultText(const TAxisFault& Fault, const std::string& Value);

}  // namespace trel
