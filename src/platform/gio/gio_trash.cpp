/*
 * Trashes the file through GIO and, on failure, owns the GError so that it is freed after its
 * message is passed on.
 */
#include "platform/desktop.h"
#include "platform/gio/gobject_ptr.h"

namespace vimlo {

Result<void> move_to_trash(std::filesystem::path const& path)
{
    gio::ObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GError* raw_error = nullptr;
    if (g_file_trash(file.get(), nullptr, &raw_error))
        return {};
    gio::ErrorPtr error(raw_error);
    return AppError::message(error ? error->message : "");
}

} // namespace vimlo
