#pragma once

#include <filesystem>

namespace vimlo::test {

// A home folder of this test process's own: created on first use, exported as HOME (the
// desktop libraries read it once and keep it), removed when the process ends.
std::filesystem::path const& test_home();

} // namespace vimlo::test
