/*
 * Converts the command records between JSON and their structs. Reading is driven by tables: each
 * shape function pairs JSON keys with struct members, an absence rule and a value reader, and
 * read_record walks that table until it ends or a value fails. Nested records are fields whose
 * reader is one of the deserialize functions, so an inner failure comes out with the inner reason.
 * The order of a table is also the order of the array form, so moving an entry changes how arrays
 * are read. Writing uses no table; the serialize functions set each key by hand.
 */
#include "lib/records.h"

#include "lib/record_reader.h"

namespace vimlo {

namespace {


// As an array, [10, 20, 640, 480] sets x, y, width and height in turn; with only three elements
// the read fails with "invalid length 3, expected struct Region with 4 elements".
RecordShape<Region> const& region_shape()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static RecordShape<Region> const shape { "Region", {
        field("x", Absence::Required, &Region::x, read_i32),
        field("y", Absence::Required, &Region::y, read_i32),
        field("width", Absence::Required, &Region::width, read_i32),
        field("height", Absence::Required, &Region::height, read_i32),
    } };
    return shape;
}

// Any two strings are accepted; whether the kind is a known one is not checked here.
RecordShape<BackgroundStyle> const& background_style_shape()
{
    static RecordShape<BackgroundStyle> const shape { "BackgroundStyle", {
        field("kind", Absence::Required, &BackgroundStyle::kind, read_text),
        field("value", Absence::Required, &BackgroundStyle::value, read_text),
    } };
    return shape;
}

RecordShape<ExportStyle> const& export_style_shape()
{
    static RecordShape<ExportStyle> const shape { "ExportStyle", {
        field("background", Absence::Required, &ExportStyle::background, deserialize_background_style),
        field("padding", Absence::Required, &ExportStyle::padding, read_u32),
        field("cornerRadius", Absence::Required, &ExportStyle::corner_radius, read_u32),
        field("shadow", Absence::Required, &ExportStyle::shadow, read_bool),
    } };
    return shape;
}

// The NoneInObject fields may be missing from an object or be null there, with the same result. An
// array must hold all 19 elements, with null in the place of an id or region that is not set.
RecordShape<RecordingSettings> const& recording_settings_shape()
{
    using S = RecordingSettings;
    static RecordShape<S> const shape { "RecordingSettings", {
        field("mode", Absence::Required, &S::mode, read_text),
        field("monitorId", Absence::NoneInObject, &S::monitor_id, read_optional_text),
        field("windowId", Absence::NoneInObject, &S::window_id, read_optional_text),
        field("region", Absence::NoneInObject, &S::region, deserialize_region),
        field("systemAudio", Absence::Required, &S::system_audio, read_bool),
        field("micEnabled", Absence::Required, &S::mic_enabled, read_bool),
        field("micDeviceId", Absence::NoneInObject, &S::mic_device_id, read_optional_text),
        field("webcamEnabled", Absence::Required, &S::webcam_enabled, read_bool),
        field("webcamDeviceId", Absence::NoneInObject, &S::webcam_device_id, read_optional_text),
        field("fps", Absence::Required, &S::fps, read_u32),
        field("countdown", Absence::Required, &S::countdown, read_u32),
        field("showClicks", Absence::Required, &S::show_clicks, read_bool),
        field("showKeys", Absence::Required, &S::show_keys, read_bool),
        field("autoZoom", Absence::Required, &S::auto_zoom, read_bool),
        field("smoothCursor", Absence::Required, &S::smooth_cursor, read_bool),
        field("background", Absence::Required, &S::background, deserialize_background_style),
        field("padding", Absence::Required, &S::padding, read_u32),
        field("cornerRadius", Absence::Required, &S::corner_radius, read_u32),
        field("shadow", Absence::Required, &S::shadow, read_bool),
    } };
    return shape;
}

// An array may stop after the four required fields: ["mp4", 30, 1, 80] leaves speed at 1 and style
// empty. This works only while the Defaulted fields stay together at the end.
RecordShape<ExportOptions> const& export_options_shape()
{
    using O = ExportOptions;
    static RecordShape<O> const shape { "ExportOptions", {
        field("format", Absence::Required, &O::format, read_text),
        field("fps", Absence::Required, &O::fps, read_u32),
        field("scale", Absence::Required, &O::scale, read_f32),
        field("quality", Absence::Required, &O::quality, read_u32),
        field("speed", Absence::Defaulted, &O::speed, read_f32),
        field("trimStart", Absence::Defaulted, &O::trim_start, read_f32),
        field("trimEnd", Absence::Defaulted, &O::trim_end, read_f32),
        field("autoZoom", Absence::Defaulted, &O::auto_zoom, read_bool),
        field("showClicks", Absence::Defaulted, &O::show_clicks, read_bool),
        field("showKeys", Absence::Defaulted, &O::show_keys, read_bool),
        field("webcam", Absence::Defaulted, &O::webcam, read_bool),
        field("style", Absence::Defaulted, &O::style, deserialize_export_style),
    } };
    return shape;
}

} // namespace

// Null is a successful read of none; anything else must be a complete Region.
Read<std::optional<Region>> deserialize_region(nlohmann::json const& value)
{
    return read_optional_record(value, region_shape());
}

// Returns Read<BackgroundStyle> from a single JSON argument, the signature that field needs to
// take it as a reader.
Read<BackgroundStyle> deserialize_background_style(nlohmann::json const& value)
{
    return read_record(value, background_style_shape());
}

Read<std::optional<ExportStyle>> deserialize_export_style(nlohmann::json const& value)
{
    return read_optional_record(value, export_style_shape());
}

// Checks kinds and integer ranges only: an fps of 0 or any text as mode is read without an error,
// so limits on meaning are up to the caller.
Read<RecordingSettings> read_recording_settings(nlohmann::json const& value)
{
    return read_record(value, recording_settings_shape());
}

Read<ExportOptions> read_export_options(nlohmann::json const& value)
{
    return read_record(value, export_options_shape());
}

nlohmann::ordered_json serialize_region(Region const& region)
{
    // An ordered_json keeps keys as they are first assigned, so the order of these lines is the
    // order in the output; a plain json would put height first.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["x"] = region.x;
    out["y"] = region.y;
    out["width"] = region.width;
    out["height"] = region.height;
    return out;
}

// Duration and size go in as unsigned 64-bit numbers, so large values are not turned negative.
nlohmann::ordered_json serialize_media_info(MediaInfo const& info)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["path"] = info.path;
    out["durationMs"] = info.duration_ms;
    out["width"] = info.width;
    out["height"] = info.height;
    out["sizeBytes"] = info.size_bytes;
    return out;
}

} // namespace vimlo
