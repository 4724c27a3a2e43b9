#include "export/studio_graph.h"

#include "export/number_text.h"
#include "export/track_paths.h"
#include "ffmpeg/image_file_args.h"
#include "ffmpeg/media_input.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vimlo {

namespace {

using nlohmann::json;

std::string text(std::uint32_t value) { return std::to_string(value); }
std::string text(std::int64_t value) { return std::to_string(value); }

// Toward zero and saturating, as side-file numbers may be anything; not-a-number is 0.
std::int32_t saturating_i32(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<std::int32_t>::min()),
        static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

std::uint32_t saturating_u32(double value)
{
    if (std::isnan(value) || value <= 0)
        return 0;
    return static_cast<std::uint32_t>(std::min(std::trunc(value), static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

std::uint32_t rounded_u32(double value) { return saturating_u32(std::round(value)); }

json const& list_member(json const& side_file, char const* key)
{
    static json const none;
    if (!side_file.is_object())
        return none;
    auto const found = side_file.find(key);
    if (found == side_file.end() || !found->is_array())
        return none;
    return *found;
}

bool has_number(json const& element, char const* key)
{
    auto const found = element.find(key);
    return found != element.end() && found->is_number();
}

// How the parts of the picture that never change are drawn.
enum class Stills {
    EveryFrame, // computed anew for each frame
    Once, // computed for the first frame and repeated
};

// The filter graph as it grows: each stage reads the current label and leaves a new one.
struct Graph {
    Stills stills { Stills::Once };
    std::uint32_t threads { 0 }; // for the scalers; 0 leaves each scaler on one thread
    Arguments inputs; // the extra inputs, after the recording's
    std::vector<std::string> filters;
    std::string label { "0:v" };
    std::uint32_t next_input { 1 };
    std::string audio_map { "0:a?" };

    // The option that spreads one scaler's work over the threads, to follow its other options.
    std::string scaler_threads() const { return threads > 0 ? ":threads=" + text(threads) : ""; }

    std::uint32_t add_input(Arguments const& arguments)
    {
        inputs.insert(inputs.end(), arguments.begin(), arguments.end());
        return next_input++;
    }
};

void add_click_rings(Graph& graph, ExportOptions const& options, StudioFacts const& facts)
{
    if (!options.show_clicks || !facts.ring_image)
        return;
    auto const clicks = take_clicks(facts.side_file, options.trim_start, options.trim_end);
    if (clicks.empty())
        return;
    auto const ring = graph.add_input(literal_image_input(*facts.ring_image));
    std::string split = "[" + text(ring) + ":v]split=" + std::to_string(clicks.size());
    for (std::size_t i = 0; i < clicks.size(); ++i)
        split += "[r" + std::to_string(i) + "]";
    graph.filters.push_back(split);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        auto const& click = clicks[i];
        std::string const out = i + 1 == clicks.size() ? "clk" : "c" + std::to_string(i);
        graph.filters.push_back("[" + graph.label + "][r" + std::to_string(i) + "]overlay=x=" + text(std::int64_t { click.x } - 120)
            + ":y=" + text(std::int64_t { click.y } - 120) + ":enable='between(t," + fixed3(click.t) + "," + fixed3(click.t + 0.45f) + ")'["
            + out + "]");
        graph.label = out;
    }
}

void add_drawn_cursor(Graph& graph, ExportOptions const& options, StudioFacts const& facts)
{
    if (!facts.cursor_image || !side_file_nocursor(facts.side_file))
        return;
    auto const cursor = graph.add_input(literal_image_input(*facts.cursor_image));
    auto const size = cursor_size(facts.height);
    auto const path = cursor_path(facts.side_file, options.trim_start, options.trim_end, cursor_tip_offset(size));
    if (!path)
        return;
    graph.filters.push_back("[" + text(cursor) + ":v]scale=" + text(size) + ":" + text(size) + ":flags=bilinear[cur]");
    graph.filters.push_back("[" + graph.label + "][cur]overlay=x='" + path->x + "':y='" + path->y + "'[curout]");
    graph.label = "curout";
}

void add_auto_zoom(Graph& graph, ExportOptions const& options, StudioFacts const& facts)
{
    if (!options.auto_zoom)
        return;
    auto const window = [](std::uint32_t frame) {
        return std::min(even_up(saturating_u32(static_cast<float>(frame) / 1.25f)), frame);
    };
    auto const zoom_width = window(facts.width);
    auto const zoom_height = window(facts.height);
    auto const path = zoom_path(facts.side_file, options.trim_start, options.trim_end, zoom_width, zoom_height, facts.width, facts.height);
    if (!path)
        return;
    graph.filters.push_back("[" + graph.label + "]crop=" + text(zoom_width) + ":" + text(zoom_height) + ":'" + path->x + "':'" + path->y
        + "',scale=" + text(facts.width) + ":" + text(facts.height) + ":flags=bicubic" + graph.scaler_threads() + "[zm]");
    graph.label = "zm";
}

bool styled(ExportOptions const& options)
{
    if (!options.style)
        return false;
    auto const& kind = options.style->background.kind;
    return kind == "solid" || kind == "gradient" || options.style->padding != 0;
}

std::string solid_colour(std::string const& value)
{
    auto const first = value.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos)
        return "0x0b0d14";
    auto const last = value.find_last_not_of(" \t\n\r\f\v");
    std::string hex = value.substr(first, last - first + 1);
    hex.erase(0, hex.find_first_not_of('#') == std::string::npos ? hex.size() : hex.find_first_not_of('#'));
    bool const six_hex_digits = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); });
    return six_hex_digits ? "0x" + hex : "0x0b0d14";
}

