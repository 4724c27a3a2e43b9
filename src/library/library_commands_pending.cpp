// Stands in until the listing, thumbnails and screenshots are built; delete this file with
// the real bodies.
#include "library/library_commands.h"

#include "lib/not_available.h"

namespace vimlo {

Result<nlohmann::json> list_recordings() { return not_available_yet("list_recordings"); }
Result<nlohmann::json> recording_thumb(std::string const&) { return not_available_yet("recording_thumb"); }
Result<std::string> take_screenshot(std::optional<std::string> const&) { return not_available_yet("take_screenshot"); }

} // namespace vimlo
