#pragma once

// The fixed words of the recording file, shared by its writer and reader.

#include <cstddef>
#include <string_view>

namespace trel::recfile {

inline constexpr std::string_view kFileTag = "RECDATA";
inline constexpr std::string_view kSeparatorKey = "DecimalSeparator;";
inline constexpr std::string_view kHeaderStart = "Date/Time|";
inline constexpr std::string_view kTimeColumn = "Date/Time|yyyy-mm-dd hh:mm:ss.zzz";
inline constexpr std::string_view kRecordingTime = "RecordingTime";
inline constexpr std::string_view kBlockTag = "RECBLOCK";
inline constexpr std::string_view kEol = "\r\n";

}  // namespace trel::recfile
