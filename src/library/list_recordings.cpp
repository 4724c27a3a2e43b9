#include "library/library_commands.h"
#include "library/recordings_list.h"
#include "settings/folders.h"

namespace vimlo {

nlohmann::ordered_json list_recordings()
{
    // What the start's recovery has placed so far; the page hears of the rest as it comes.
    auto answer = nlohmann::ordered_json::array();
    for (auto const& file : list_recordings_in(resolve_output_dir()))
        answer.push_back(to_json(file));
    return answer;
}

} // namespace vimlo
