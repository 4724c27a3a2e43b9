#include "settings/config_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vimlo {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void write_file(fs::path const& path, std::string const& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

TEST(ConfigStore, WritesTheWholeStorePrettyInKeyOrder)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    ConfigStore store(file);
    EXPECT_FALSE(fs::exists(file.parent_path())); // nothing is written before the first change
    store.set("settings", json::parse(R"({"zeta":true,"alpha":{"none":[],"list":[1,2.5,"x"],"empty":{}},
        "title":"녹화 \"q\"\n","big":1e21,"small":1.5e-7,"neg":-3,"whole":100.0})"));
    store.set("output_dir", "  /tmp/out  ");
    store.set("hotkeys", json::parse(
        R"({"toggle-record":"Ctrl+Alt+R","toggle-pause":"Ctrl+Alt+P","screenshot":"Ctrl+Alt+S","region":"Ctrl+Alt+A"})"));
    EXPECT_EQ(read_file(file), read_file(fs::path(VIMLO_SOURCE_DIR) / "tests/settings/fixtures/config.json"));
}

struct LoadCase {
    char const* name;
    std::string file; // empty: no file at all
    std::optional<json> settings; // what get("settings") finds
    // The file after set("settings", 1): the store's value pretty-printed.
    char const* after_change;
};

class ConfigLoad : public testing::TestWithParam<LoadCase> { };

TEST_P(ConfigLoad, StartsFromTheFileOrAnEmptyObject)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    if (!GetParam().file.empty())
        write_file(file, GetParam().file);
    ConfigStore store(file);
    EXPECT_EQ(store.get("settings"), GetParam().settings);
    if (!GetParam().file.empty()) {
        EXPECT_EQ(read_file(file), GetParam().file); // loading never rewrites
    }
    store.set("settings", 1);
    EXPECT_EQ(read_file(file), GetParam().after_change);
}

INSTANTIATE_TEST_SUITE_P(Settings, ConfigLoad, testing::Values(
    LoadCase { "no_file", "", std::nullopt, "{\n  \"settings\": 1\n}" },
    LoadCase { "object_with_unknown_key", R"({"settings":{"a":1},"mine":[true]})", json { { "a", 1 } },
        "{\n  \"mine\": [\n    true\n  ],\n  \"settings\": 1\n}" },
    LoadCase { "byte_order_mark", "\xEF\xBB\xBF{\"settings\":2}", std::nullopt, "{\n  \"settings\": 1\n}" },
    LoadCase { "not_utf8", "{\"settings\":\"\xff\"}", std::nullopt, "{\n  \"settings\": 1\n}" },
    LoadCase { "invalid_json", "{\"settings\":", std::nullopt, "{\n  \"settings\": 1\n}" },
    LoadCase { "trailing_text", "{} x", std::nullopt, "{\n  \"settings\": 1\n}" },
    LoadCase { "blanks_around", "\n {\"settings\":2} \n", json(2), "{\n  \"settings\": 1\n}" },
    LoadCase { "array_is_kept_and_rewritten", "[1,{\"b\":0,\"a\":0}]", std::nullopt,
        "[\n  1,\n  {\n    \"a\": 0,\n    \"b\": 0\n  }\n]" },
    LoadCase { "null_is_kept", "null", std::nullopt, "null" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(ConfigStore, AnUnwritableFolderKeepsTheChangeInMemory)
{
    test::TempDir home;
    write_file(home.path() / ".vimlo", "a file where the folder should be");
    ConfigStore store(home.path() / ".vimlo" / "config.json");
    store.set("output_dir", "/x");
    EXPECT_EQ(store.get("output_dir"), json("/x"));
    EXPECT_EQ(read_file(home.path() / ".vimlo"), "a file where the folder should be");
}

} // namespace
} // namespace vimlo
