/*
 * Drives the sound server through the pactl and paplay programs. The constructor saves the old
 * default sink and the new module's number, and the destructor uses those two strings to undo its
 * work. Tones reach the sink by its name, so playing one does not depend on the default.
 */
#include "support/pulse_test_sink.h"

#include "support/child_process.h"
#include "support/wav_file.h"

namespace vimlo::test {

namespace {

std::string without_line_break(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}

FloatTestSink::FloatTestSink()
{
    // Asked before the new sink becomes the default, or the name to restore would be lost.
    m_previous_default = without_line_break(program_output({ "pactl", "get-default-sink" }));
    m_module = without_line_break(program_output({ "pactl", "load-module", "module-null-sink",
        std::string("sink_name=") + name, "format=float32le", "rate=48000", "channels=2" }));
    // On success pactl prints the module's index, such as "27". Anything else clears m_module, so
    // loaded() is false and the destructor changes nothing.
    if (m_module.empty() || m_module.find_first_not_of("0123456789") != std::string::npos) {
        m_module.clear();
        return;
    }
    (void)run_program({ "pactl", "set-default-sink", name });
}

FloatTestSink::~FloatTestSink()
{
    if (m_module.empty())
        return;
    if (!m_previous_default.empty())
        (void)run_program({ "pactl", "set-default-sink", m_previous_default });
    (void)run_program({ "pactl", "unload-module", m_module });
}

void FloatTestSink::play_tone(double seconds, std::filesystem::path const& scratch_folder)
{
    auto tone = scratch_folder / "tone.wav";
    write_tone(tone, 440, seconds);
    // A short buffer starts the sound at once instead of after the player's default latency.
    (void)run_program({ "paplay", "--latency-msec=50", std::string("--device=") + name, tone.string() });
}

} // namespace vimlo::test
