#pragma once

#include <X11/X.h>

#include <optional>

namespace vimlo::platform {

// The virtual-key code of a key, by the key symbol of its unshifted level. Keys that have
// no code of their own here (punctuation, media keys) give none.
std::optional<int> virtual_key_for(KeySym);

} // namespace vimlo::platform
