/*
 * Runs the tool once through the shell, with its whole input taken from a file, and splits its
 * standard output into lines.
 */
#include "support/invoke_child.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vimlo::test {

std::vector<std::string> run_invoke_with_env(std::string const& env_command, std::filesystem::path const& cwd,
    std::string const& input, std::string const& options)
{
    TempDir work;
    auto const input_file = work.path() / "calls.jsonl";
    // The unnamed stream ends with this statement, which flushes and closes the file before the
    // shell opens it.
    std::ofstream(input_file) << input;
    std::string const command = "cd '" + cwd.string() + "' && " + env_command + " '" VIMLO_INVOKE_PATH "' " + options
        + " < '" + input_file.string() + "'";
    std::vector<std::string> lines;
    FILE* child = popen(command.c_str(), "r");
    if (!child) {
        ADD_FAILURE() << "cannot start " << command;
        return lines;
    }
    // A line longer than the buffer comes in pieces, so the output is joined first and split
    // afterwards.
    std::string out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, child))
        out += buffer;
    // A bad exit status fails the test, but the lines are still answered.
    EXPECT_EQ(pclose(child), 0) << command;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> run_invoke(std::filesystem::path const& home, std::string const& input, std::string const& options)
{
    return run_invoke_with_env("env -u USERPROFILE HOME='" + home.string() + "'", home, input, options);
}

} // namespace vimlo::test