std::pair<char const*, char const*> gradient_colours(std::string const& preset)
{
    if (preset == "mono")
        return { "0x1a1d29", "0x0b0d14" };
    if (preset == "sunset")
        return { "0xf97316", "0xdb2777" };
    if (preset == "forest")
        return { "0x10b981", "0x0ea5e9" };
    return { "0x6366f1", "0x22d3ee" };
}

// The sizes of the styled frame: the video's inner size and its corner radius.
struct FrameLayout {
    std::uint32_t iw { 0 };
    std::uint32_t ih { 0 };
    std::uint32_t radius { 0 };
};

FrameLayout frame_layout(ExportStyle const& style, StudioFacts const& facts)
{
    std::uint32_t const W = facts.width;
    std::uint32_t const H = facts.height;
    float const p = std::min(static_cast<float>(style.padding) / 100.0f, 0.45f);
    FrameLayout layout;
    layout.iw = even_up(saturating_u32(static_cast<float>(W) * (1 - 2 * p)));
    layout.ih = even_up(saturating_u32(static_cast<float>(H) * (1 - 2 * p)));
    layout.radius = std::min(
        rounded_u32(static_cast<float>(style.corner_radius) * static_cast<float>(layout.iw) / static_cast<float>(std::max(W, 1u))),
        std::min(layout.iw, layout.ih) / 2);
    return layout;
}

// The alpha of a rounded rectangle filling its frame, as an expression of X, Y, W and H.
std::string rounded_corners_alpha(std::uint32_t radius)
{
    std::string const r = text(radius);
    return "if(lte(hypot(X-clip(X," + r + ",W-1-" + r + "),Y-clip(Y," + r + ",H-1-" + r + "))," + r + "),255,0)";
}

// The alpha of the circle inscribed in a square of this edge length.
std::string circle_alpha(std::uint32_t edge)
{
    std::string const radius = text(edge / 2);
    return "if(lte(hypot(X-" + radius + ",Y-" + radius + ")," + radius + "),255,0)";
}

// A source that yields a single frame, at time 0: its next frame would lie past the duration.
constexpr char const* single_frame = ":d=0.001";

// A still grey image of this size whose every pixel is the expression's value (0 to 255).
std::string still_mask(std::uint32_t width, std::uint32_t height, std::string const& value)
{
    return "color=c=black:s=" + text(width) + "x" + text(height) + single_frame + ",format=gray,geq=lum='" + value + "'";
}

