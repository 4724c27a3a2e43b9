// vimlo-invoke: runs the real command dispatcher without a page. One JSON object a line on
// standard input, {"cmd": NAME, "args": VALUE, "window": "main"|"regionframe"} ("args" may be
// the string "<bytes>" for a raw byte payload; it defaults to {} and "window" to "main").
// One line a call on standard output: {"ok": VALUE} or {"err": VALUE}, each event the call
// emitted before it as {"event": NAME, "payload": VALUE}, and with --trace-windows one line
// per window whose state changed after each answer. --scale F sets the windows' scale factor.

#include "headless_windows.h"

#include "app/app_hooks.h"
#include "app/dispatcher.h"
#include "lib/answer_text.h"
#include "lib/json_text.h"
#include "lib/logging.h"
#include "recorder/recorder.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace vimlo::tools {

namespace {

void print_line(nlohmann::ordered_json const& value)
{
    std::string const text = write_json(value) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Accepts every registration: the key grabs belong to the desktop shell.
class UnboundShortcuts final : public GlobalShortcuts {
public:
    Result<void> register_hotkey(Hotkey const&) override { return {}; }
    Result<void> unregister_hotkey(Hotkey const&) override { return {}; }
};

class HeadlessApp final : public AppHandle {
public:
    HeadlessApp(double scale, ScreenSize screen)
        : m_main(make_main_window(scale, screen))
        , m_region_frame(make_region_frame_window(scale, screen))
    {
    }

    WindowOps* window(std::string_view label) override
    {
        HeadlessWindow* found = label == "main" ? m_main.get() : label == "regionframe" ? m_region_frame.get() : nullptr;
        if (!found || found->closed())
            return nullptr;
        return found;
    }

    void emit(std::string_view event, nlohmann::json const& payload) override
    {
        nlohmann::ordered_json line = nlohmann::ordered_json::object();
        line["event"] = std::string(event);
        line["payload"] = payload;
        print_line(line);
    }

    Result<void> allow_directory(std::filesystem::path const& folder, bool) override
    {
        m_allowed.insert(folder);
        return {};
    }

    GlobalShortcuts& shortcuts() override { return m_shortcuts; }
    Recorder& recorder() override { return m_recorder; }

    void print_window_changes()
    {
        for (auto* window : { m_main.get(), m_region_frame.get() }) {
            if (auto line = window->take_change())
                print_line(*line);
        }
    }

private:
    std::unique_ptr<HeadlessWindow> m_main;
    std::unique_ptr<HeadlessWindow> m_region_frame;
    UnboundShortcuts m_shortcuts;
    Recorder m_recorder;
    std::set<std::filesystem::path> m_allowed;
};

void print_error(std::string const& text)
{
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["err"] = "vimlo-invoke: " + text;
    print_line(line);
}

void run_line(HeadlessApp& app, std::string const& text)
{
    auto request = nlohmann::json::parse(text, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
        print_error("each line must be a JSON object with a string \"cmd\"");
        return;
    }
    Invocation call;
    call.name = request["cmd"].get<std::string>();
    // Moved, never copied: a copy recurses once per level, and the dispatcher is what
    // refuses a value nested too deep.
    nlohmann::json args = nlohmann::json::object();
    if (auto const it = request.find("args"); it != request.end())
        args = std::move(*it);
    if (args.is_string() && args.get<std::string>() == "<bytes>")
        call.payload = std::vector<std::uint8_t> {};
    else
        call.payload = std::move(args);
    std::string const label = request.value("window", std::string("main"));
    call.window = app.window(label);
    call.app = &app;
    if (!call.window) {
        print_error("no open window \"" + label + "\"");
        return;
    }

    bool answered = false;
    auto const respond = [&](bool success, nlohmann::ordered_json value) {
        answered = true;
        // The same bytes as the page receives from the desktop shell.
        std::string const line = answer_text(success, std::move(value)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    };
    if (!invoke_handler(call, respond))
        respond(false, command_not_found_text(call.name));
    else if (!answered)
        print_error("the command did not answer");
}

} // namespace

} // namespace vimlo::tools

int main(int argc, char** argv)
{
    bool trace_windows = false;
    double scale = 1.0;
    for (int i = 1; i < argc; ++i) {
        std::string const option = argv[i];
        if (option == "--trace-windows") {
            trace_windows = true;
        } else if (option == "--scale" && i + 1 < argc) {
            char* end = nullptr;
            scale = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(scale > 0)) {
                std::fprintf(stderr, "vimlo-invoke: --scale wants a positive number\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: vimlo-invoke [--trace-windows] [--scale F] < calls.jsonl\n");
            return 2;
        }
    }

    // As the program does: what the back end logs goes to standard error, never among the answers.
    vimlo::configure_logging_from_environment();
    vimlo::tools::HeadlessApp app(scale, vimlo::tools::screen_size());
    // As the program does before its page loads.
    (void)vimlo::setup_app(app);
    std::string text;
    while (std::getline(std::cin, text)) {
        if (text.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        vimlo::tools::run_line(app, text);
        if (trace_windows)
            app.print_window_changes();
    }
    return 0;
}
