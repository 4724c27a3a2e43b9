#include "library/library_commands.h"
#include "library/recordings_list.h"
#include "recorder/recovery.h"
#include "settings/folders.h"

namespace vimlo {

nlohmann::ordered_json list_recordings()
{
    // A recording that the start's recovery is still making belongs in the list.
    wait_for_recovery();
    auto answer = nlohmann::ordered_json::array();
    for (auto const& file : list_recordings_in(resolve_output_dir()))
        answer.push_back(to_json(file));
    return answer;
}

} // namespace vimlo