// Repeats a still frame at the export's frame rate for the selected range and a second beyond
// it, like the canvas drawn for each frame: bounded, so that a range that yields no video at
// all cannot leave it running for ever; unbounded only when the range's length is unknown.
std::string repeat_still(ExportOptions const& options, StudioFacts const& facts)
{
    if (!facts.range_seconds || !(*facts.range_seconds >= 0) || !std::isfinite(*facts.range_seconds))
        return "loop=loop=-1:size=1";
    double const frames = std::ceil((*facts.range_seconds + 1) * static_cast<double>(options.fps));
    double const repeats = std::clamp(frames - 1, 1.0, static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    return "loop=loop=" + std::to_string(static_cast<std::int64_t>(repeats)) + ":size=1";
}

// The canvas, its shadow and the corner mask are the same on every frame: each is drawn once,
// and the canvas with its shadow, already in the encoder's pixel format, is repeated.
void add_frame_style_once(Graph& graph, ExportOptions const& options, StudioFacts const& facts)
{
    auto const& style = *options.style;
    std::uint32_t const W = facts.width;
    std::uint32_t const H = facts.height;
    auto const [iw, ih, radius] = frame_layout(style, facts);
    std::string const size = text(W) + "x" + text(H);
    std::string const still = ":r=" + text(options.fps) + single_frame;

    if (style.background.kind == "solid") {
        graph.filters.push_back("color=c=" + solid_colour(style.background.value) + ":s=" + size + still + ",format=rgb24[bg]");
    } else if (style.background.kind == "gradient") {
        // The end point lies on the last pixel: gradients takes a point outside the frame as
        // a request for a random one. A single frame also keeps the line from turning, as it
        // does from frame to frame by default.
        auto const [c0, c1] = gradient_colours(style.background.value);
        graph.filters.push_back("gradients=s=" + size + still + ":c0=" + c0 + ":c1=" + c1 + ":x0=0:y0=0:x1=" + text(std::max(W, 1u) - 1)
            + ":y1=" + text(std::max(H, 1u) - 1) + ",format=rgb24[bg]");
    } else {
        graph.filters.push_back("color=c=0x0b0d14:s=" + size + still + ",format=rgb24[bg]");
    }

    std::string base = "bg";
    if (style.shadow) {
        std::string const boxed_width = text(std::int64_t { iw } + 120);
        std::string const boxed_height = text(std::int64_t { ih } + 120);
        graph.filters.push_back("color=c=white:s=" + text(iw) + "x" + text(ih) + single_frame + ",format=rgba[box]");
        graph.filters.push_back("[box]pad=w=" + boxed_width + ":h=" + boxed_height + ":x=60:y=60:color=0x00000000[boxp]");
        // Radius 28 in two passes: the shadow spreads 56 pixels past the box, inside its margin.
        graph.filters.push_back("[boxp]boxblur=28:2,colorchannelmixer=rr=0:gg=0:bb=0[shadow]");
        graph.filters.push_back("[bg][shadow]overlay=x=(W-" + boxed_width + ")/2:y=(H-" + boxed_height + ")/2+22[bgsh]");
        base = "bgsh";
    }
    graph.filters.push_back("[" + base + "]format=yuv420p," + repeat_still(options, facts) + "[canvas]");

    std::string const scale = "[" + graph.label + "]scale=" + text(iw) + ":" + text(ih) + ":flags=lanczos" + graph.scaler_threads();
    if (radius > 0) {
        graph.filters.push_back(still_mask(iw, ih, rounded_corners_alpha(radius)) + "[corners]");
        graph.filters.push_back(scale + ",format=rgba[inner]");
        graph.filters.push_back("[inner][corners]alphamerge[vid]");
    } else {
        graph.filters.push_back(scale + "[vid]");
    }
    // The canvas outlasts the video; the video's end ends the picture.
    graph.filters.push_back("[canvas][vid]overlay=x=(W-" + text(iw) + ")/2:y=(H-" + text(ih) + ")/2:shortest=1[out]");
    graph.label = "out";
}

void add_frame_style_per_frame(Graph& graph, ExportOptions const& options, StudioFacts const& facts)
{
    auto const& style = *options.style;
    std::uint32_t const W = facts.width;
    std::uint32_t const H = facts.height;
    auto const [iw, ih, radius] = frame_layout(style, facts);
    std::string const size = text(W) + "x" + text(H);
    // The centring overlay's timing follows the canvas, so the canvas runs at the export's frame
    // rate. It is also bounded a little beyond the selected range: the video's end ends the
    // picture, but a range that yields no frame at all (a trim past the end) would otherwise
    // leave the canvas running for ever.
    // An overlay lasts as long as its longer input, so the shadow's source is bounded alike.
    std::string bound;
    if (facts.range_seconds && *facts.range_seconds >= 0 && std::isfinite(*facts.range_seconds))
        bound = ":d=" + fixed3(static_cast<float>(*facts.range_seconds + 1));
    std::string const rate = ":r=" + text(options.fps) + bound;

    std::string canvas;
    if (style.background.kind == "solid") {
        canvas = "color=c=" + solid_colour(style.background.value) + ":s=" + size + rate + ",format=rgb24[bg]";
    } else if (style.background.kind == "gradient") {
        auto const [c0, c1] = gradient_colours(style.background.value);
        canvas = "gradients=s=" + size + rate + ":c0=" + c0 + ":c1=" + c1 + ":x0=0:y0=0:x1=" + text(W) + ":y1=" + text(H) + ",format=rgb24[bg]";
    } else {
        canvas = "color=c=0x0b0d14:s=" + size + rate + ",format=rgb24[bg]";
    }
    graph.filters.push_back(canvas);

    std::string base = "bg";
    if (style.shadow) {
        std::string const boxed_width = text(std::int64_t { iw } + 120);
        std::string const boxed_height = text(std::int64_t { ih } + 120);
        graph.filters.push_back("color=c=white:s=" + text(iw) + "x" + text(ih) + bound + ",format=rgba[box]");
        graph.filters.push_back("[box]pad=w=" + boxed_width + ":h=" + boxed_height + ":x=60:y=60:color=0x00000000[boxp]");
        // Radius 28 in two passes (boxblur's second value is the number of passes, not a
        // second radius): the shadow spreads 56 pixels past the box and so ends inside the
        // 60-pixel margin. Passes that spread it beyond the margin are cut off by the padded
        // canvas's edge, which shows as a hard-edged dark rectangle around the video.
        graph.filters.push_back("[boxp]boxblur=28:2,colorchannelmixer=rr=0:gg=0:bb=0[shadow]");
        graph.filters.push_back("[bg][shadow]overlay=x=(W-" + boxed_width + ")/2:y=(H-" + boxed_height + ")/2+22[bgsh]");
        base = "bgsh";
    }

    std::string const scale = "[" + graph.label + "]scale=" + text(iw) + ":" + text(ih) + ":flags=lanczos";
    if (radius > 0) {
        graph.filters.push_back(scale + ",format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='" + rounded_corners_alpha(radius) + "'[vid]");
    } else {
        graph.filters.push_back(scale + "[vid]");
    }
    // The canvas never ends by itself; the video's end ends the picture.
    graph.filters.push_back("[" + base + "][vid]overlay=x=(W-" + text(iw) + ")/2:y=(H-" + text(ih) + ")/2:shortest=1[out]");
    graph.label = "out";
}

void add_frame_style(Graph& graph, ExportOptions const& options, StudioFacts const& facts)
{
    if (!styled(options))
        return;
    if (graph.stills == Stills::EveryFrame)
        add_frame_style_per_frame(graph, options, facts);
    else
        add_frame_style_once(graph, options, facts);
}

void add_webcam_bubble(Graph& graph, std::optional<std::uint32_t> webcam_input, StudioFacts const& facts)
{
    if (!webcam_input)
        return;
    std::uint32_t const d = even_up(std::max(facts.width / 5, 160u));
    std::string const margin = text(d / 6);
    // The webcam read from the trim start begins with its first frame after it, up to a frame
    // of the webcam later than the picture's first frame at 0; until a frame comes, the overlay
    // leaves the bubble out. Its first frame is shown from 0 on instead.
    std::string const from_zero = graph.stills == Stills::Once ? "setpts='if(eq(N,0),min(PTS,0),PTS)'," : "";
    std::string const filled = "[" + text(*webcam_input) + ":v]" + from_zero + "scale=" + text(d) + ":" + text(d)
        + ":force_original_aspect_ratio=increase" + graph.scaler_threads() + ",crop=" + text(d) + ":" + text(d) + ",format=rgba";
    if (graph.stills == Stills::EveryFrame) {
        graph.filters.push_back(filled + ",geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='" + circle_alpha(d) + "'[cam]");
    } else {
        graph.filters.push_back(still_mask(d, d, circle_alpha(d)) + "[round]");
        graph.filters.push_back(filled + "[camera]");
        graph.filters.push_back("[camera][round]alphamerge[cam]");
    }
    graph.filters.push_back("[" + graph.label + "][cam]overlay=W-w-" + margin + ":H-h-" + margin + "[camout]");
    graph.label = "camout";
}

void add_key_captions(Graph& graph, ExportOptions const& options, StudioFacts const& facts)
{
    if (!options.show_keys)
        return;
    auto const keys = take_keys(facts.side_file, options.trim_start, options.trim_end);
    std::string const font = escape_filter_path(caption_font_path);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto const& key = keys[i];
        std::string caption = replace_char(key.label, '\\', "");
        caption = replace_char(caption, ':', "");
        caption = replace_char(caption, '\'', "");
        std::string const out = i + 1 == keys.size() ? "keyed" : "k" + std::to_string(i);
        graph.filters.push_back("[" + graph.label + "]drawtext=fontfile='" + font + "':text='" + caption
            + "':fontsize=h/22:fontcolor=white:box=1:boxcolor=black@0.7:boxborderw=14:x=(w-text_w)/2:y=h-h/10:enable='between(t,"
            + fixed3(key.t) + "," + fixed3(key.t + 1.3f) + ")'[" + out + "]");
        graph.label = out;
    }
}

