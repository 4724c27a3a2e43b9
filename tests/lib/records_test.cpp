/*
 * Feeds JSON texts to the record readers and compares either the record they give or the exact
 * reason they refuse with. Rows of type Case go through a small fixture per record into check,
 * which parses the text, calls the reader and compares. For each record the rows cover two forms,
 * an object with named keys and an array in field order, and show what may be left out in each.
 */
#include "lib/records.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

using nlohmann::json;

// One row: a JSON text, and either the record it reads as or the reader's exact reason.
template<typename Record>
struct Case {
    char const* name;
    // A plain pointer, so a text built at run time has to outlive the row.
    char const* text;
    // Where Record is itself an optional there are two levels: `std::nullopt` means that the
    // reader must refuse, while `std::optional<Region>()` means that it must accept and give no
    // region.
    std::optional<Record> expected;
    // Read by check just for rows that expect a refusal, so rows that succeed leave it out.
    char const* reason = "";
};

template<typename Record>
std::string case_name(testing::TestParamInfo<Case<Record>> const& info)
{
    return info.param.name;
}

// Takes any reader whose result offers is_ok, value and reason. A failed ASSERT leaves this helper
// but not the calling test, so code added after a call to it would still run.
template<typename Record, typename Reader>
void check(Case<Record> const& row, Reader reader)
{
    // Rows must be valid JSON, since a syntax error would throw here before the reader is called.
    // Parsing also settles two cases: a repeated key keeps its last value, so x ends as 10, and
    // keys are sorted, so a fault in x is met before one in y.
    auto read = reader(json::parse(row.text));
    if (row.expected) {
        ASSERT_TRUE(read.is_ok()) << read.reason();
        EXPECT_EQ(read.value(), *row.expected);
    } else {
        ASSERT_FALSE(read.is_ok());
        EXPECT_EQ(read.reason(), row.reason);
    }
}

using RegionCase = Case<std::optional<Region>>;
class RegionReader : public testing::TestWithParam<RegionCase> { };
TEST_P(RegionReader, ReadsOrRefuses) { check(GetParam(), deserialize_region); }

Region const vga { 10, 20, 640, 480 };

INSTANTIATE_TEST_SUITE_P(Records, RegionReader, testing::Values(
    RegionCase { "object", R"({"x":10,"y":20,"width":640,"height":480})", vga },
    RegionCase { "array", "[10,20,640,480]", vga },
    RegionCase { "unknown_keys_skipped", R"({"x":10,"y":20,"width":640,"height":480,"z":"?"})", vga },
    RegionCase { "repeated_key_keeps_last", R"({"x":1,"y":20,"width":640,"height":480,"x":10})", vga },
    RegionCase { "negative_x", R"({"x":-5,"y":20,"width":640,"height":480})", Region { -5, 20, 640, 480 } },
    RegionCase { "null_is_none", "null", std::optional<Region>() },
    RegionCase { "short_array", "[10,20,640]", std::nullopt, "invalid length 3, expected struct Region with 4 elements" },
    RegionCase { "long_array", "[10,20,640,480,1]", std::nullopt, "invalid length 5, expected fewer elements in array" },
    RegionCase { "empty_object", "{}", std::nullopt, "missing field `x`" },
    RegionCase { "missing_height", R"({"x":1,"y":2,"width":3})", std::nullopt, "missing field `height`" },
    RegionCase { "fraction", R"({"x":1,"y":2,"width":640.5,"height":4})", std::nullopt,
        "invalid type: floating point `640.5`, expected i32" },
    RegionCase { "integral_float", R"({"x":1,"y":2,"width":640.0,"height":4})", std::nullopt,
        "invalid type: floating point `640.0`, expected i32" },
    RegionCase { "above_i32", R"({"x":2147483648,"y":2,"width":3,"height":4})", std::nullopt,
        "invalid value: integer `2147483648`, expected i32" },
    RegionCase { "below_i32", "[-2147483649,2,3,4]", std::nullopt, "invalid value: integer `-2147483649`, expected i32" },
    RegionCase { "wrong_kind_first_in_key_order", R"({"y":"a","x":true})", std::nullopt,
        "invalid type: boolean `true`, expected i32" },
    RegionCase { "string", R"("a\"b")", std::nullopt, R"(invalid type: string "a\"b", expected struct Region)" },
    RegionCase { "number", "7", std::nullopt, "invalid type: integer `7`, expected struct Region" }),
    case_name<std::optional<Region>>);

