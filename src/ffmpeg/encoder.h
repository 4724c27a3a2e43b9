#pragma once

// The H.264 encoder that every H.264 encode of the program uses, and its quality settings.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo {

// "h264_nvenc", "h264_qsv", "h264_amf" or "libx264"; chosen on first use, never again.
// The choice runs test encodes that can take seconds; a caller that comes while another
// thread is choosing waits for that choice.
std::string const& h264_encoder();

// Starts the choice on a thread of its own and returns at once, so that the first recording
// or export does not wait for it.
void choose_h264_encoder_in_background();

// The arguments that follow the encoder's name on a command line, in order.
std::vector<std::string> encoder_quality_args(std::string_view encoder);

// The first of the hardware encoders, in order, that the "ffmpeg -encoders" listing names
// and that really encodes; else "libx264". A listing names encoders that this machine's
// hardware or drivers cannot run, so the name alone does not decide.
std::string choose_h264_encoder(std::string_view listing, std::function<bool(std::string const&)> const& encodes);

// Whether a one-frame encode of a small generated picture with this encoder and its quality
// arguments succeeds within a few seconds.
bool encoder_works(std::string const& encoder);

} // namespace vimlo
