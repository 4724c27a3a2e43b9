/*
 * Runs ConfigStore against real files in a temporary home. Most tests prepare what stands at
 * config.json, change a key through a store, then compare the bytes on disk and what get returns.
 * A change has to reach the file to count: when the write fails, the store must still answer with
 * the values saved before. Several tests open a second store on the same path to see what the next
 * start would read.
 */
#include "lib/json_depth.h"
#include "settings/config_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace vimlo {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike here.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The stream is a temporary that closes at the end of its statement, so the content is in the file
// before a store opens it.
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
    (void)store.set("settings", json::parse(R"({"zeta":true,"alpha":{"none":[],"list":[1,2.5,"x"],"empty":{}},
        "title":"녹화 \"q\"\n","big":1e21,"small":1.5e-7,"neg":-3,"whole":100.0})"));
    (void)store.set("output_dir", "  /tmp/out  ");
    (void)store.set("hotkeys", json::parse(
        R"({"toggle-record":"Ctrl+Alt+R","toggle-pause":"Ctrl+Alt+P","screenshot":"Ctrl+Alt+S","region":"Ctrl+Alt+A"})"));
    // Compared byte for byte, so indentation, escapes and the form of the numbers all count. The
    // keys were set in the reverse of alphabetical order, so keeping the order of the calls would
    // not pass.
    EXPECT_EQ(read_file(file), read_file(fs::path(VIMLO_SOURCE_DIR) / "tests/settings/fixtures/config.json"));
}

struct LoadCase {
    char const* name;
    std::string file; // empty: no file at all
    std::optional<json> settings; // what get("settings") finds
    // The file after set("settings", 1).
    char const* after_change;
    // Whether that change first moved the old file aside (a file whose content the store
    // could not take is never written over).
    bool moved_aside;
};

class ConfigLoad : public testing::TestWithParam<LoadCase> { };

// The files of the settings folder other than config.json.
std::vector<fs::path> set_aside_files(fs::path const& folder)
{
    std::vector<fs::path> found;
    // This also picks up temporary files, so an empty result shows both that nothing was moved
    // aside and that no half-written file remains. The folder must exist, or the iterator throws.
    for (auto const& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "config.json")
            found.push_back(entry.path());
    }
    return found;
}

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
    EXPECT_TRUE(store.set("settings", 1).is_ok());
    EXPECT_EQ(read_file(file), GetParam().after_change);
    auto const aside = set_aside_files(file.parent_path());
    if (GetParam().moved_aside) {
        // Has to stop the test on failure, since the next lines read aside[0].
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(aside[0].filename().string().starts_with("config.json.broken-")) << aside[0];
        EXPECT_EQ(read_file(aside[0]), GetParam().file);
    } else {
        // The message is evaluated only when the check fails, and then there is an element to
        // print.
        EXPECT_TRUE(aside.empty()) << aside[0];
    }
    EXPECT_EQ(ConfigStore(file).get("settings"), json(1)) << "the next start reads what was saved";
}

// What a store that began empty writes after the change: two-space indent and no newline at the
// end. The cases below keep pointers into this string, so it must live as long as they do and
// never change.
std::string const changed = "{\n  \"settings\": 1\n}";

// Blanks around the object are accepted, but a byte order mark is not, even with a valid object
// behind it. Valid JSON that is no object is moved aside just like broken text. An unknown key is
// kept: "mine" is written back, before "settings" in key order.
INSTANTIATE_TEST_SUITE_P(Settings, ConfigLoad, testing::Values(
    LoadCase { "no_file", "", std::nullopt, changed.c_str(), false },
    LoadCase { "object_with_unknown_key", R"({"settings":{"a":1},"mine":[true]})", json { { "a", 1 } },
        "{\n  \"mine\": [\n    true\n  ],\n  \"settings\": 1\n}", false },
    LoadCase { "byte_order_mark", "\xEF\xBB\xBF{\"settings\":2}", std::nullopt, changed.c_str(), true },
    LoadCase { "not_utf8", "{\"settings\":\"\xff\"}", std::nullopt, changed.c_str(), true },
    LoadCase { "invalid_json", "{\"settings\":", std::nullopt, changed.c_str(), true },
    LoadCase { "truncated", "{\n  \"hotkeys\": {\n    \"region\": \"Ctrl+Al", std::nullopt, changed.c_str(), true },
    LoadCase { "junk", "\x01\x02 not json at all", std::nullopt, changed.c_str(), true },
    LoadCase { "trailing_text", "{} x", std::nullopt, changed.c_str(), true },
    LoadCase { "blanks_around", "\n {\"settings\":2} \n", json(2), changed.c_str(), false },
    LoadCase { "top_level_array", "[1,{\"b\":0,\"a\":0}]", std::nullopt, changed.c_str(), true },
    LoadCase { "top_level_string", "\"settings\"", std::nullopt, changed.c_str(), true },
    LoadCase { "top_level_null", "null", std::nullopt, changed.c_str(), true },
    LoadCase { "nested_too_deep", "{\"settings\":" + std::string(100000, '[') + std::string(100000, ']') + "}",
        std::nullopt, changed.c_str(), true }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(ConfigStore, KeepsValuesNestedAsDeepAsCommandsMayHandIn)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    // The value is nested exactly to the limit, and in the file it sits inside the top-level
    // object, one level deeper. With a limit of 3 the file would hold 4 levels, and loading must
    // still take it.
    auto const deepest = json::parse(std::string(json_depth_limit, '[') + std::string(json_depth_limit, ']'));
    EXPECT_TRUE(ConfigStore(file).set("settings", deepest).is_ok());
    EXPECT_EQ(ConfigStore(file).get("settings"), deepest);
    EXPECT_TRUE(set_aside_files(file.parent_path()).empty());
}

TEST(ConfigStore, ReplacesTheFileWholeAndLeavesNothingElseBehind)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    write_file(file, R"({"settings":"old"})");
    // A second name for the old file shows whether it was rewritten in place (the old
    // content would be gone) or replaced by a new file that was complete before the switch.
    fs::create_hard_link(file, home.path() / "old-link");
    ConfigStore store(file);
    EXPECT_TRUE(store.set("settings", "new").is_ok());
    EXPECT_EQ(read_file(file), "{\n  \"settings\": \"new\"\n}");
    EXPECT_EQ(read_file(home.path() / "old-link"), R"({"settings":"old"})");
    EXPECT_TRUE(set_aside_files(file.parent_path()).empty());
}

