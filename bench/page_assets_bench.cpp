// Lists the page files embedded in the executable: one JSON line per file with its stored
// (brotli) size and its served (decompressed) size, then the totals.
//   vimlo_bench_page

#include "app_definition/embedded_assets.h"

#include <cstdio>
#include <string>

int main()
{
    std::size_t stored = 0;
    std::size_t served = 0;
    for (auto const& asset : vimlo::embedded_assets()) {
        auto const found = vimlo::find_embedded_asset(asset.key);
        std::size_t const size = found ? found->body.size() : 0;
        std::printf("{\"key\":\"%.*s\",\"brotli\":%zu,\"raw\":%zu}\n", int(asset.key.size()), asset.key.data(),
            asset.brotli.size(), size);
        stored += asset.brotli.size();
        served += size;
    }
    std::printf("{\"total\":true,\"brotli\":%zu,\"raw\":%zu}\n", stored, served);
    return 0;
}
