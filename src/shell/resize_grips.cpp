#include "shell/resize_grips.h"

namespace vimlo::shell {

namespace {

struct Grip {
    GdkWindowEdge edge;
    char const* cursor; // a CSS cursor name, which every cursor theme answers
    GtkAlign horizontal;
    GtkAlign vertical;
};

constexpr Grip grips[] = {
    { GDK_WINDOW_EDGE_NORTH_WEST, "nw-resize", GTK_ALIGN_START, GTK_ALIGN_START },
    { GDK_WINDOW_EDGE_NORTH, "n-resize", GTK_ALIGN_FILL, GTK_ALIGN_START },
    { GDK_WINDOW_EDGE_NORTH_EAST, "ne-resize", GTK_ALIGN_END, GTK_ALIGN_START },
    { GDK_WINDOW_EDGE_WEST, "w-resize", GTK_ALIGN_START, GTK_ALIGN_FILL },
    { GDK_WINDOW_EDGE_EAST, "e-resize", GTK_ALIGN_END, GTK_ALIGN_FILL },
    { GDK_WINDOW_EDGE_SOUTH_WEST, "sw-resize", GTK_ALIGN_START, GTK_ALIGN_END },
    { GDK_WINDOW_EDGE_SOUTH, "s-resize", GTK_ALIGN_FILL, GTK_ALIGN_END },
    { GDK_WINDOW_EDGE_SOUTH_EAST, "se-resize", GTK_ALIGN_END, GTK_ALIGN_END },
};

constexpr char const* edge_key = "vimlo-resize-edge";

} // namespace

ResizeGrips::ResizeGrips(GtkWindow* window, GtkWidget* content)
{
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), content);
    for (std::size_t i = 0; i < m_grips.size(); ++i) {
        Grip const& grip = grips[i];
        // An event box without a window of its own catches the input of its area and draws
        // nothing, so the content shows through.
        GtkWidget* box = gtk_event_box_new();
        gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
        gtk_widget_set_halign(box, grip.horizontal);
        gtk_widget_set_valign(box, grip.vertical);
        bool const corner = grip.horizontal != GTK_ALIGN_FILL && grip.vertical != GTK_ALIGN_FILL;
        if (corner) {
            gtk_widget_set_size_request(box, corner_size, corner_size);
        } else if (grip.horizontal == GTK_ALIGN_FILL) {
            gtk_widget_set_size_request(box, -1, edge_width);
            gtk_widget_set_margin_start(box, corner_size);
            gtk_widget_set_margin_end(box, corner_size);
        } else {
            gtk_widget_set_size_request(box, edge_width, -1);
            gtk_widget_set_margin_top(box, corner_size);
            gtk_widget_set_margin_bottom(box, corner_size);
        }
        g_object_set_data(G_OBJECT(box), edge_key, GINT_TO_POINTER(grip.edge));
        g_signal_connect(box, "button-press-event", G_CALLBACK(on_press), window);
        g_signal_connect(box, "realize", G_CALLBACK(on_realize), const_cast<char*>(grip.cursor));
        gtk_overlay_add_overlay(GTK_OVERLAY(overlay), box);
        gtk_widget_set_no_show_all(box, TRUE); // shown only through set_shown
        m_grips[i] = box;
    }
    gtk_widget_show(content);
    gtk_widget_show(overlay);
    gtk_container_add(GTK_CONTAINER(window), overlay);
}

void ResizeGrips::set_shown(bool shown)
{
    for (GtkWidget* box : m_grips) {
        if (shown)
            gtk_widget_show(box);
        else
            gtk_widget_hide(box);
    }
}

void ResizeGrips::on_realize(GtkWidget* box, gpointer cursor_name)
{
    // The overlay gives each of its children a window of its own; the box draws into it, so its
    // cursor is the box's alone.
    GdkWindow* gdk = gtk_widget_get_window(box);
    if (!gdk)
        return;
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(box), static_cast<char const*>(cursor_name));
    gdk_window_set_cursor(gdk, cursor);
    if (cursor)
        g_object_unref(cursor);
}

gboolean ResizeGrips::on_press(GtkWidget* box, GdkEventButton* event, gpointer window)
{
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
        auto const edge = static_cast<GdkWindowEdge>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(box), edge_key)));
        gtk_window_begin_resize_drag(GTK_WINDOW(window), edge, static_cast<gint>(event->button), static_cast<gint>(event->x_root),
            static_cast<gint>(event->y_root), event->time);
    }
    return TRUE; // the edge is the window's, not the page's
}

} // namespace vimlo::shell
