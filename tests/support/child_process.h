#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vimlo::test {

// A program the test starts with pipes on its standard input and output. The destructor
// closes its input and waits for it; a child that does not end in 5 s is killed.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv);
    ~ChildProcess();
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    // One line of the child's output without its line break; empty at the end of the output.
    std::string read_line();
    int pid() const { return m_pid; }

private:
    int m_pid { -1 };
    int m_stdin { -1 };
    int m_stdout { -1 };
};

// Runs a program to its end; its exit status (-1 when it could not run).
int run_program(std::vector<std::string> argv);

// The test program itself, for a test that runs one of its own cases in a process of its own.
std::filesystem::path this_test_program();

} // namespace vimlo::test

namespace vimlo::test {

// Runs a program to its end and gives what it wrote to its standard output and error.
std::string program_output(std::vector<std::string> argv);

} // namespace vimlo::test
