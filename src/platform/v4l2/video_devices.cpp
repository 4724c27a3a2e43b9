#include "platform/v4l2/video_devices.h"

#include "lib/utf8.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vimlo::platform {

namespace {

std::optional<int> node_number(std::string const& file_name)
{
    constexpr std::string_view prefix = "video";
    if (!file_name.starts_with(prefix) || file_name.size() == prefix.size())
        return std::nullopt;
    int number = 0;
    auto const* first = file_name.data() + prefix.size();
    auto const* last = file_name.data() + file_name.size();
    auto const [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return number;
}

std::optional<std::string> capture_card_name(std::filesystem::path const& node)
{
    int const fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability capability {};
    int const asked = ::ioctl(fd, VIDIOC_QUERYCAP, &capability);
    ::close(fd);
    if (asked != 0)
        return std::nullopt;
    std::uint32_t const caps
        = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
        return std::nullopt; // a metadata or output node of the same camera
    auto const* card = reinterpret_cast<char const*>(capability.card);
    return utf8_lossy(std::string_view(card, strnlen(card, sizeof capability.card)));
}

} // namespace

std::vector<VideoDevice> list_video_capture_devices(std::filesystem::path const& device_folder)
{
    std::vector<std::pair<int, std::filesystem::path>> nodes;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(device_folder, error)) {
        if (auto number = node_number(entry.path().filename().string()))
            nodes.emplace_back(*number, entry.path());
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<VideoDevice> devices;
    for (auto const& [number, node] : nodes) {
        if (auto name = capture_card_name(node))
            devices.push_back(VideoDevice { node, *name });
    }
    return devices;
}

} // namespace vimlo::platform
