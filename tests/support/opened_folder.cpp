/*
 * Opens a folder for a test and hands over the opened object, or throws with the path in the
 * message.
 */
#include "support/opened_folder.h"

#include <stdexcept>

namespace vimlo::test {

platform::OwnFolder opened_folder(std::filesystem::path const& folder)
{
    auto opened = platform::OwnFolder::open(folder);
    // Opening can succeed and still hold nothing, so both are checked before the value is moved
    // out.
    if (opened.is_error() || !opened.value())
        throw std::runtime_error("cannot open the folder " + folder.string());
    return std::move(*opened.value());
}

WorkFolder opened_work_folder(std::filesystem::path const& folder)
{
    auto opened = open_work_folder(folder);
    if (opened.is_error() || !opened.value())
        throw std::runtime_error("cannot open the work folder " + folder.string());
    return std::move(*opened.value());
}

} // namespace vimlo::test
