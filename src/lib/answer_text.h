#pragma once

// The text of one command's answer exactly as the page receives it (and as vimlo-invoke
// prints it): {"ok":VALUE} or {"err":VALUE}, written by the project's JSON writer, so a
// record keeps the order of its members and numbers keep their spelling. A byte that is not
// UTF-8 (a file name can hold one) becomes U+FFFD, as the web view takes only UTF-8.

#include <nlohmann/json.hpp>

#include <string>

namespace vimlo {

[[nodiscard]] std::string answer_text(bool success, nlohmann::ordered_json value);

} // namespace vimlo
