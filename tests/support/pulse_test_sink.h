#pragma once

#include <filesystem>
#include <string>

namespace vimlo::test {

// A 48 kHz stereo float null output on the test sound server, made the default while this
// object lives (the previous default comes back after), so that the loopback records what
// play_tone plays into it.
class FloatTestSink {
public:
    static constexpr char const* name = "vimlo_float_sink";

    FloatTestSink();
    ~FloatTestSink();
    FloatTestSink(FloatTestSink const&) = delete;
    FloatTestSink& operator=(FloatTestSink const&) = delete;

    bool loaded() const { return !m_module.empty(); }

    // Plays a 440 Hz tone of that length into the sink; returns when it has been played.
    void play_tone(double seconds, std::filesystem::path const& scratch_folder);

private:
    std::string m_module;
    std::string m_previous_default;
};

} // namespace vimlo::test
