// Cost of the tooltip wrap (run several times per frame) and of a text
// texture drawn and uploaded when a name changes, on the null device.
#include "platform/GfxDevice.h"
#include "platform/TextEncoding.h"
#include "ui/DbcsWrap.h"
#include "ui/TextTexture.h"

#include <benchmark/benchmark.h>

namespace {

// The static is converted to code page 949 on the first call only; later calls return the same
// string, so the conversion is not repeated for each iteration.
const std::string& SkillText() {
    static const std::string text = plat::Cp949FromUtf8(
        "적에게 강력한 일격을 가하여 큰 피해를 줍니다. 일정 확률로 적을 기절시키며, 기절한 적은 3초 동안 "
        "움직일 수 없습니다. 소모 마나 45");
    return text;
}

void BM_WrapDbcsLines(benchmark::State& state) {
    char lines[kWrapLineCount][kWrapLineSize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(WrapDbcsLines(26, SkillText().c_str(), lines));
        // DoNotOptimize covers only the returned value; this makes the compiler treat the writes
        // into lines as observed, so it cannot drop them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WrapDbcsLines);

void BM_WrapDbcsTextCopy(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(WrapDbcsTextCopy(26, SkillText().c_str()));
}
BENCHMARK(BM_WrapDbcsTextCopy);

void BM_OutlinedNameTexture(benchmark::State& state) {
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {1024, 768});
    auto font = plat::TextFont::Open({plat::Cp949FromUtf8("굴림"), 12, plat::kFontNormal});
    // The texture is handed raw pointers to the device and the font, so both are declared before
    // it and destroyed after it.
    CTextTexture tex(device.get());
    tex.SetFont(font.get());
    const std::string name = plat::Cp949FromUtf8("용감한전사 Lv.45");
    for (auto _ : state)
        benchmark::DoNotOptimize(tex.DrawOutlinedText(TextRgb(255, 255, 0), 0, name.c_str()));
}
BENCHMARK(BM_OutlinedNameTexture);

void BM_Upload128x32(benchmark::State& state) {
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {1024, 768});
    CTextTexture tex(device.get());
    // Sized once before the loop, so that the timed part is the upload alone; no text is drawn, so
    // no font is set.
    tex.EnsureSize(128, 32);
    for (auto _ : state)
        benchmark::DoNotOptimize(tex.Upload());
}
BENCHMARK(BM_Upload128x32);

} // namespace
