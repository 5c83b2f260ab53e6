// Fuzzes the reader of "Etc\\url.dat" (ParseMallLinks): at most two
// addresses, each terminated within its field and either empty or a web
// address. Seeds: fuzz/corpus/mall_links/: the sample's file, a first word
// of 255 and one of 256 bytes, a line without a word, a word that is no
// address.
#include "platform/Launch.h"
#include "ui/windows/ItemMallBrowser.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char out[CItemMallBrowser::kWindows][CItemMallBrowser::kAddressSize];
    std::memset(out, 'x', sizeof(out));
    const int lines = ParseMallLinks(data, size, out);
    if (lines < 0 || lines > CItemMallBrowser::kWindows)
        std::abort();
    for (const auto& address : out) {
        const size_t n = ::strnlen(address, sizeof(address));
        if (n == sizeof(address) || (n > 0 && !plat::IsWebAddress({address, n})))
            std::abort();
    }
    return 0;
}
