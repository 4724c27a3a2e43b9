#pragma once

// An application handle for tests that records what the commands asked of it: the events
// sent, the folders allowed, the hotkeys registered and unregistered, and the window calls.

#include "app/app_handle.h"
#include "recorder/recorder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vimlo::test {

// Registers and unregisters nothing; logs each call as "register Control+Alt+KeyR" and the
// like. Hotkeys listed in `refused` answer an error, as when another program holds them.
class RecordingShortcuts final : public GlobalShortcuts {
public:
    Result<void> register_hotkey(Hotkey const&) override;
    Result<void> unregister_hotkey(Hotkey const&) override;

    std::vector<std::string> calls;
    std::vector<Hotkey> refused;
};

// "Control+Alt+KeyR": the modifiers in the order Alt, Control, Shift, Super would read
// ambiguously, so they are listed Control, Alt, Shift, Super, then the key code.
std::string hotkey_text(Hotkey const&);

class RecordingWindow final : public WindowOps {
public:
    explicit RecordingWindow(std::string label)
        : m_label(std::move(label))
    {
    }

    std::string label() const override { return m_label; }
    std::optional<double> scale_factor() override { return 1.0; }
    std::optional<PhysicalPosition> outer_position() override { return PhysicalPosition {}; }
    std::optional<PhysicalSize> outer_size() override { return PhysicalSize {}; }
    std::optional<PhysicalSize> inner_size() override { return PhysicalSize {}; }
    void set_size_logical(double, double) override { calls.push_back("set_size_logical"); }
    void set_size_physical(std::uint32_t, std::uint32_t) override { calls.push_back("set_size_physical"); }
    void set_position(PhysicalPosition) override { calls.push_back("set_position"); }
    void center() override { calls.push_back("center"); }
    void set_always_on_top(bool) override { calls.push_back("set_always_on_top"); }
    void set_resizable(bool) override { calls.push_back("set_resizable"); }
    void set_shadow(bool) override { calls.push_back("set_shadow"); }
    void set_ignore_cursor_events(bool) override { calls.push_back("set_ignore_cursor_events"); }
    void set_visible_area(std::optional<std::vector<PhysicalRect>> const&) override { calls.push_back("set_visible_area"); }
    void set_focus() override { calls.push_back("set_focus"); }
    void show() override { calls.push_back("show"); }
    void hide() override { calls.push_back("hide"); }
    void minimize() override { calls.push_back("minimize"); }
    void close() override { calls.push_back("close"); }

    std::vector<std::string> calls;

private:
    std::string m_label;
};

struct EmittedEvent {
    std::string name;
    nlohmann::json payload;
};

class RecordingApp final : public AppHandle {
public:
    RecordingApp(); // the test process gets a home of its own: its sessions' registry stays out of the real one
    WindowOps* window(std::string_view label) override;
    void emit(std::string_view event, nlohmann::json const& payload) override;
    Result<void> allow_directory(std::filesystem::path const& folder, bool recursive) override;
    GlobalShortcuts& shortcuts() override { return m_shortcuts; }
    Recorder& recorder() override { return m_recorder; }

    RecordingWindow main_window { "main" };
    RecordingWindow region_frame { "regionframe" };
    std::vector<EmittedEvent> events;
    std::vector<std::filesystem::path> allowed;
    RecordingShortcuts& recording_shortcuts() { return m_shortcuts; }

private:
    RecordingShortcuts m_shortcuts;
    Recorder m_recorder;
};

} // namespace vimlo::test
