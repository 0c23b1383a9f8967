#pragma once

// The values a gas ECU parameter may take: the lists the configuration
// pages offer, the ranges of their track bars and the firmware gates of
// single items. Every way a value reaches the ECU (a page, trelctl, a
// settings file) is held to these lists, so that the ECU never gets a value
// no page would offer: a car with eight injector outputs configured for
// nine cylinders, a fuel type 3, an acceleration correction of -128 %.
//
// A parameter without a list is held only to what its variable can carry.

#include <string>
#include <string_view>
#include <vector>

namespace trel {

// One item of a list: the value the variable takes, the text the list shows
// (a marked text, translated when shown; empty: the value itself) and the
// firmware release from which the ECU takes it (0: every release).
struct TOptionItem {
  double Value = 0;
  std::string Text;
  char Since = 0;
};

enum class TOptionKind : unsigned char {
  Items,      // one of the items
  Range,      // a whole number from Minimum to Maximum (a track bar)
  KeptByEcu,  // never written: the ECU keeps its own value
};

struct TOptionList {
  std::string Variable;  // the variable's name in the catalogue
  TOptionKind Kind = TOptionKind::Items;
  std::vector<TOptionItem> Items;
  double Minimum = 0, Maximum = 0;
  // The number of cylinders: none above the ECU's injector outputs.
  bool UpToInjectorOutputs = false;
};

// What the connected ECU allows beyond the lists themselves.
struct TOptionContext {
  char Release = 0;         // upper-case release letter; 0 off-line: every item
  int InjectorOutputs = 0;  // 0 unknown: no limit
};

const std::vector<TOptionList>& TrelOptionLists();
// The list of a variable (its bare name), or null.
const TOptionList* FindOptionList(std::string_view Variable);

// The items a list offers with Context: later releases' items and cylinder
// counts above the injector outputs left out. Empty for ranges.
std::vector<TOptionItem> OfferedItems(const TOptionList& List, const TOptionContext& Context);

enum class TOptionVerdict : unsigned char {
  Taken,
  NotListed,             // no item of the list
  OutOfRange,            // outside a range, or no whole number
  LaterRelease,          // an item the connected release does not have yet
  AboveInjectorOutputs,  // more cylinders than the ECU drives
  KeptByEcu,             // the parameter is never written
};

struct TOptionCheck {
  TOptionVerdict Verdict = TOptionVerdict::Taken;
  char Release = 0;  // LaterRelease: the release the item comes with
};

// Whether Value may be set with Context.
TOptionCheck CheckOption(const TOptionList& List, double Value, const TOptionContext& Context);

// The text of Value in a list, or empty when the list has no such item.
std::string OptionText(const TOptionList& List, double Value);

// The name of a driver panel type (DriverPanelType), "Unknown" above the
// known types.
const char* DriverPanelTypeText(int Code);

}  // namespace trel
