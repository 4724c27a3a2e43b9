#include "window_modes/region_still.h"

#include "enumerate/monitors.h"
#include "ffmpeg/screenshot.h"
#include "lib/utf8.h"
#include "platform/own_folder.h"
#include "platform/screen_grab.h"
#include "platform/temporary_file.h"
#include "platform/user_folders.h"
#include "window_modes/bitmap_file.h"
#include "window_modes/main_geometry.h"

#include <algorithm>
#include <string_view>

namespace vimlo {

namespace fs = std::filesystem;

namespace {

ScreenRect primary_area()
{
    return find_monitor(std::nullopt).value_or(ScreenRect { 0, 0, 1920, 1080 });
}

constexpr std::size_t own_name_letters = 6; // as TemporaryFile names its files

// A new file for the still at `path`, in the same folder: "vimlo-region.bmp" gives
// "vimlo-region.Ab3dE9.bmp".
Result<platform::TemporaryFile> new_still_for(fs::path const& path)
{
    return platform::TemporaryFile::create(path.parent_path(), path.stem().string() + ".", path.extension().string());
}

// Whether the name is that of a still under a name of its own, as new_still_for makes it for
// either still.
bool is_own_named_still(std::string_view name)
{
    constexpr std::string_view stem = "vimlo-region.";
    for (std::string_view const extension : { std::string_view(".bmp"), std::string_view(".png") }) {
        if (name.size() != stem.size() + own_name_letters + extension.size() || !name.starts_with(stem) || !name.ends_with(extension))
            continue;
        auto const letters = name.substr(stem.size(), own_name_letters);
        if (std::all_of(letters.begin(), letters.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            }))
            return true;
    }
    return false;
}

// The PNG of the fallback. ffmpeg opens its output by name and would follow a link there, so it
// is given the new file's own name, which nothing else had: in a folder with the sticky bit no
// one else may remove or rename this user's entry before ffmpeg opens it.
Result<fs::path> ffmpeg_still(ScreenRect const& area, fs::path const& path)
{
    auto still = VIMLO_TRY(new_still_for(path));
    VIMLO_TRY(ffmpeg_screenshot(area, still.path()));
    return still.move_over_or_keep(path);
}

// Removes the stills of this user's that earlier grabs left under names of their own (their
// name was another's then, or the program ended before a still took it), all but `kept`, so
// that a name held by another for good costs one file, not one a grab. Another user's file, a
// link or anything else than a regular file is never removed. This is tidying only: what it
// cannot look at or remove stays, and the grab has succeeded all the same.
void remove_earlier_stills(fs::path const& folder, fs::path const& kept)
{
    auto held = platform::OwnFolder::hold(folder);
    if (held.is_error())
        return;
    auto names = held.value().names();
    if (names.is_error())
        return;
    for (auto const& name : names.value()) {
        if (!is_own_named_still(name) || kept.filename() == name)
            continue;
        if (held.value().open_file(name, platform::Owner::ThisUser).is_ok())
            (void)held.value().remove(name); // tidying: a file that stays is only a file left over
    }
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

Result<fs::path> grab_screen_bitmap(ScreenRect const& area, fs::path const& path)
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

    // A failure from here on removes the new file: only a whole still ever takes a name.
    auto still = VIMLO_TRY(new_still_for(path));
    auto const header = bitmap_header(area.width, area.height);
    VIMLO_TRY(still.write(std::string_view(reinterpret_cast<char const*>(header.data()), header.size())));
    VIMLO_TRY(still.write(std::string_view(reinterpret_cast<char const*>(pixels.data()), pixels.size())));
    return still.move_over_or_keep(path);
}

Result<RegionShot> begin_region_select(WindowOps& window)
{
    save_main_geometry(window);
    ScreenRect const area = primary_area();

    fs::path const folder = region_still_folder();
    fs::path image;
    if (auto bitmap = grab_screen_bitmap(area, folder / "vimlo-region.bmp"); bitmap.is_ok())
        image = bitmap.release_value();
    else
        image = VIMLO_TRY(ffmpeg_still(area, folder / "vimlo-region.png"));
    remove_earlier_stills(folder, image);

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
