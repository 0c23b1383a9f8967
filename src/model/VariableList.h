#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/Variable.h"

namespace trel {

// Options of a copy between two index-aligned lists (bit values as stored).
enum TVariableCopyOption : std::uint8_t {
  vcopyReadOnly = 1,          // copy readings
  vcopyWriteOnly = 2,         // copy parameters and constants
  vcopyRefreshBindings = 4,   // the bindings of the section refresh their controls afterwards
  vcopyRefreshVariables = 8,  // decode and notify even unchanged bytes, overwrite Dirty ones
  vcopyToDevState = 16,       // towards the device: the copied sources are no longer Dirty
  vcopyFromDevState = 32,     // from the device: the user's unsent (Dirty) edits win
};

class TVariableCopyOptions {
 public:
  constexpr TVariableCopyOptions() = default;
  constexpr TVariableCopyOptions(TVariableCopyOption Option)  // NOLINT(google-explicit-constructor)
      : FBits(Option) {}
  static constexpr TVariableCopyOptions FromBits(std::uint8_t Bits) {
    TVariableCopyOptions options;
    options.FBits = Bits;
    return options;
  }
  constexpr bool Has(TVariableCopyOption Option) const { return (FBits & Option) != 0; }
  constexpr std::uint8_t Bits() const { return FBits; }
  constexpr TVariableCopyOptions operator|(TVariableCopyOptions Other) const {
    return FromBits(static_cast<std::uint8_t>(FBits | Other.FBits));
  }
  constexpr TVariableCopyOptions& operator|=(TVariableCopyOptions Other) {
    FBits = static_cast<std::uint8_t>(FBits | Other.FBits);
    return *this;
  }
  constexpr TVariableCopyOptions Without(TVariableCopyOption Option) const {
    return FromBits(static_cast<std::uint8_t>(FBits & ~Option));
  }
  friend constexpr bool operator==(TVariableCopyOptions, TVariableCopyOptions) = default;

 private:
  std::uint8_t FBits = 0;
};

constexpr TVariableCopyOptions operator|(TVariableCopyOption A, TVariableCopyOption B) {
  return TVariableCopyOptions(A) | TVariableCopyOptions(B);
}

// An ordered list of variables with unique names. By default it owns (and
// destroys) its variables; the global lists only refer to variables owned by
// the module states.
class TVariableList {
 public:
  explicit TVariableList(bool OwnsObjects = true);
  virtual ~TVariableList();
  TVariableList(const TVariableList&) = delete;
  TVariableList& operator=(const TVariableList&) = delete;

  bool OwnsObjects() const { return FOwnsObjects; }
  // Allowed only while the list is empty.
  void SetOwnsObjects(bool Value);

  int VariableCount() const { return static_cast<int>(FVariablesList.size()); }
  TVariable* Variables(int Index) const {
    return FVariablesList.at(static_cast<std::size_t>(Index));
  }
  // The variable named Name (exact, case-sensitive, without section), or null.
  TVariable* VariableByName(std::string_view Name) const;
  int IndexOf(const TVariable* Variable) const;
  auto begin() const { return FVariablesList.begin(); }
  auto end() const { return FVariablesList.end(); }

  // Appends Variable; the same object again is ignored, another variable
  // of the same name is refused. An owning list takes ownership on success.
  void Add(TVariable* Variable);
  // Adds Other's variables StartIdx .. EndIdx-1; EndIdx < 0 means to the end.
  void Append(const TVariableList& Other, int StartIdx = 0, int EndIdx = -1);

  // Gives each variable the conversion handlers and the limits of Other's
  // variable at the same index; the names must match index by index.
  virtual void SyncEvents(TVariableList& Other);
  // Clear every variable (or those of one section) with notification.
  virtual void ClearValues();
  virtual void ClearValues(std::string_view SectionName);
  // Readings of the category (all when empty) are cleared, the others reset
  // to their defaults, with notification.
  virtual void ResetDefaultValues(std::string_view Category);
  void MarkAllVariablesClean();
  // Whether Variable (of this list) holds the same bytes as its counterpart
  // at the same index of Other; no counterpart compares as equal.
  bool CompareRawData(const TVariableList& Other, const TVariable& Variable) const;

 protected:
  // The copy core: Other's variable i into this list's variable i.
  virtual void InternalCopyFrom(TVariableList& Other, TVariableCopyOptions CopyOptions);
  virtual void InternalCopyFrom(TVariableList& Other, std::string_view Category,
                                TVariableCopyOptions CopyOptions);
  // Copies only Variable (of this list) from its counterpart in Other.
  virtual void InternalCopyFrom(TVariableList& Other, TVariable& Variable);

 private:
  // The user-interface state copies to and from its device state list.
  friend class TGlobalUIState;

  // The indexes of the variables of Section, in list order. Sections are
  // fixed with the names, so the index is built once (again after an Add)
  // and kept: a poll copies one section many times a second.
  const std::vector<int>& SectionIndexes(std::string_view Section) const;

  std::vector<TVariable*> FVariablesList;
  std::unordered_map<std::string_view, std::size_t> FIndexByName;
  mutable std::mutex FSectionIndexLock;
  mutable std::unordered_map<std::string, std::vector<int>> FSectionIndex;
  bool FOwnsObjects;
};

}  // namespace trel