void add_scale_and_speed(Graph& graph, ExportOptions const& options, StudioFacts const& facts)
{
    if (auto const filter = scale_filter(options.scale)) {
        graph.filters.push_back("[" + graph.label + "]" + *filter + graph.scaler_threads() + "[vsc]");
        graph.label = "vsc";
    }
    auto const s = speed_factor(options.speed);
    if (!s)
        return;
    graph.filters.push_back("[" + graph.label + "]setpts=PTS/" + fixed4(*s) + ",fps=" + text(options.fps) + "[vspd]");
    graph.label = "vspd";
    if (facts.recording_has_audio) {
        graph.filters.push_back("[0:a]atempo=" + fixed4(*s) + "[aout]");
        graph.audio_map = "[aout]";
    }
}

} // namespace

std::vector<ClickEntry> take_clicks(json const& side_file, float trim_start, float trim_end)
{
    std::vector<ClickEntry> clicks;
    for (auto const& element : list_member(side_file, "clicks")) {
        if (clicks.size() == max_click_rings)
            break;
        if (!element.is_object() || !has_number(element, "t") || !has_number(element, "x") || !has_number(element, "y"))
            continue;
        double const t = element["t"].get<double>();
        if (!in_trim_window(t, trim_start, trim_end))
            continue;
        clicks.push_back({ static_cast<float>(t - static_cast<double>(trim_start)), saturating_i32(element["x"].get<double>()),
            saturating_i32(element["y"].get<double>()) });
    }
    return clicks;
}

