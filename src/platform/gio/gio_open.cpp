#include "platform/desktop.h"
#include "platform/gio/gobject_ptr.h"

namespace vimlo {

void open_with_default_handler(std::string const& target)
{
    // A text with a scheme is a URI already and goes as it stands ("&" and all). Anything
    // else is a path: as a file:// URI it can no longer begin with "-".
    gio::CharsPtr scheme(g_uri_parse_scheme(target.c_str()));
    std::string uri = target;
    if (!scheme) {
        gio::ObjectPtr<GFile> file(g_file_new_for_path(target.c_str()));
        gio::CharsPtr file_uri(g_file_get_uri(file.get()));
        uri = file_uri.get();
    }
    GError* raw_error = nullptr;
    g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw_error);
    gio::ErrorPtr error(raw_error);
}

} // namespace vimlo
