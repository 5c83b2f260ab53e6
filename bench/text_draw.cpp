// The text layer's cost per call: measuring a chat-length line, drawing it
// into a 32-bit bitmap, and finding the rendered block of a device font's
// text that is drawn every frame (what a frame costs besides its one sprite
// draw), on the null device.
#include "platform/GfxDevice.h"
#include "platform/TextEncoding.h"
#include "platform/TextFont.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

const std::string& Line() {
    static const std::string line =
        plat::Cp949FromUtf8("전사님 : 오늘 저녁에 던전 가실 분 구합니다 (lv 30+)");
    return line;
}

void BM_MeasureLine(benchmark::State& state) {
    auto font = plat::TextFont::Open({plat::Cp949FromUtf8("돋움체"), 12, plat::kFontNormal});
    for (auto _ : state)
        benchmark::DoNotOptimize(font->MeasureLine(Line()));
}
BENCHMARK(BM_MeasureLine);

void BM_DrawLine32(benchmark::State& state) {
    auto font = plat::TextFont::Open({plat::Cp949FromUtf8("돋움체"), 12, plat::kFontNormal});
    std::vector<uint32_t> px(512 * 16, 0u);
    plat::TextBitmap bm{px.data(), 512, 16, 512 * 4, plat::TextPixels::Argb8888};
    for (auto _ : state)
        benchmark::DoNotOptimize(font->Draw(bm, {0, 0, 512, 16}, Line(), plat::kTextLeft, 0xFFFFFFFFu));
}
BENCHMARK(BM_DrawLine32);

void BM_DeviceFontCachedText(benchmark::State& state) {
    auto device = plat::CreateGfxDevice(plat::GfxBackend::Null, {1024, 768});
    auto font = device->CreateFont({plat::Cp949FromUtf8("돋움체"), 12, plat::kFontNormal});
    device->BeginScene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(font->RenderBlock(*device, Line(), plat::kTextLeft));
    }
    device->EndScene();
}
BENCHMARK(BM_DeviceFontCachedText);

} // namespace