std::vector<KeyEntry> take_keys(json const& side_file, float trim_start, float trim_end)
{
    std::vector<KeyEntry> keys;
    for (auto const& element : list_member(side_file, "keys")) {
        if (keys.size() == max_key_captions)
            break;
        if (!element.is_object() || !has_number(element, "t"))
            continue;
        auto const label = element.find("label");
        if (label == element.end() || !label->is_string())
            continue;
        double const t = element["t"].get<double>();
        if (!in_trim_window(t, trim_start, trim_end))
            continue;
        keys.push_back({ static_cast<float>(t - static_cast<double>(trim_start)), label->get<std::string>() });
    }
    return keys;
}

bool side_file_nocursor(json const& side_file)
{
    if (!side_file.is_object())
        return false;
    auto const found = side_file.find("nocursor");
    return found != side_file.end() && found->is_boolean() && found->get<bool>();
}

Arguments ring_image_arguments(std::filesystem::path const& ring_image)
{
    auto arguments = processing_head();
    arguments.insert(arguments.end(),
        { "-f", "lavfi", "-i", "color=c=black:s=240x240", "-frames:v", "1", "-vf",
            "format=rgba,geq=r=99:g=102:b=241:a='if(lt(abs(hypot(X-120,Y-120)-92),16),230,0)'" });
    auto const written = literal_image_output(ring_image);
    arguments.insert(arguments.end(), written.begin(), written.end());
    return arguments;
}

