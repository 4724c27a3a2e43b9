#pragma once

#include <filesystem>
#include <string>

namespace vimlo::test {

// Writes an executable shell script `name` into `folder` whose body is `body`, and answers
// its path. Tests use it to stand in for a program whose fault they need.
std::filesystem::path write_script(std::filesystem::path const& folder, std::string const& name,
    std::string const& body);

// A test-case name made of the description's letters and digits.
std::string case_name_from(std::string text);

} // namespace vimlo::test
