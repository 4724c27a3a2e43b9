/*
 * Forwards two page commands, one to the desktop, one to the window.
 */
#include "app/own_commands.h"

#include "platform/desktop.h"

namespace vimlo {

void open_url(std::string const& url)
{
    open_with_default_handler(url);
}

void win_close(WindowOps& window)
{
    window.close();
}

} // namespace vimlo
