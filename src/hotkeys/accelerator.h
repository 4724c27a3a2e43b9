#pragma once

#include "hotkeys/hotkey.h"

#include <optional>
#include <string_view>

namespace vimlo {

// An accelerator text such as "Ctrl+Alt+R" as a hotkey: pieces split at "+", trimmed,
// empty ones skipped; modifier words in any case and order; exactly one key (a letter, a
// main-block digit, F1 to F35 or one of the named keys). None when the text is refused.
[[nodiscard]] std::optional<Hotkey> parse_accelerator(std::string_view text);

} // namespace vimlo
