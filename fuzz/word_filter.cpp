// The chat filter over arbitrary text, words, modes and output sizes:
// byte 0 the mode (bits 0-1) and where the words come from (bit 2 set: the
// word list "Etc\\ftr.dat" in the game's data, read by LoadWordList; clear:
// filled in directly), byte 1 the output size, then the text and the words,
// separated by line feeds (the list file is everything after the text).
// Seeds: fuzz/corpus/word_filter/ holds texts with words of both sources.
#include "FuzzSupport.h"

#include "net/ClientSession.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int mode = data[0] % 4;
    const bool bFromFile = (data[0] & 4) != 0;
    const int outSize = data[1];
    std::vector<std::string> parts(1);
    size_t listStart = size;
    for (size_t i = 2; i < size && parts.size() < 64; ++i) {
        if (data[i] == '\n') {
            if (parts.size() == 1)
                listStart = i + 1;
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(data[i]));
        }
    }

    if (bFromFile) {
        const std::string_view list(reinterpret_cast<const char*>(data) + listStart, size - listStart);
        if (!fuzz::OpenGameData({{"Etc\\ftr.dat", list}}))
            return 0;
        g_Session.LoadWordList();
        g_FileManager.CloseAll();
        if (g_Session.m_nFilterWordCount != static_cast<int>(g_Session.m_FilterWords.size()) ||
            g_Session.m_nFilterWordCount > CClientSession::kMaxFilterWords)
            __builtin_trap();
        for (const auto& word : g_Session.m_FilterWords)
            if (word.back() != '\0' || word[0] == '\0')
                __builtin_trap();
    } else {
        g_Session.m_FilterWords.clear();
        for (size_t i = 1; i < parts.size(); ++i) {
            std::array<char, CClientSession::kFilterWordLength + 1> word = {};
            std::memcpy(word.data(), parts[i].data(),
                        std::min<size_t>(parts[i].size(), CClientSession::kFilterWordLength));
            g_Session.m_FilterWords.push_back(word);
        }
        g_Session.m_nFilterWordCount = static_cast<int>(g_Session.m_FilterWords.size());
        static const char* kReplacements[5] = {"@", "^^", "(^o^)", "(^o^)v", "~(^o^)~"};
        for (int i = 0; i < 5; ++i)
            std::strcpy(g_Session.m_szReplaceText[i], kReplacements[i]);
    }

    // The output buffer exactly as large as claimed, so that an overrun is seen.
    std::vector<char> out(static_cast<size_t>(outSize));
    g_Session.FilterWords(parts[0].c_str(), mode, outSize > 0 ? out.data() : nullptr, outSize);
    if (mode == 0 && outSize > 0 && std::memchr(out.data(), 0, out.size()) == nullptr)
        __builtin_trap(); // the output is always terminated
    return 0;
}
