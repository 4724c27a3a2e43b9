#pragma once

#include <string>

namespace vimlo::shell {

// The script that defines window.vimlo, injected at document start into pages of the app's
// own origin. The label and the asset URL prefix are baked in per window.
std::string bridge_script(std::string const& label, std::string const& asset_url_prefix);

} // namespace vimlo::shell
