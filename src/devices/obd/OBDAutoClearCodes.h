/*
 * Holds the fixed fallback list of trouble-code strings, such as "P0420", that automatic clearing
 * offers. The list is a constexpr array of string views over string literals. It needs no start-up
 * work, and its views never dangle. The array order is the order in which the codes are offered.
 */
#pragma once

// The codes offered for automatic clearing when the resources hold no list
// of their own ("OBD-Codes-List.lng"), in the order they are offered:
// mostly oxygen-sensor, catalyst, evaporative-system and fuel-system codes.

#include <array>
#include <string_view>

namespace trel {

// The element count is part of the type. More initialisers than 195 fail to compile. Fewer leave
// default-constructed views at the end of the array, so the count must change with the list.
inline constexpr std::array<std::string_view, 195> kOBDAutoClearBuiltInCodes = {
    "P0133", "P0139", "P013A", "P013B", "P013C", "P013D", "P013E", "P013F", "P0140", "P014A",
    "P014B", "P014C", "P014D", "P014E", "P014F", "P0153", "P0159", "P015A", "P015B", "P015C",
    "P015D", "P0160", "P0420", "P0421", "P0422", "P0423", "P0430", "P0431", "P0432", "P0433",
    "P0441", "P0442", "P0455", "P0456", "P0460", "P0461", "P2065", "P2066", "P2096", "P2097",
    "P2098", "P2099", "P2187", "P2188", "P2189", "P2190", "P219A", "P219B", "P21F8", "P21F9",
    "P21FA", "P21FB", "P23FE", "P23FF", "P25B0", "P25B1", "P25B2", "P1103", "P144A", "P144B",
    "P144C", "P1450", "P0002", "P0087", "P0088", "P0089", "P008A", "P008B", "P0090", "P016E",
    "P016F", "P0190", "P0191", "P01C4", "P01C8", "P01C9", "P0263", "P0266", "P0269", "P0272",
    "P0275", "P0278", "P0281", "P0284", "P029A", "P029E", "P02A2", "P02A6", "P02AA", "P02AE",
    "P02B2", "P02B6", "P029B", "P029F", "P02A3", "P02A7", "P02AB", "P02AF", "P02B3", "P02B7",
    "P02CC", "P02CE", "P02D0", "P02D2", "P02D4", "P02D6", "P02D8", "P02DA", "P02CD", "P02CF",
    "P02D1", "P02D3", "P02D5", "P02D7", "P02D9", "P02DB", "P02EE", "P02EF", "P02F0", "P02F1",
    "P02F2", "P02F3", "P02F4", "P02F5", "P0607", "P0611", "P069E", "P219C", "P219D", "P219E",
    "P219F", "P21A0", "P21A1", "P21A2", "P21A3", "P2284", "P228C", "P228D", "P229A", "P229B",
    "P2293", "P2294", "P233A", "P233D", "P23F2", "P23F3", "P23F4", "P23F5", "P23F6", "P23F7",
    "P23F8", "P23F9", "P2539", "P2541", "P2635", "P2636", "P268A", "P2C52", "P2C54", "P2C56",
    "P2C58", "P2C5A", "P2C5C", "P2C5E", "P2C60", "P2C53", "P2C55", "P2C57", "P2C59", "P2C5B",
    "P2C5D", "P2C5F", "P2C61", "P10A3", "P10A5", "P10A7", "P10A9", "P10AB", "P10AD", "P10AF",
    "P10B1", "P10A4", "P10A6", "P10A8", "P10AA", "P10AC", "P10AE", "P10B0", "P10B2", "P1166",
    "P12A4", "P14AE", "P1934", "P306A", "P30D4",
};

}  // namespace trel
