#pragma once

// The variables a module offers to the data recorder, each with the range
// its chart axis shows and how it is presented. Modules fill a list with
// AddRecorderVariables; the recorder keeps its own copy and rebuilds its
// channels only when the offer changed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Variable.h"

namespace trel {

class TVariableRec {
 public:
  TVariableRec(TVariable* Source, double RangeMin, double RangeMax, TColor Color, bool Recorded,
               bool Visible, bool Permanent, std::string Category = {});
  TVariableRec(const TVariableRec& Other) = default;
  TVariableRec& operator=(const TVariableRec& Other) = default;

  // Same source object, exactly equal ranges, same colour, flags and category.
  bool Equals(const TVariableRec* Other) const;
  bool operator==(const TVariableRec& Other) const { return Equals(&Other); }

  TVariable* Source = nullptr;
  double RangeMin = 0.0;
  double RangeMax = 0.0;
  TColor Color = 0;
  bool Recorded = false;
  bool Visible = false;
  // Always recorded, never offered as a channel to switch.
  bool Permanent = false;
  std::string Category;
};

class TVariableRecList {
 public:
  TVariableRecList() = default;
  TVariableRecList(const TVariableRecList&) = delete;
  TVariableRecList& operator=(const TVariableRecList&) = delete;

  // Appends a record in the current category; returns its index.
  std::size_t Add(TVariable* Variable, double RangeMin, double RangeMax, TColor Color,
                  bool Recorded, bool Visible, bool Permanent);
  // Appends a record as it is.
  std::size_t Add(std::unique_ptr<TVariableRec> Rec);

  // Becomes a copy of Other (null: empty) unless it already equals it record
  // by record; only a real change marks the list changed.
  void Assign(const TVariableRecList* Other);
  void Clear() { FList.clear(); }
  // Whether a record's source variable has exactly this name.
  bool Contains(std::string_view VariableName) const;
  std::size_t Count() const { return FList.size(); }
  TVariableRec& operator[](std::size_t Index) const { return *FList.at(Index); }

  // Whether the list changed since the last time this was asked.
  bool Changed() {
    const bool changed = FChanged;
    FChanged = false;
    return changed;
  }
  // Counts the real changes of the list. A consumer that keeps the count it
  // last saw learns of a change without taking it from another consumer, as
  // the flag above would.
  std::uint64_t Generation() const { return FGeneration; }
  // The category the following Add calls give their records.
  const std::string& Category() const { return FCategory; }
  void SetCategory(std::string_view Value) { FCategory = Value; }

 private:
  bool EqualTo(const TVariableRecList& Other) const;

  std::vector<std::unique_ptr<TVariableRec>> FList;
  bool FChanged = false;
  std::uint64_t FGeneration = 0;
  std::string FCategory;
};

}  // namespace trel
