// The screen area through XGetImage of the root window, converted to bottom-up BGR rows.
#include "platform/screen_grab.h"

#include "platform/x11/xlib_connection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>

namespace vimlo::platform {

namespace {

struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// Counts the zero bits below the mask's lowest set bit: 0xff00 gives 8. A zero mask gives 0, since
// the loop's first test keeps it from shifting forever.
int mask_shift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

// Writes into the caller's buffer, which must already hold height rows of stride bytes; nothing
// here resizes or clears it. nullopt means success.
std::optional<ScreenGrabFailure> grab_screen_bgr(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
    std::size_t stride, std::vector<std::uint8_t>& pixels)
{
    auto const connection = XlibConnection::open();
    if (!connection)
        return ScreenGrabFailure::NoDisplay;
    ::Display* display = connection->get();
    ::Window const root = connection->root();
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, root, &attributes))
        return ScreenGrabFailure::ReadFailed;

    // Only the part inside the root can be read (asking for more is an error the toolkit's
    // process-wide handler would see); the rest stays black, as an off-screen blit leaves it.
    std::int64_t const left = std::max<std::int64_t>(x, 0);
    std::int64_t const top = std::max<std::int64_t>(y, 0);
    // The sum is taken in 64 bits so that a position near the 32-bit limit cannot wrap. With x =
    // -10, width = 100 and a root 1920 wide, left is 0 and right is 90.
    std::int64_t const right = std::min<std::int64_t>(std::int64_t { x } + width, attributes.width);
    std::int64_t const bottom = std::min<std::int64_t>(std::int64_t { y } + height, attributes.height);
    // An area wholly outside the root counts as success and leaves the buffer as it was.
    if (right <= left || bottom <= top)
        return std::nullopt;

    std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(display, root, static_cast<int>(left), static_cast<int>(top),
        static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap));
    if (!image)
        return ScreenGrabFailure::ReadFailed;

    int const red_shift = mask_shift(image->red_mask);
    int const green_shift = mask_shift(image->green_mask);
    int const blue_shift = mask_shift(image->blue_mask);
    // In this layout a pixel lies in memory as blue, green, red and one spare byte, so its first
    // three bytes can be copied as they are.
    bool const direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xff0000
        && image->green_mask == 0xff00 && image->blue_mask == 0xff;

    for (std::int64_t row = 0; row < bottom - top; ++row) {
        std::int64_t const area_row = top + row - y;            // row within the area, top first
        // With height 100 and y = -10, the first row read has area_row 10 and lands in file_row
        // 89.
        std::size_t const file_row = static_cast<std::size_t>(height - 1 - area_row); // bottom-up
        // When x is -10, left - x skips the 30 bytes of the ten columns that lie off the root.
        std::uint8_t* out = pixels.data() + file_row * stride + static_cast<std::size_t>(left - x) * 3;
        if (direct) {
            auto const* in = reinterpret_cast<std::uint8_t const*>(image->data + row * image->bytes_per_line);
            for (std::int64_t column = 0; column < right - left; ++column) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out += 3;
                in += 4;
            }
        } else {
            for (std::int64_t column = 0; column < right - left; ++column) {
                // XGetPixel deals with the image's byte order and pixel size, which leaves only
                // the channel masks to apply.
                unsigned long const pixel = XGetPixel(image.get(), static_cast<int>(column), static_cast<int>(row));
                out[0] = static_cast<std::uint8_t>((pixel & image->blue_mask) >> blue_shift);
                out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> green_shift);
                out[2] = static_cast<std::uint8_t>((pixel & image->red_mask) >> red_shift);
                out += 3;
            }
        }
    }
    return std::nullopt;
}

} // namespace vimlo::platform
