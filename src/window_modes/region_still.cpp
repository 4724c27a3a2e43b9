#include "window_modes/region_still.h"

#include "enumerate/monitors.h"
#include "ffmpeg/screenshot.h"
#include "lib/utf8.h"
#include "platform/screen_grab.h"
#include "platform/user_folders.h"
#include "window_modes/bitmap_file.h"
#include "window_modes/main_geometry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <memory>

namespace vimlo {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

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

std::optional<GrabFailure> grab_screen_bitmap(ScreenRect const& area, fs::path const& path)
{
    if (area.width < 1 || area.height < 1)
        return GrabFailure { "invalid capture size" };
    std::uint64_t const stride = bitmap_stride(area.width);
    std::vector<std::uint8_t> pixels(bitmap_data_size(area.width, area.height), 0);

    if (auto failure = platform::grab_screen_bgr(area.x, area.y, area.width, area.height, stride, pixels)) {
        if (*failure == platform::ScreenGrabFailure::NoDisplay)
            return GrabFailure { "GetDC failed" };
        return GrabFailure { "BitBlt/GetDIBits failed" };
    }

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return GrabFailure { AppError::io(errno).text() };
    std::setvbuf(file.get(), nullptr, _IOFBF, 8 * 1024);
    auto const header = bitmap_header(area.width, area.height);
    if (std::fwrite(header.data(), 1, header.size(), file.get()) != header.size()
        || std::fwrite(pixels.data(), 1, pixels.size(), file.get()) != pixels.size() || std::fflush(file.get()) != 0)
        return GrabFailure { AppError::io(errno).text() };
    return std::nullopt;
}

Result<RegionShot> begin_region_select(WindowOps& window)
{
    save_main_geometry(window);
    ScreenRect const area = primary_area();

    fs::path image = region_still_folder() / "vimlo-region.bmp";
    if (grab_screen_bitmap(area, image)) {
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