using StyleCase = Case<std::optional<ExportStyle>>;
class ExportStyleReader : public testing::TestWithParam<StyleCase> { };
TEST_P(ExportStyleReader, ReadsOrRefuses) { check(GetParam(), deserialize_export_style); }

// The array rows list their elements in this same order: background, padding, corner radius,
// shadow.
ExportStyle const framed { { "solid", "#ff0000" }, 8, 12, true };

// The style as a whole may be null, but its background may not. There is no conversion between
// kinds: 1 isn't taken for `true`, nor a number for a string. In `kind_as_number` the later keys
// are missing too, yet the reason given is the wrong value inside the background.
INSTANTIATE_TEST_SUITE_P(Records, ExportStyleReader, testing::Values(
    StyleCase { "object", R"({"background":{"kind":"solid","value":"#ff0000"},"padding":8,"cornerRadius":12,"shadow":true})", framed },
    StyleCase { "arrays", R"([["solid","#ff0000"],8,12,true])", framed },
    StyleCase { "null_is_none", "null", std::optional<ExportStyle>() },
    StyleCase { "no_shadow", R"({"background":{"kind":"solid","value":"1"},"padding":8,"cornerRadius":12})", std::nullopt,
        "missing field `shadow`" },
    StyleCase { "background_null", R"({"background":null,"padding":8,"cornerRadius":12,"shadow":true})", std::nullopt,
        "invalid type: null, expected struct BackgroundStyle" },
    StyleCase { "short_background", R"([["solid"],8,12,true])", std::nullopt,
        "invalid length 1, expected struct BackgroundStyle with 2 elements" },
    StyleCase { "negative_padding", R"([["solid","1"],-1,12,true])", std::nullopt, "invalid value: integer `-1`, expected u32" },
    StyleCase { "shadow_as_number", R"([["solid","1"],8,12,1])", std::nullopt, "invalid type: integer `1`, expected a boolean" },
    StyleCase { "sequence", "[]", std::nullopt, "invalid length 0, expected struct ExportStyle with 4 elements" },
    StyleCase { "kind_as_number", R"({"background":{"kind":1,"value":"1"}})", std::nullopt,
        "invalid type: integer `1`, expected a string" }),
    case_name<std::optional<ExportStyle>>);

using OptionsCase = Case<ExportOptions>;
class ExportOptionsReader : public testing::TestWithParam<OptionsCase> { };
TEST_P(ExportOptionsReader, ReadsOrRefuses) { check(GetParam(), read_export_options); }

// Sets the four required fields to the values the rows spell out. Fields not set here keep the
// defaults of ExportOptions, which the reader must also give when a row omits them.
ExportOptions options_of(float speed, std::optional<ExportStyle> style = std::nullopt)
{
    ExportOptions options;
    options.format = "mp4";
    options.fps = 30;
    // 0.1 has no exact binary form and its float and double values differ, so the comparison holds
    // just if the reader narrows the parsed number to a float.
    options.scale = 0.1f;
    options.quality = 90;
    options.speed = speed;
    options.style = style;
    return options;
}

// Only the first four fields are required, in either form, so an array of four passes and one of
// three fails. Style is the twelfth and last element, and a thirteenth is refused. Floats next to
// 1 lie about 0.0000001 apart, so 1.0000000001 rounds to 1.0f. Whole numbers are accepted for
// float fields, but text isn't.
INSTANTIATE_TEST_SUITE_P(Records, ExportOptionsReader, testing::Values(
    OptionsCase { "required_only_takes_defaults", R"({"format":"mp4","fps":30,"scale":0.1,"quality":90})", options_of(1.0f) },
    OptionsCase { "array_without_tail", R"(["mp4",30,0.1,90])", options_of(1.0f) },
    OptionsCase { "integer_speed", R"({"format":"mp4","fps":30,"scale":0.1,"quality":90,"speed":2})", options_of(2.0f) },
    OptionsCase { "speed_rounded_to_f32", R"({"format":"mp4","fps":30,"scale":0.1,"quality":90,"speed":1.0000000001})", options_of(1.0f) },
    OptionsCase { "null_style", R"({"format":"mp4","fps":30,"scale":0.1,"quality":90,"style":null})", options_of(1.0f) },
    OptionsCase { "array_with_style", R"(["mp4",30,0.1,90,1.5,0,0,false,false,false,false,[["solid","#ff0000"],8,12,true]])",
        options_of(1.5f, framed) },
    OptionsCase { "no_quality", R"({"format":"mp4","fps":30,"scale":0.1})", std::nullopt, "missing field `quality`" },
    OptionsCase { "short_array", R"(["mp4",30,0.1])", std::nullopt, "invalid length 3, expected struct ExportOptions with 12 elements" },
    OptionsCase { "long_array", R"(["mp4",30,0.1,90,1,0,0,false,false,false,false,null,7])", std::nullopt,
        "invalid length 13, expected fewer elements in array" },
    OptionsCase { "scale_as_text", R"({"format":"mp4","fps":30,"scale":"1","quality":90})", std::nullopt,
        R"(invalid type: string "1", expected f32)" },
    OptionsCase { "fps_fraction", R"({"format":"mp4","fps":29.97,"scale":1,"quality":90})", std::nullopt,
        "invalid type: floating point `29.97`, expected u32" },
    OptionsCase { "null", "null", std::nullopt, "invalid type: null, expected struct ExportOptions" }),
    [](auto const& info) { return std::string(info.param.name); });


using SettingsCase = Case<RecordingSettings>;
class RecordingSettingsReader : public testing::TestWithParam<SettingsCase> { };
TEST_P(RecordingSettingsReader, ReadsOrRefuses) { check(GetParam(), read_recording_settings); }

// The last key, regionBorder, isn't a field of the record, and the reader has to skip it. The
// object also omits one nullable field that the array row below writes as null.
char const* const page_settings = R"({"mode":"region","monitorId":null,"region":{"x":10,"y":20,"width":640,"height":480},
    "systemAudio":true,"micEnabled":false,"micDeviceId":null,"webcamEnabled":false,"webcamDeviceId":"cam",
    "fps":30,"countdown":3,"showClicks":true,"showKeys":false,"autoZoom":true,"smoothCursor":true,
    "background":{"kind":"gradient","value":"sunset"},"padding":8,"cornerRadius":12,"shadow":true,"regionBorder":true})";

