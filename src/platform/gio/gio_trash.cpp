#include "platform/desktop.h"
#include "platform/gio/gobject_ptr.h"

namespace vimlo {

std::optional<std::string> move_to_trash(std::filesystem::path const& path)
{
    gio::ObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GError* raw_error = nullptr;
    if (g_file_trash(file.get(), nullptr, &raw_error))
        return std::nullopt;
    gio::ErrorPtr error(raw_error);
    return std::string(error ? error->message : "");
}

} // namespace vimlo
