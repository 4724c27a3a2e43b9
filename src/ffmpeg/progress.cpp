/*
 * Thins an export's progress reports before they reach its callback.
 */
#include "ffmpeg/progress.h"

#include <algorithm>
#include <cmath>

namespace vimlo {

void report_progress(ExportProgress& progress, float fraction)
{
    float const clamped = std::clamp(fraction, 0.0f, 1.0f);
    // `last` starts at -1, so a first fraction of 0 gets through.
    if (clamped < 1.0f && std::fabs(clamped - progress.last) < 0.004f)
        return;
    progress.last = clamped;
    if (progress.callback)
        progress.callback(clamped);
}

} // namespace vimlo
