// Fuzzes the text field and the boxes' line cutting with typed text and
// texts from the server (code page 949 bytes, or UTF-8 from the input
// method): each input byte picks an operation, the following bytes are its
// text. The caret must stay between two characters, typing must keep to the
// limit, GetText must never give half a character and cut lines must keep
// to their width.
// Seed: fuzz/corpus/text_field/typing.bin (Latin and Korean text, a
// composition, a backspace, a caret move, a limit, typed UTF-8 and a read).
#include "app/MultiLineEditBox.h"
#include "platform/Ime.h"
#include "platform/ImeEditField.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool bOk) {
    if (!bOk)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::ImeEditField field((size > 0 && data[0] == '0'));
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t i = 1;
    auto chunk = [&] {
        const size_t n = i < size ? data[i] % 8 : 0;
        const std::string_view s = input.substr(std::min(i + 1, size), n);
        i += 1 + n;
        return s;
    };
    while (i < size) {
        const uint8_t op = data[i++];
        const size_t before = field.Text().size();
        bool bTyping = false;
        switch (op % 8) {
        case 0:
            field.OnCommit(chunk());
            bTyping = true;
            break;
        case 1:
            field.OnComposition(chunk());
            break;
        case 2:
            field.OnChar(i < size ? data[i++] : 8);
            bTyping = true;
            break;
        case 3:
            field.OnKeyDown(static_cast<plat::EditKey>((op >> 3) % 5));
            break;
        case 4:
            field.SetText(chunk());
            break;
        case 5:
            field.SetLimit(static_cast<int8_t>(op) / 4);
            break;
        case 6: {
            char buf[16];
            const int n = field.GetText(buf, (op >> 3) % 17);
            Check(n >= 0 && n < 16);
            Check(plat::Cp949CutLength(field.Text(), static_cast<size_t>(n)) == static_cast<size_t>(n));
            break;
        }
        default:
            field.OnCommit(plat::Cp949TypedText(chunk()));
            bTyping = true;
            break;
        }
        const std::string& text = field.Text();
        Check(field.Caret() <= text.size());
        Check(plat::Cp949CutLength(text, field.Caret()) == field.Caret());
        // Typing only ever stays within the limit, or shrinks the text.
        if (bTyping && text.size() > before)
            Check(text.size() <= static_cast<size_t>(field.Limit()));
    }

    // The boxes' line cutting over the final text.
    std::string line;
    const std::string& text = field.Text();
    for (size_t pos = 0, lines = 0; pos < text.size() && lines < 64; ++lines) {
        const size_t next = CMultiLineEditBox::CopyLine(text, pos, 35, line);
        Check(next > pos && next <= text.size() && line.size() <= 35);
        pos = next;
    }
    return 0;
}
