#pragma once

// Runs tests/tools/vimlo-invoke as a child with the given input lines and answers its
// output lines.

#include <filesystem>
#include <string>
#include <vector>

namespace vimlo::test {

// With HOME set to `home` and USERPROFILE unset, in `home` as the current folder.
std::vector<std::string> run_invoke(std::filesystem::path const& home, std::string const& input, std::string const& options = "");

// With the environment changed by `env_command` (an env(1) invocation) in folder `cwd`.
std::vector<std::string> run_invoke_with_env(std::string const& env_command, std::filesystem::path const& cwd,
    std::string const& input, std::string const& options = "");

} // namespace vimlo::test
