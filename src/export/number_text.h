#pragma once

// How numbers are written into ffmpeg arguments and filter texts. Every value is single
// precision, as the export options carry it; a filter reads back exactly the text written.

#include <string>

namespace vimlo {

// Exactly three decimals (1.5 gives "1.500"): trim values and enable windows.
[[nodiscard]] std::string fixed3(float);

// Exactly four decimals (2 gives "2.0000"): the speed factor.
[[nodiscard]] std::string fixed4(float);

// The shortest text that reads back as the same single-precision value (0.5, 0.6666667, 2).
[[nodiscard]] std::string shortest(float);

// Rounded to a whole number; a small negative value keeps its sign ("-0").
[[nodiscard]] std::string whole(float);

} // namespace vimlo
