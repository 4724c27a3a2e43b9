#pragma once

#include <functional>

namespace vimlo {

// The progress sink of one export, passed by reference to each of its ffmpeg runs.
struct ExportProgress {
    std::function<void(float fraction)> callback; // the overall fraction of the export, 0 to 1
    double duration { 0 };  // seconds of media that each pass writes
    float passes { 1 };     // progress-reporting runs of the export
    float pass { 0 };       // the run now going, from 0
    float last { -1 };      // the fraction last handed to the callback
};

// Hands the fraction, clamped to 0..1, to the callback unless it is below 1 and within
// 0.004 of the last one handed on. 1 is always handed on, also repeatedly.
void report_progress(ExportProgress&, float fraction);

} // namespace vimlo