// Fields that are null or false in page_settings aren't set here, so the defaults of
// RecordingSettings have to agree with those values.
RecordingSettings settings_of_page()
{
    RecordingSettings s;
    s.mode = "region";
    s.region = vga;
    s.system_audio = true;
    s.webcam_device_id = "cam";
    s.fps = 30;
    s.countdown = 3;
    s.show_clicks = true;
    s.auto_zoom = true;
    s.smooth_cursor = true;
    s.background = { "gradient", "sunset" };
    s.padding = 8;
    s.corner_radius = 12;
    s.shadow = true;
    return s;
}

// The value is JSON text too, so a string would need its own quotes inside it. A key already
// present is replaced, otherwise it is added.
std::string page_settings_with(char const* key, char const* value)
{
    auto object = json::parse(page_settings);
    object[key] = json::parse(value);
    return object.dump();
}

// These strings live at namespace scope because the rows keep just the pointer from c_str, which
// must stay valid until the tests have run.
std::string const empty_region = page_settings_with("region", "{}");
std::string const fractional_fps = page_settings_with("fps", "30.5");
std::string const numeric_monitor = page_settings_with("monitorId", "1");

// An array must hold all 19 elements here, nullable ones included, unlike one for ExportOptions.
// An object may leave nullable fields out: `mode_only` lacks monitorId and region as well, but the
// first field reported is systemAudio.
INSTANTIATE_TEST_SUITE_P(Records, RecordingSettingsReader, testing::Values(
    SettingsCase { "page_object_with_extra_key", page_settings, settings_of_page() },
    SettingsCase { "array_needs_every_element",
        R"(["region",null,null,[10,20,640,480],true,false,null,false,"cam",30,3,true,false,true,true,["gradient","sunset"],8,12,true])",
        settings_of_page() },
    SettingsCase { "array_without_optional_elements", R"(["region",null,null])", std::nullopt,
        "invalid length 3, expected struct RecordingSettings with 19 elements" },
    SettingsCase { "empty_region", empty_region.c_str(), std::nullopt, "missing field `x`" },
    SettingsCase { "fractional_fps", fractional_fps.c_str(), std::nullopt, "invalid type: floating point `30.5`, expected u32" },
    SettingsCase { "numeric_monitor_id", numeric_monitor.c_str(), std::nullopt, "invalid type: integer `1`, expected a string" },
    SettingsCase { "empty_object", "{}", std::nullopt, "missing field `mode`" },
    SettingsCase { "mode_only", R"({"mode":"fullscreen"})", std::nullopt, "missing field `systemAudio`" }),
    case_name<RecordingSettings>);

} // namespace
} // namespace vimlo
