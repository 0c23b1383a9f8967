/*
 * Small text helpers for the device code: translation forwarding, ASCII upper-casing, clamped
 * slicing and strict decimal parsing.
 */
#include "devices/TextFormat.h"

#include <cctype>
#include <charconv>

#include "model/Translator.h"

namespace trel {

std::string Translate(const char* text) { return TranslateText(text); }

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  // The char goes through unsigned char because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string SafeSlice(std::string_view text, std::size_t start, std::size_t count) {
  if (start >= text.size()) return {};
  return std::string(text.substr(start, count));
}

int StringToInt(std::string_view text) {
  // std::from_chars accepts '-' but not '+', so a '+' is stripped here; "+-5" is still refused and
  // gives 0.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return 0;
  }
  if (text.empty()) return 0;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A partly read text such as "12a", or a value too large for int, gives 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

}  // namespace trel
