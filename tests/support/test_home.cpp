/*
 * Makes one temporary folder per process on the first call and points HOME at it, clearing two XDG
 * variables that would otherwise take precedence; the static object removes the folder at exit.
 */
#include "support/test_home.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace vimlo::test {

namespace {

struct OwnHome {
    OwnHome()
    {
        // mkdtemp writes the real name over the six X's, so it needs a writable string of our own.
        std::string pattern = (std::filesystem::temp_directory_path() / "vimlo-home-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
        setenv("HOME", path.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    ~OwnHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

} // namespace

std::filesystem::path const& test_home()
{
    static OwnHome const home;
    return home.path;
}

} // namespace vimlo::test
