// The embedded page. Until the page's build is part of the program, a minimal document
// stands in for it, so that the window shows what it is.
#include "shell/page_files.h"

namespace vimlo::shell {

std::optional<PageFile> find_page_file(std::string_view key)
{
    if (key != "/index.html")
        return std::nullopt;
    return PageFile {
        R"(<!doctype html><html lang="ko"><head><meta charset="UTF-8"><meta name="viewport" content="width=device-width, initial-scale=1.0"><title>Vimlo</title></head>)"
        R"(<body style="margin:0;font-family:sans-serif;background:#0b0d14;color:#e8eaf2"><div id="root" data-vimlo-drag-region style="height:100vh;display:flex;align-items:center;justify-content:center;font-size:28px">Vimlo</div></body></html>)",
        "text/html",
    };
}

} // namespace vimlo::shell