TEST(ConfigStore, ALinkStaysALinkToTheReplacedFile)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    write_file(home.path() / "dotfiles" / "vimlo.json", R"({"settings":"old"})");
    fs::create_directories(file.parent_path());
    fs::create_symlink(home.path() / "dotfiles" / "vimlo.json", file);
    // The new file has to replace the link's target. Replacing config.json itself would turn the
    // link into a plain file and leave the old content in dotfiles.
    EXPECT_TRUE(ConfigStore(file).set("settings", "new").is_ok());
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(read_file(home.path() / "dotfiles" / "vimlo.json"), "{\n  \"settings\": \"new\"\n}");
    // One entry means that no temporary file stayed beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path() / "dotfiles"), fs::directory_iterator()), 1);
}

TEST(ConfigStore, APipeInItsPlaceDoesNotHoldUpTheStart)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // the test here.
    ConfigStore store(file); // nothing ever writes into the pipe
    EXPECT_EQ(store.get("settings"), std::nullopt);
    EXPECT_TRUE(store.set("settings", 1).is_ok());
    // Reading the value back shows that a regular file has taken the pipe's place.
    EXPECT_EQ(ConfigStore(file).get("settings"), json(1));
}

TEST(ConfigStore, AFolderWhereTheFileShouldBeIsAnIoErrorAndStaysAsItIs)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    fs::create_directories(file);
    // The file inside makes the folder non-empty and lets the test see later that its content was
    // left alone.
    write_file(file / "inside", "x");
    ConfigStore store(file);
    EXPECT_EQ(store.get("settings"), std::nullopt);
    auto const result = store.set("settings", 1);
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "Is a directory (os error 21)");
    EXPECT_EQ(store.get("settings"), std::nullopt) << "a change the file did not keep is not kept in memory either";
    EXPECT_EQ(read_file(file / "inside"), "x");
    EXPECT_EQ(set_aside_files(file.parent_path()).size(), 0u) << "neither moved aside nor a temporary file left";
}

TEST(ConfigStore, TwoUnreadableFilesInOneSecondAreBothKept)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    write_file(file, "first");
    EXPECT_TRUE(ConfigStore(file).set("settings", 1).is_ok());
    write_file(file, "second");
    // This second move aside usually falls in the same second as the first. Under the same name it
    // would replace the file that holds "first".
    EXPECT_TRUE(ConfigStore(file).set("settings", 2).is_ok());
    // The contents are compared as a set because the names and the order of the directory listing
    // are not fixed.
    std::set<std::string> kept;
    for (auto const& path : set_aside_files(file.parent_path()))
        kept.insert(read_file(path));
    EXPECT_EQ(kept, (std::set<std::string> { "first", "second" }));
}

TEST(ConfigStore, AnUnwritableFolderKeepsNoChange)
{
    test::TempDir home;
    // With a plain file at .vimlo, the settings folder can be neither created nor entered, so the
    // change fails before config.json exists.
    write_file(home.path() / ".vimlo", "a file where the folder should be");
    ConfigStore store(home.path() / ".vimlo" / "config.json");
    auto const result = store.set("output_dir", "/x");
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "Not a directory (os error 20)");
    EXPECT_EQ(store.get("output_dir"), std::nullopt);
    EXPECT_EQ(read_file(home.path() / ".vimlo"), "a file where the folder should be");
}

TEST(ConfigStore, AChangeTheFileRefusesLeavesTheLastSavedValues)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    ConfigStore store(file);
    ASSERT_TRUE(store.set("settings", 1).is_ok());
    // The file becomes a folder that nothing can be renamed over.
    fs::remove(file);
    fs::create_directories(file);
    write_file(file / "inside", "x");
    // One refused change overwrites a saved key and the next adds a new one. Undoing them means
    // going back to 1 for the first and to no value at all for the second.
    EXPECT_TRUE(store.set("settings", 2).is_error());
    EXPECT_TRUE(store.set("hotkeys", json::object()).is_error());
    EXPECT_EQ(store.get("settings"), json(1));
    EXPECT_EQ(store.get("hotkeys"), std::nullopt);

    // Once the file can be written again, the next change writes what was kept and itself.
    fs::remove_all(file);
    ASSERT_TRUE(store.set("output_dir", "/out").is_ok());
    // The file was gone, so "settings" can only come from memory. It is 1, not the refused 2, and
    // "hotkeys" does not appear.
    EXPECT_EQ(read_file(file), "{\n  \"output_dir\": \"/out\",\n  \"settings\": 1\n}");
}

} // namespace
} // namespace vimlo
