#pragma once

// A test's folder opened as the placing opens a take's work folder, for the calls that take one
// held rather than a path. Either throws when the folder cannot be opened, which fails the test.

#include "platform/own_folder.h"
#include "recorder/take_work_folder.h"

#include <filesystem>

namespace vimlo::test {

[[nodiscard]] platform::OwnFolder opened_folder(std::filesystem::path const& folder);
[[nodiscard]] WorkFolder opened_work_folder(std::filesystem::path const& folder);

} // namespace vimlo::test
