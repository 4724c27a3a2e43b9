/*
 * Checks which folder is taken as the user's home from USERPROFILE and HOME, and which one for
 * temporary files from TMPDIR. Each test sets the variables through guard objects, asks the
 * platform call while they live, and gets the old values back when the scope ends. The environment
 * belongs to the whole process, so these tests must not overlap within one.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vimlo {
namespace {

// Sets or clears one variable for the life of the object and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(char const* name, char const* value)
        : m_name(name)
    {
        // getenv's pointer may go stale once the variable is changed below, so the old value is
        // copied first.
        if (char const* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, at the end of its own life.
    ScopedVariable(ScopedVariable const&) = delete;
    ScopedVariable& operator=(ScopedVariable const&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    char const* m_name;
    std::optional<std::string> m_old;
};

struct HomeCase {
    char const* what;
    char const* userprofile; // nullptr: unset
    char const* home;
    std::optional<std::string> expected;
};

void PrintTo(HomeCase const& home, std::ostream* out) { *out << home.what; }

class EnvironmentHome : public testing::TestWithParam<HomeCase> { };

TEST_P(EnvironmentHome, TakesTheFirstUsableVariable)
{
    ScopedVariable const userprofile("USERPROFILE", GetParam().userprofile);
    ScopedVariable const home("HOME", GetParam().home);
    auto const found = platform::environment_home();
    if (GetParam().expected)
        EXPECT_EQ(found, std::filesystem::path(*GetParam().expected));
    else
        EXPECT_EQ(found, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Variables, EnvironmentHome,
    testing::Values(
        HomeCase { "home alone", nullptr, "/home/u", "/home/u" },
        HomeCase { "userprofile before home", "/profiles/u", "/home/u", "/profiles/u" },
        HomeCase { "empty userprofile used as it stands", "", "/home/u", "" },
        HomeCase { "userprofile not utf8 passed over", "/profiles/\xff", "/home/u", "/home/u" },
        HomeCase { "neither", nullptr, nullptr, std::nullopt },
        HomeCase { "home not utf8", nullptr, "/home/\xc0\xaf", std::nullopt }),
    [](auto const& info) {
        // Test names may not hold spaces, so "home alone" becomes home_alone.
        std::string name = info.param.what;
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(TempDir, IsTmpdirOrSlashTmp)
{
    {
        ScopedVariable const tmpdir("TMPDIR", "/var/tmp/u");
        EXPECT_EQ(platform::temp_dir(), "/var/tmp/u");
    }
    {
        ScopedVariable const tmpdir("TMPDIR", "");
        EXPECT_EQ(platform::temp_dir(), "/tmp");
    }
    {
        ScopedVariable const tmpdir("TMPDIR", nullptr);
        EXPECT_EQ(platform::temp_dir(), "/tmp");
    }
}

} // namespace
} // namespace vimlo
