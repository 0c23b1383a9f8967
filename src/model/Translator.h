#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace trel {

// Hook through which the data model translates its user-visible texts (units,
// descriptions, hints). The application layer plugs its message catalogue in;
// until then texts stay as written (English source strings).
using TTranslateFn = std::function<std::string(std::string_view)>;

// An empty function restores the identity translation.
void SetTranslateFn(TTranslateFn Fn);
std::string TranslateText(std::string_view Text);

// Marks a text for the catalogue template without translating it here; it
// is translated where it is shown.
constexpr const char* TrNoop(const char* text) { return text; }

}  // namespace trel
