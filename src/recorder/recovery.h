#pragma once

// What the program does at start with the work folders that sessions which died (a crash, a
// kill, a power cut) or whose stop failed left in the output folder.

#include <filesystem>
#include <vector>

namespace vimlo {

// Every ".vimlo-session-*" folder in `output_dir` that no live session holds is assembled
// as a stop would (its segments, its sound, its webcam segments) into a recording named from
// the folder's stamp, and removed. A folder without a playable segment is removed; one whose
// assembly fails otherwise (a full disk) stays for a later start. Answers the recordings made.
std::vector<std::filesystem::path> recover_abandoned_sessions(std::filesystem::path const& output_dir);

} // namespace vimlo
