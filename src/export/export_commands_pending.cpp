// Stands in until the export flow is built; delete this file with the real body.
#include "export/export_commands.h"

#include "lib/not_available.h"

namespace vimlo::commands {

Result<MediaInfo> export_recording(AppHandle&, std::string const&, ExportOptions const&, std::string const&)
{
    return not_available_yet("export_recording");
}

} // namespace vimlo::commands
