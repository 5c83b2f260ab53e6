// The chat filter on one typed line against a full word list (1024 words),
// with no listed word in the line and with three occurrences, and the name
// check of the same line.
#include "net/ClientSession.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

namespace {

void FillList() {
    g_Session.m_FilterWords.clear();
    for (int i = 0; i < CClientSession::kMaxFilterWords; ++i) {
        std::array<char, CClientSession::kFilterWordLength + 1> word = {};
        const std::string w = "word" + std::to_string(i * 7919 % 100000);
        std::memcpy(word.data(), w.data(), w.size());
        g_Session.m_FilterWords.push_back(word);
    }
    g_Session.m_nFilterWordCount = CClientSession::kMaxFilterWords;
    static const char* kReplacements[5] = {"@", "^^", "(^o^)", "(^o^)v", "~(^o^)~"};
    for (int i = 0; i < 5; ++i)
        std::strcpy(g_Session.m_szReplaceText[i], kReplacements[i]);
}

void BM_ChatLine(benchmark::State& state, const char* line) {
    FillList();
    char out[64];
    for (auto _ : state) {
        g_Session.FilterWords(line, 0, out, sizeof(out));
        benchmark::DoNotOptimize(out);
    }
}

void BM_Name(benchmark::State& state) {
    FillList();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_Session.FilterWords("someonesname", 1, nullptr, 0));
}

} // namespace

BENCHMARK_CAPTURE(BM_ChatLine, clean, "hello there, how are you all doing tonight? see you at the gate");
BENCHMARK_CAPTURE(BM_ChatLine, three_words, "word7919 hello word15838 there word23757 tonight at the gate");
BENCHMARK(BM_Name);
