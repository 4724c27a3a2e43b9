#include "window_modes/region_still.h"

#include "enumerate/monitors.h"
#include "ffmpeg/screenshot.h"
#include "lib/utf8.h"
#include "platform/file_io.h"
#include "platform/screen_grab.h"
#include "platform/user_folders.h"
#include "window_modes/bitmap_file.h"
#include "window_modes/main_geometry.h"

#include <fmt/format.h>
#include <string_view>

namespace vimlo {

namespace fs = std::filesystem;

namespace {

ScreenRect primary_area()
{
    return find_monitor(std::nullopt).value_or(ScreenRect { 0, 0, 1920, 1080 });
}

} // namespace

fs::path region_still_folder()
{
    return platform::temp_dir();
}

nlohmann::ordered_json serialize_region_shot(RegionShot const& shot)
{
    return { { "img", shot.img }, { "ox", shot.ox }, { "oy", shot.oy }, { "width", shot.width }, { "height", shot.height } };
}

Result<void> grab_screen_bitmap(ScreenRect const& area, fs::path const& path)
{
    if (area.width < 1 || area.height < 1)
        return AppError::message("invalid capture size");
    std::uint64_t const stride = bitmap_stride(area.width);
    std::vector<std::uint8_t> pixels(bitmap_data_size(area.width, area.height), 0);

    if (auto failure = platform::grab_screen_bgr(area.x, area.y, area.width, area.height, stride, pixels)) {
        if (*failure == platform::ScreenGrabFailure::NoDisplay)
            return AppError::message("GetDC failed");
        return AppError::message("BitBlt/GetDIBits failed");
    }

    auto file = VIMLO_TRY(platform::create_truncated(path));
    auto const header = bitmap_header(area.width, area.height);
    VIMLO_TRY(file.write_all(std::string_view(reinterpret_cast<char const*>(header.data()), header.size())));
    VIMLO_TRY(file.write_all(std::string_view(reinterpret_cast<char const*>(pixels.data()), pixels.size())));
    return file.close_reporting();
}

Result<RegionShot> begin_region_select(WindowOps& window)
{
    save_main_geometry(window);
    ScreenRect const area = primary_area();

    fs::path image = region_still_folder() / "vimlo-region.bmp";
    if (grab_screen_bitmap(area, image).is_error()) {
        image = region_still_folder() / "vimlo-region.png";
        VIMLO_TRY(ffmpeg_screenshot(area, image));
    }

    window.set_always_on_top(true);
    window.set_resizable(false);
    window.set_position({ area.x, area.y });
    window.set_size_physical(static_cast<std::uint32_t>(std::max(area.width, 1)), static_cast<std::uint32_t>(std::max(area.height, 1)));
    window.set_focus();
    return RegionShot { path_text(image), area.x, area.y, area.width, area.height };
}

nlohmann::ordered_json select_region()
{
    auto const area = find_monitor(std::nullopt);
    if (!area)
        return nullptr;
    return { { "x", area->x }, { "y", area->y }, { "width", area->width }, { "height", area->height } };
}

} // namespace vimlo
