/*
 * Turns shell text into an executable file on disk, and free text into a string of letters, digits
 * and underscores.
 */
#include "support/fake_program.h"

#include <cctype>
#include <fstream>
#include <stdexcept>

namespace vimlo::test {

std::filesystem::path write_script(std::filesystem::path const& folder, std::string const& name,
    std::string const& body)
{
    auto const path = folder / name;
    {
        // The scope closes the file before its path is handed out, since Linux refuses to run one
        // still open for writing.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "#!/bin/sh\n" << body << "\n";
        if (!file)
            throw std::runtime_error("cannot write " + path.string());
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read
            | std::filesystem::perms::group_exec);
    return path;
}

std::string case_name_from(std::string text)
{
    // "no disk, 2" becomes "no_disk__2".
    for (auto& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

} // namespace vimlo::test