Arguments cursor_image_arguments(std::filesystem::path const& cursor_image)
{
    static constexpr char const* arrow = "if(gt(max(gte(5*(Y-3)-24*(X-3),0)*gte(19*(Y-27)+19*(X-8),0)*gte(-24*(Y-8)+5*(X-27),0),"
                                         "lte(5*(Y-3)-24*(X-3),0)*lte(19*(Y-27)+19*(X-8),0)*lte(-24*(Y-8)+5*(X-27),0)),0),255,0)";
    auto arguments = processing_head();
    arguments.insert(arguments.end(),
        { "-f", "lavfi", "-i", "color=c=black@0:s=34x34", "-frames:v", "1", "-filter_complex",
            std::string("[0]format=rgba,geq=r='255':g='255':b='255':a='") + arrow
                + "'[arw];[arw]split[w][s0];[s0]colorchannelmixer=rr=0:gg=0:bb=0:aa=0.5,boxblur=1:1[sh];"
                  "color=c=black@0:s=34x34,format=rgba[bg];[bg][sh]overlay=2:3[t];[t][w]overlay=0:0[out]",
            "-map", "[out]" });
    auto const written = literal_image_output(cursor_image);
    arguments.insert(arguments.end(), written.begin(), written.end());
    return arguments;
}

std::uint32_t even_up(std::uint32_t value)
{
    if (value % 2 == 1 && value < std::numeric_limits<std::uint32_t>::max())
        ++value;
    return value < 3 ? 2 : value;
}

std::uint32_t cursor_size(std::uint32_t frame_height)
{
    double const size = std::round(static_cast<double>(frame_height) / 26.0);
    return even_up(static_cast<std::uint32_t>(std::clamp(size, 30.0, 72.0)));
}

float cursor_tip_offset(std::uint32_t size) { return 3.0f * static_cast<float>(size) / 34.0f; }

std::string escape_filter_path(std::string_view path) { return replace_char(path, ':', "\\:"); }

std::optional<VideoSize> studio_output_size(ExportOptions const& options, VideoSize recording)
{
    if (!scale_filter(options.scale))
        return recording;
    // The filter's own arithmetic on the factor's text: trunc(side * factor / 2) * 2.
    double const factor = std::strtod(shortest(options.scale).c_str(), nullptr);
    if (!std::isfinite(factor) || !(factor > 0))
        return std::nullopt;
    auto const scaled = [factor](std::uint32_t side) { return std::trunc(static_cast<double>(side) * factor / 2) * 2; };
    double const width = scaled(recording.width);
    double const height = scaled(recording.height);
    if (!(width >= 2 && height >= 2 && width <= 65536 && height <= 65536))
        return std::nullopt;
    return VideoSize { static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height) };
}

