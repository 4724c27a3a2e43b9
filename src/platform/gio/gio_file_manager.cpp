#include "platform/desktop.h"
#include "platform/gio/gobject_ptr.h"

namespace vimlo {

namespace {

// A file manager that is started by the bus for this call needs a moment; one that never
// answers must not hold the command thread for the bus's default 25 s.
constexpr int show_items_timeout_ms = 5000;

bool show_items_over_dbus(GFile* file)
{
    GError* raw_error = nullptr;
    gio::ObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
    if (!bus) {
        gio::ErrorPtr error(raw_error);
        return false;
    }
    gio::CharsPtr uri(g_file_get_uri(file));
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri.get());
    gio::VariantPtr reply(g_dbus_connection_call_sync(bus.get(), "org.freedesktop.FileManager1",
        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", "ShowItems",
        g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, show_items_timeout_ms,
        nullptr, &raw_error));
    gio::ErrorPtr error(raw_error);
    return reply != nullptr;
}

void open_folder_of(GFile* file)
{
    gio::ObjectPtr<GFile> folder(g_file_get_parent(file));
    if (!folder)
        return;
    gio::CharsPtr uri(g_file_get_uri(folder.get()));
    GError* raw_error = nullptr;
    g_app_info_launch_default_for_uri(uri.get(), nullptr, &raw_error);
    gio::ErrorPtr error(raw_error);
}

} // namespace

void show_in_file_manager(std::filesystem::path const& path)
{
    gio::ObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    if (!show_items_over_dbus(file.get()))
        open_folder_of(file.get());
}

} // namespace vimlo
