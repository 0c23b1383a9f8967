#pragma once

// How a settings file writes a variable's value and reads it back, by the
// variable's class: numbers with a point whatever the user's locale, scaled
// values with as many decimals as their raw step needs (at least two), so
// that a value saved and loaded gives the same raw bytes; flag words whole,
// in decimal ("On"/"Off" of older files still read); whole numbers as they
// are.

#include <stdexcept>
#include <string>
#include <string_view>

namespace trel {

class TVariable;

// A variable class the files have no encoding for (a catalogue fault).
class ESettingsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of Variable's value. Throws ESettingsFileError for a class
// without an encoding.
std::string SettingsValueText(const TVariable& Variable);

enum class TSettingsValueRead {
  Taken,
  NotANumber,  // the text is not a value of the variable's kind
  OutOfRange,  // a number beyond the variable's limits, or refused by it
};

// Takes a file's text into Variable; anything but Taken leaves the variable
// as it was. Throws ESettingsFileError for a class without an encoding.
TSettingsValueRead ReadSettingsValue(TVariable& Variable, std::string_view Text);

}  // namespace trel
