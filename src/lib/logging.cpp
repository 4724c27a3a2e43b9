/*
 * Sets up the process-wide spdlog logger from a filter and a colour style, given directly or read
 * from the environment; calls after the first change nothing.
 */
#include "lib/logging.h"

#include <spdlog/cfg/helpers.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

namespace vimlo {

void configure_logging(std::string const& filter, std::string const& style)
{
    if (spdlog::get("vimlo"))
        return;
    spdlog::color_mode mode = spdlog::color_mode::automatic;
    if (style == "always")
        mode = spdlog::color_mode::always;
    else if (style == "never")
        mode = spdlog::color_mode::never;
    auto logger = spdlog::stderr_color_mt("vimlo", mode);
    logger->set_level(spdlog::level::err);
    spdlog::set_default_logger(logger);
    if (!filter.empty())
        spdlog::cfg::helpers::load_levels(filter);
}

void configure_logging_from_environment()
{
    char const* filter = std::getenv("VIMLO_LOG");
    char const* style = std::getenv("VIMLO_LOG_STYLE");
    // getenv answers null for an unset variable, and a std::string must not be built from null.
    configure_logging(filter ? filter : "", style ? style : "");
}

} // namespace vimlo
