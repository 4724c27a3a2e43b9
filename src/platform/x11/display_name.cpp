#include "platform/x11/display_name.h"

#include <cstdlib>

namespace vimlo::platform {

std::string x11_display_name()
{
    char const* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return ":0";
    return name;
}

} // namespace vimlo::platform
