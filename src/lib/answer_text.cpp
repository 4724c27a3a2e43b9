#include "lib/answer_text.h"

#include "lib/json_text.h"
#include "lib/utf8.h"

namespace vimlo {

std::string answer_text(bool success, nlohmann::ordered_json value)
{
    nlohmann::ordered_json envelope = nlohmann::ordered_json::object();
    envelope[success ? "ok" : "err"] = std::move(value);
    std::string text = write_json(envelope);
    // The writer leaves string bytes as they are and writes only ASCII around them, so the
    // repair can only touch the inside of strings.
    if (!is_valid_utf8(text))
        text = utf8_lossy(text);
    return text;
}

} // namespace vimlo
