#include "library/library_commands.h"

#include "platform/desktop.h"

namespace vimlo {

void reveal_in_folder(std::string const& path)
{
    show_in_file_manager(path);
}

} // namespace vimlo
