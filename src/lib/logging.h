#pragma once

#include <string>

namespace vimlo {

// Installs a logger that writes to standard error, unless one named "vimlo" is installed
// already (the new one is then dropped). `filter` selects what is written (spdlog's level
// syntax, e.g. "debug" or "warn,vimlo=debug"; nothing but errors when empty); `style` is
// "always", "never" or anything else for colour when standard error is a terminal.
void configure_logging(std::string const& filter, std::string const& style);

// The same from the environment variables VIMLO_LOG and VIMLO_LOG_STYLE.
void configure_logging_from_environment();

} // namespace vimlo
