#pragma once

// The edges by which the user resizes a window that has no frame of the window manager's:
// thin strips over the edges of its content, wider at the corners, each showing the resize
// cursor of its edge; a press there hands the resize to the window manager, which keeps the
// window's size hints (its minimum among them). While they are hidden, every click reaches
// the content.

#include <gtk/gtk.h>

#include <array>

namespace vimlo::shell {

class ResizeGrips {
public:
    // Main thread only. Puts `content` into the window with the grips over it, hidden.
    ResizeGrips(GtkWindow*, GtkWidget* content);
    ResizeGrips(ResizeGrips const&) = delete;
    ResizeGrips& operator=(ResizeGrips const&) = delete;

    void set_shown(bool);

    // Logical pixels: how far the strips reach into the window, and the side of the squares
    // at the corners.
    static constexpr int edge_width = 5;
    static constexpr int corner_size = 10;

private:
    static gboolean on_press(GtkWidget*, GdkEventButton*, gpointer window);
    static void on_realize(GtkWidget*, gpointer cursor_name);

    std::array<GtkWidget*, 8> m_grips {}; // owned by the window's widget tree
};

} // namespace vimlo::shell
