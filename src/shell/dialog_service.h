#pragma once

#include "shell/services.h"

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace vimlo::shell {

// The page's file and folder pickers.
class DialogService final : public ShellService {
public:
    char const* name() const override { return "dialog"; }
    Result<void> initialize(ShellApp&) override { return {}; }

    // Main thread. Opens a modal folder chooser over the parent and answers once, on the main
    // thread, with the chosen folder or nothing when cancelled.
    void pick_folder(GtkWindow* parent, std::optional<std::string> const& title, std::optional<std::string> const& default_path,
        std::function<void(std::optional<std::string>)> done);
};

} // namespace vimlo::shell
