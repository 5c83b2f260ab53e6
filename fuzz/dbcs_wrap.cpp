// Fuzzes the cutting of code page 949 text into lines (item and skill texts
// come from data files and the server): the first byte is the width, the
// rest the text. The lines must be consecutive pieces of the text (one blank
// dropped between them), each at most the width and starting and ending on
// character boundaries; the count must match the copy's.
// Seed: fuzz/corpus/dbcs_wrap/mixed.txt (width 10, Korean, letters, blanks).
#include "net/DbcsText.h"
#include "ui/DbcsWrap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int width = data[0] == 0 ? 1 : data[0]; // the cut clamps 0 to 1 too
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text.resize(strnlen(text.c_str(), text.size()));

    char lines[kWrapLineCount][kWrapLineSize];
    std::memset(lines, 0x5A, sizeof(lines));
    const int count = WrapDbcsLines(width, text.c_str(), lines);
    if (count < 0 || count > kWrapLineCount || count != WrapDbcsTextCopy(width, text.c_str()))
        std::abort();

    // The text as the cut sees it, and its character boundaries.
    const int n = DbcsCutLength(text.data(), static_cast<int>(text.size()), kWrapTextLimit);
    std::vector<bool> boundary(static_cast<size_t>(n) + 1, false);
    for (int pos = 0; pos <= n;) {
        boundary[static_cast<size_t>(pos)] = true;
        if (pos == n)
            break;
        pos += DbcsCharLength(text.data() + pos, n - pos);
    }
    int pos = 0;
    for (int i = 0; i < kWrapLineCount; ++i) {
        const int len = static_cast<int>(strnlen(lines[i], kWrapLineSize));
        if (len >= kWrapLineSize || len > width || pos + len > n)
            std::abort();
        if (std::memcmp(lines[i], text.data() + pos, static_cast<size_t>(len)) != 0)
            std::abort();
        if (i >= count && len != 0)
            std::abort();
        pos += len;
        if (!boundary[static_cast<size_t>(pos)] && pos < n - 1)
            std::abort(); // only a lone lead byte at the very end may be split off
        if (len != 0 && pos < n && text[static_cast<size_t>(pos)] == ' ')
            ++pos;
    }
    return 0;
}
