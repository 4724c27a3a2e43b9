#pragma once

// The dispatcher's entry point of the export. Progress goes to every page as
// "export://progress" through the app handle.

#include "app/app_handle.h"
#include "lib/records.h"
#include "lib/result.h"

#include <string>

namespace vimlo::commands {

[[nodiscard]] Result<MediaInfo> export_recording(AppHandle&, std::string const& input, ExportOptions const&,
    std::string const& out_path);

} // namespace vimlo::commands
