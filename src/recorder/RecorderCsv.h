#pragma once

// The recorder's samples as a CSV table for spreadsheets: a header row
// "Time,NAME (UNIT),...", then one row per sample of every set and block,
// the local time to the millisecond and the values as recorded, '.' as the
// decimal point. A cell stays empty where the sample's set does not record
// that variable or the value is missing.

#include <string>
#include <vector>

#include "recorder/RecorderBuffer.h"

namespace trel {

// Columns names the variables in the order wanted; empty: every variable of
// every set, in the order they first appear. A name no set records gives an
// empty column (see UnknownColumns).
std::string RecorderCsv(const TRecorderBuffer& Buffer, const std::vector<std::string>& Columns);

// The names of Columns that no set of Buffer records.
std::vector<std::string> UnknownColumns(const TRecorderBuffer& Buffer,
                                        const std::vector<std::string>& Columns);

}  // namespace trel
