#pragma once

// The embedded page, looked up by its path from the site root ("/index.html").

#include <optional>
#include <string>
#include <string_view>

namespace vimlo::shell {

struct PageFile {
    std::string bytes; // as served, decompressed
    std::string content_type;
};

std::optional<PageFile> find_page_file(std::string_view key);

} // namespace vimlo::shell
