// Build-time tool: writes the application's icon at one size as a PNG file, for the icon
// theme folders that desktops look the program up in.
//   icon_png <size in pixels> <output .png>

#include "default_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: icon_png <size> <output.png>\n", stderr);
        return 2;
    }
    char* end = nullptr;
    long const size = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || size < 1 || size > 1024) {
        std::fprintf(stderr, "icon_png: not a size from 1 to 1024: %s\n", argv[1]);
        return 2;
    }
    vimlo::shell::Icon icon = vimlo::shell::draw_app_icon(static_cast<std::uint32_t>(size));
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
        static_cast<int>(icon.width), static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
    GError* error = nullptr;
    bool const saved = gdk_pixbuf_save(pixbuf, argv[2], "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!saved) {
        std::fprintf(stderr, "icon_png: cannot write %s: %s\n", argv[2], error ? error->message : "unknown error");
        g_clear_error(&error);
        return 1;
    }
    return 0;
}
