/*
 * Turns recorded cursor points into a pair of ffmpeg expressions in t, one for x and one for y.
 * Points in the trim window are shifted to start near 0, averaged over equal spans of time,
 * smoothed, mapped to a drawing position and written out as nested conditions. The cursor and zoom
 * paths share these steps and differ in span width, smoothing and mapping. Samples are taken in
 * file order and not sorted, and the last one stands for the path's length.
 */
#include "export/track_paths.h"

#include "export/number_text.h"

#include <algorithm>
#include <cassert>
#include <functional>

namespace vimlo {

namespace {

// A sample with an absurd time (huge or infinite) would otherwise pass span after span.
constexpr std::uint64_t max_bin_index = 100'001;

// ffmpeg's expression parser refuses nesting deeper than about 96 levels, and each keyframe
// nests one level; a longer path makes the whole render fail. Bins are widened so that a path
// keeps at most this many spans (plus the leading bin and the last sample's own span).
constexpr float max_path_spans = 90;

// Needs at least one sample. A last sample at 180 s asks for spans of 2 s, while one at 18 s asks
// for 0.2 s and leaves a width of 0.4 as it is.
float width_within_nesting_limit(float width, std::vector<TrackSample> const& samples)
{
    return std::max(width, static_cast<float>(samples.back().t) / max_path_spans);
}

std::vector<TrackSample> points_of(nlohmann::json const& side_file, float trim_start, float trim_end)
{
    if (!side_file.is_object())
        return {};
    auto const points = side_file.find("points");
    if (points == side_file.end())
        return {};
    return collect_track_points(*points, trim_start, trim_end);
}

// Both expressions share the bins' times. The list must not be empty, which the callers ensure by
// stopping below two bins; smoothing keeps their number.
std::optional<TrackExpressions> track(std::vector<TrackBin> const& smoothed, std::function<float(float)> const& x_value,
    std::function<float(float)> const& y_value)
{
    std::vector<Keyframe> xs;
    std::vector<Keyframe> ys;
    for (auto const& bin : smoothed) {
        xs.push_back({ bin.t, x_value(bin.x) });
        ys.push_back({ bin.t, y_value(bin.y) });
    }
    return TrackExpressions { piecewise_expr(xs), piecewise_expr(ys) };
}

} // namespace

// Allows 0.05 s before the start: with a start of 10, 9.96 is in and 9.94 is out. The end itself
// is included. The negated test also turns a NaN time away.
bool in_trim_window(double t, float trim_start, float trim_end)
{
    if (!(t >= static_cast<double>(trim_start) - 0.05))
        return false;
    return !trim_end_set(trim_start, trim_end) || t <= static_cast<double>(trim_end);
}

std::vector<TrackSample> collect_track_points(nlohmann::json const& points, float trim_start, float trim_end)
{
    std::vector<TrackSample> samples;
    if (!points.is_array())
        return samples;
    for (auto const& element : points) {
        if (!element.is_object())
            continue;
        auto const t = element.find("t");
        auto const x = element.find("x");
        auto const y = element.find("y");
        if (t == element.end() || x == element.end() || y == element.end())
            continue;
        if (!t->is_number() || !x->is_number() || !y->is_number())
            continue;
        double const time = t->get<double>();
        if (!in_trim_window(time, trim_start, trim_end))
            continue;
        // The allowance before the start can make this time slightly negative, down to about
        // -0.05.
        samples.push_back({ time - static_cast<double>(trim_start), x->get<double>(), y->get<double>() });
    }
    return samples;
}

// Each bin holds the mean position of its span, timed at the span's middle. With a width of 0.4, x
// values 100 at 0.1, 200 at 0.3 and 300 at 0.9 give 150 at 0.2 and 300 at 1.0. The empty span
// between them gives no bin, so the path later runs straight across it. A sample older than the
// current span is counted in the current one.
std::vector<TrackBin> bin_points(std::vector<TrackSample> const& samples, double width)
{
    std::vector<TrackBin> bins;
    double span_start = 0;
    std::uint64_t index = 0;
    double sum_x = 0;
    double sum_y = 0;
    std::uint64_t count = 0;

    auto close_bin = [&] {
        if (count > 0) {
            bins.push_back({ static_cast<float>(span_start + width / 2), static_cast<float>(sum_x / static_cast<double>(count)),
                static_cast<float>(sum_y / static_cast<double>(count)) });
        }
        sum_x = sum_y = 0;
        count = 0;
        span_start += width;
        ++index;
    };

    for (auto const& sample : samples) {
        // One far-off time can move the index up to the limit but not past it; from then on each
        // sample moves it by one span at most. A sample stopped this way is averaged into the span
        // reached.
        bool const already_beyond = index >= max_bin_index;
        std::uint64_t advanced = 0;
        while (sample.t >= span_start + width) {
            if (already_beyond ? advanced >= 1 : index >= max_bin_index)
                break;
            close_bin();
            ++advanced;
        }
        sum_x += sample.x;
        sum_y += sample.y;
        ++count;
    }
    if (count > 0)
        bins.push_back({ static_cast<float>(span_start + width / 2), static_cast<float>(sum_x / static_cast<double>(count)),
            static_cast<float>(sum_y / static_cast<double>(count)) });

    // Holds the first position from time 0. It also makes two bins of a single one, which is
    // enough for the callers.
    if (!bins.empty() && bins.front().t > 0.05f)
        bins.insert(bins.begin(), TrackBin { 0, bins.front().x, bins.front().y });
    return bins;
}

// Each result mixes the previous result with the new bin, whose weight is the factor. At 0.35, a
// jump from 100 to 200 gives 135, then 157.75. Starting from the first bin keeps the path from
// drifting in from 0.
std::vector<TrackBin> smooth_points(std::vector<TrackBin> const& bins, float factor)
{
    std::vector<TrackBin> smoothed;
    if (bins.empty())
        return smoothed;
    float sx = bins.front().x;
    float sy = bins.front().y;
    for (auto const& bin : bins) {
        sx = sx * (1 - factor) + bin.x * factor;
        sy = sy * (1 - factor) + bin.y * factor;
        smoothed.push_back({ bin.t, sx, sy });
    }
    return smoothed;
}

// Built from the last keyframe outwards, so the earliest time is tested first. Keyframes of 100 at
// 0 and 200 at 1 give 100 before 0, 100+(200-100)*(t-0)/1 before 1 and 200 from then on, so 125 at
// 0.25. Needs at least one keyframe.
std::string piecewise_expr(std::vector<Keyframe> const& keyframes)
{
    assert(!keyframes.empty());
    std::string acc = whole(keyframes.back().p);
    for (std::size_t b = keyframes.size() - 1; b > 0; --b) {
        auto const& from = keyframes[b - 1];
        auto const& to = keyframes[b];
        // Keeps the divisor above zero when two keyframes share a time.
        float const dt = std::max(to.t - from.t, 0.001f);
        std::string const pa = whole(from.p);
        std::string const seg = "(" + pa + "+(" + whole(to.p) + "-" + pa + ")*(t-" + fixed3(from.t) + ")/" + fixed3(dt) + ")";
        acc = "if(lt(t," + fixed3(to.t) + ")," + seg + "," + acc + ")";
    }
    return "if(lt(t," + fixed3(keyframes.front().t) + ")," + whole(keyframes.front().p) + "," + acc + ")";
}

// The span is 0.05 s or a ninetieth of the last sample's time, whichever is wider: 0.05 at 3 s,
// 0.1 at 9 s. Subtracting the tip offset puts the arrow's tip, not the image's corner, on the
// point.
std::optional<TrackExpressions> cursor_path(nlohmann::json const& side_file, float trim_start, float trim_end, float tip_offset)
{
    auto const samples = points_of(side_file, trim_start, trim_end);
    if (samples.size() < 2)
        return std::nullopt;
    // The width grows with the length so that a path has at most about 320 keyframes.
    float const width = width_within_nesting_limit(std::max(static_cast<float>(samples.back().t) / 320.0f, 0.05f), samples);
    auto const bins = bin_points(samples, static_cast<double>(width));
    if (bins.size() < 2)
        return std::nullopt;
    auto const minus_tip = [tip_offset](float p) { return p - tip_offset; };
    return track(smooth_points(bins, 0.45f), minus_tip, minus_tip);
}

std::optional<TrackExpressions> zoom_path(nlohmann::json const& side_file, float trim_start, float trim_end,
    std::uint32_t zoom_width, std::uint32_t zoom_height, std::uint32_t frame_width, std::uint32_t frame_height)
{
    auto const samples = points_of(side_file, trim_start, trim_end);
    if (samples.size() < 2)
        return std::nullopt;
    auto const bins = bin_points(samples, static_cast<double>(width_within_nesting_limit(0.4f, samples)));
    if (bins.size() < 2)
        return std::nullopt;
    // Gives the window's left or top edge with the point in its middle, held inside the frame. For
    // a window of 1280 in a frame of 1920, 960 gives 320, 100 gives 0 and 1900 gives 640. A window
    // larger than the frame leaves no room, so the edge stays at 0.
    auto const centred = [](std::uint32_t window, std::uint32_t frame) {
        float const half = static_cast<float>(window) * 0.5f;
        float const room = std::max(static_cast<float>(frame) - static_cast<float>(window), 0.0f);
        return [half, room](float p) { return std::clamp(p - half, 0.0f, room); };
    };
    return track(smooth_points(bins, 0.35f), centred(zoom_width, frame_width), centred(zoom_height, frame_height));
}

} // namespace vimlo