std::optional<float> speed_factor(float speed)
{
    if (!(std::fabs(speed - 1) > 0.01f))
        return std::nullopt;
    return std::clamp(speed, 0.5f, 2.0f);
}

namespace {

Arguments build_studio_arguments(std::filesystem::path const& recording, ExportOptions const& options, std::filesystem::path const& output,
    StudioFacts const& facts, Stills stills)
{
    Graph graph;
    graph.stills = stills;
    bool const threaded = stills == Stills::Once && facts.filter_threads > 0;
    if (threaded)
        graph.threads = facts.filter_threads;
    add_click_rings(graph, options, facts);
    add_drawn_cursor(graph, options, facts);
    std::optional<std::uint32_t> webcam_input;
    if (facts.webcam) {
        // The bubble's overlay lasts as long as its longer input; the webcam's read is bounded
        // like the recording's so that it cannot lengthen the output.
        auto webcam = seek_arguments(options);
        if (facts.range_seconds && std::isfinite(*facts.range_seconds) && *facts.range_seconds > 0)
            webcam.insert(webcam.end(), { "-t", fixed3(static_cast<float>(*facts.range_seconds)) });
        auto const read = media_input(*facts.webcam, MediaFormat::Mp4);
        webcam.insert(webcam.end(), read.begin(), read.end());
        webcam_input = graph.add_input(webcam);
    }
    add_auto_zoom(graph, options, facts);
    // The first frame is the first one the trimmed recording gives, however far after the
    // trim start it lies: the canvas drawn under the video starts at 0, and a video frame
    // placed one frame later left the bare canvas (the shadow's black box) as the first frame.
    std::string const first_at_zero = stills == Stills::Once ? ":start_time=0" : "";
    graph.filters.push_back("[" + graph.label + "]fps=" + text(options.fps) + first_at_zero + "[vfps]");
    graph.label = "vfps";
    add_frame_style(graph, options, facts);
    add_webcam_bubble(graph, webcam_input, facts);
    add_key_captions(graph, options, facts);
    add_scale_and_speed(graph, options, facts);

    auto arguments = processing_head();
    if (threaded)
        arguments.insert(arguments.end(), { "-filter_complex_threads", text(facts.filter_threads) });
    auto const seek = seek_arguments(options);
    auto const length = length_arguments(options);
    arguments.insert(arguments.end(), seek.begin(), seek.end());
    arguments.insert(arguments.end(), length.begin(), length.end());
    auto const read = media_input(recording, MediaFormat::Mp4);
    arguments.insert(arguments.end(), read.begin(), read.end());
    arguments.insert(arguments.end(), graph.inputs.begin(), graph.inputs.end());

    // The pixel-format conversions ffmpeg puts between filters run on the threads as well,
    // with the scaler's usual bicubic filter.
    std::string joined = threaded ? "sws_flags=bicubic:threads=" + text(facts.filter_threads) + ";" : "";
    bool first = true;
    for (auto const& filter : graph.filters) {
        joined += (first ? "" : ";") + filter;
        first = false;
    }
    arguments.insert(arguments.end(), { "-filter_complex", joined, "-map", "[" + graph.label + "]", "-map", graph.audio_map, "-c:v", facts.encoder });
    arguments.insert(arguments.end(), facts.encoder_quality.begin(), facts.encoder_quality.end());
    arguments.insert(arguments.end(), { "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart", output.string() });
    return arguments;
}

} // namespace

Arguments studio_arguments(std::filesystem::path const& recording, ExportOptions const& options, std::filesystem::path const& output,
    StudioFacts const& facts)
{
    return build_studio_arguments(recording, options, output, facts, Stills::Once);
}

Arguments per_frame_studio_arguments(std::filesystem::path const& recording, ExportOptions const& options,
    std::filesystem::path const& output, StudioFacts const& facts)
{
    return build_studio_arguments(recording, options, output, facts, Stills::EveryFrame);
}

} // namespace vimlo
