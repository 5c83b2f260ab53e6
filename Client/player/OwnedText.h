#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

// A text on the heap that the slot owns; null means no text.
class OwnedText {
public:
    OwnedText() = default;
    ~OwnedText() { Free(); }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;

    // Copies nLength bytes of the text and a terminating zero (the old text is freed).
    void Set(const char* pszText, size_t nLength) {
        auto buffer = std::make_unique<char[]>(nLength + 1);
        if (nLength > 0)
            std::memcpy(buffer.get(), pszText, nLength);
        buffer[nLength] = '\0';
        m_pText = std::move(buffer);
    }
    void Set(const char* pszText) { Set(pszText, std::strlen(pszText)); }
    // Frees the text; a second call frees nothing.
    void Free() { m_pText.reset(); }
    // The text, null when none.
    const char* Get() const { return m_pText.get(); }

private:
    std::unique_ptr<char[]> m_pText;
};
