#pragma once

// How the commands take the names a user types: in any case, with or
// without the section in front, and refused with the firmware release that
// brings a name the connected ECU lacks.

#include <string>
#include <string_view>

namespace trel {
class TModuleTrel;
class TVariable;
}  // namespace trel

namespace trel::ctl {

std::string Lower(std::string_view Text);

// "RealRPM" of "AppReadings:RealRPM".
std::string_view BareName(std::string_view Name);

// Empty when the connected ECU's release has Variable; otherwise the refusal
// naming the release that brings it (Typed is the name as the user gave it).
std::string ReleaseLacks(const TModuleTrel& Module, const TVariable& Variable,
                         const std::string& Typed);

}  // namespace trel::ctl
