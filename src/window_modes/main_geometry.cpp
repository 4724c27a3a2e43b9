/*
 * Keeps one geometry for the whole process behind a mutex: saving fills the empty slot, restoring
 * takes the value out and applies it, which lets the next save store a new one.
 */
#include "window_modes/main_geometry.h"

#include <algorithm>
#include <mutex>

namespace vimlo {

namespace {

struct SavedMainGeometry {
    std::mutex mutex;
    std::optional<MainGeometry> geometry; // guarded by mutex
};

SavedMainGeometry& saved()
{
    static SavedMainGeometry instance;
    return instance;
}

} // namespace

void save_main_geometry(WindowOps& window)
{
    auto& store = saved();
    std::lock_guard lock(store.mutex);
    if (store.geometry)
        return;
    auto const position = window.outer_position();
    auto const size = window.inner_size();
    // Both or nothing: if either reading is missing the slot stays empty, and a restore falls back
    // to the default size.
    if (position && size)
        store.geometry = MainGeometry { position->x, position->y, size->width, size->height };
}

void restore_main_window(WindowOps& window)
{
    window.set_always_on_top(false);
    window.set_resizable(true);
    window.set_shadow(true);
    {
        auto& store = saved();
        std::lock_guard lock(store.mutex);
        // Reads and clears in one step, so a second restore gets the default size.
        auto const geometry = std::exchange(store.geometry, std::nullopt);
        if (geometry) {
            // Each side is raised on its own: 600 by 900 becomes 720 by 900.
            window.set_size_physical(std::max(geometry->width, 720u), std::max(geometry->height, 520u));
            window.set_position({ geometry->x, geometry->y });
        } else {
            window.set_size_logical(880, 600);
            window.center();
        }
    }
    window.set_focus();
}

std::optional<MainGeometry> saved_main_geometry()
{
    auto& store = saved();
    std::lock_guard lock(store.mutex);
    return store.geometry;
}

} // namespace vimlo
