#include "library/library_commands.h"

#include <fstream>
#include <iterator>

namespace vimlo {

nlohmann::json cursor_data(std::string const& path)
{
    std::ifstream file(path + ".cursor.json", std::ios::binary);
    if (!file)
        return nullptr;
    std::string const text { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    if (file.bad())
        return nullptr;
    auto value = nlohmann::json::parse(text, nullptr, /* allow_exceptions */ false);
    if (value.is_discarded())
        return nullptr;
    return value;
}

} // namespace vimlo
