// open_url through the desktop's real default-handler lookup, with a handler of the test's
// own registered for a private scheme and for plain text.
#include "support/invoke_child.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The handler runs detached from the command; wait until it has written `count` items.
std::string wait_for_items(fs::path const& file, std::size_t count)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto const text = read_file(file);
        if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return read_file(file);
}

TEST(OpenUrl, HandsTheTextWholeToTheDefaultHandler)
{
    test::TempDir root;
    auto const out = root.path() / "opened";
    auto const handler = root.path() / "handler";
    std::ofstream(handler) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out.string() << "'; done\n";
    fs::permissions(handler, fs::perms::owner_all);
    fs::create_directories(root.path() / "data/applications");
    std::ofstream(root.path() / "data/applications/vimlo-probe.desktop")
        << "[Desktop Entry]\nType=Application\nName=Probe\nExec=" << handler.string()
        << " %u\nMimeType=x-scheme-handler/vimloprobe;text/plain;\n";
    fs::create_directories(root.path() / "config");
    std::ofstream(root.path() / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/vimloprobe=vimlo-probe.desktop\ntext/plain=vimlo-probe.desktop\n";
    auto const home = root.path() / "home";
    fs::create_directories(home);
    std::ofstream(home / "-rf & touch pwned.txt") << "text\n";

    std::string const d = root.path().string();
    auto const lines = test::run_invoke_with_env("env -u USERPROFILE HOME='" + home.string() + "' XDG_DATA_HOME='" + d
            + "/data' XDG_DATA_DIRS='" + d + "/data' XDG_CONFIG_HOME='" + d + "/config' XDG_CONFIG_DIRS='" + d + "/config'",
        home,
        R"({"cmd":"open_url","args":{"url":"vimloprobe://x?a=1&b=2"}})" "\n"
        R"({"cmd":"open_url","args":{"url":"-rf & touch pwned.txt"}})" "\n");
    EXPECT_EQ(lines, (std::vector<std::string> { R"({"ok":null})", R"({"ok":null})" }));

    // Each text reached the handler as one item; the path as a path, never as an option.
    std::string const opened = wait_for_items(out, 2);
    EXPECT_EQ(opened, "vimloprobe://x?a=1&b=2\n" + (home / "-rf & touch pwned.txt").string() + "\n");
    EXPECT_FALSE(fs::exists(home / "pwned.txt"));
}

} // namespace
} // namespace vimlo
