// The minimap's per-frame work on the processor: the masked window image
// from a 512 x 512 map picture, the dot layer with 256 NPCs and 256 players
// round the own cell, and the area layer of 128 marks. Target for the
// window image and the dot layer together: at most 0.1 ms per frame; with
// both uploaded and drawn on the GL backend (until glFinish) 0.5 ms.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "platform/GfxDevice.h"
#include "platform/GfxSprite.h"
#include "platform/GfxTexture.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "world/Map.h"
#include "world/MiniMap.h"

#include <SDL_opengl.h>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kMapWidth = 512;
constexpr int kSize = CMiniMap::kWindowSize;

// Sets the position straight into the matrix's translation row, at 8 units to a step. For i = 65
// that is x = (200 + 5) * 8 = 1640 and z = (200 + 8) * 8 = 1664. The steps start at 200 so that
// the characters fall near cell 230, 230, which WindowWork takes as the own cell.
void PlaceAround(CCharacter& c, int i) {
    c.m_matWorld = plat::Matrix4::Identity();
    c.m_matWorld.m[3][0] = static_cast<float>((200 + i % 60) * 8);
    c.m_matWorld.m[3][2] = static_cast<float>((200 + i / 8 % 60) * 8);
    c.m_bActive = 1;
    c.m_bInView = 1;
}

void BuildWorld() {
    g_Pc.m_nMapWidth = kMapWidth;
    for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
        g_Map.m_NpcInfo[i].race = -1;
        g_Map.m_NpcInfo[i].idx = i % 20;
        // NPC numbers count from 5000 and player numbers from 10000, which keeps the two sets
        // apart.
        g_Map.m_NpcInfo[i].uniq = 5000 + i;
        CCharacter& c = g_Map.m_NpcTable[i];
        c.m_bPC = 0;
        c.m_nTableIndex = i;
        PlaceAround(c, i);
    }
    for (int i = 0; i < CPcManager::kMaxPcs; ++i) {
        g_Pc.m_PcTable[i].nUnique = 10000 + i;
        CCharacter& c = g_Pc.m_PcCharacter[i];
        c.m_bPC = 1;
        c.m_nTableIndex = i;
        PlaceAround(c, i + 7);
    }
}

// Holds the inputs and outputs of one window build. The vectors get their size once in the
// constructor, so Build allocates nothing itself and can be repeated inside a timed loop.
struct WindowWork {
    std::vector<uint32_t> picture, mask, image, dots;
    int column = 0, row = 0;
    WindowWork() : picture(kMapWidth * kMapWidth, 0xff336633u), mask(kSize * kSize, 0xff000000u) {
        // A disc of radius 60 round the centre 63.5, white inside and opaque black outside. At x =
        // 63 the pixel y = 4 gives 0.25 + 3540.25 = 3540.5, below 3600 and so inside; y = 3 gives
        // 3660.5 and is outside.
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if ((x - 63.5f) * (x - 63.5f) + (y - 63.5f) * (y - 63.5f) < 3600.0f)
                    mask[static_cast<size_t>(y * kSize + x)] = 0xffffffffu;
        image.resize(kSize * kSize);
        dots.resize(kSize * kSize);
        // The cell number is row times width plus column, here 230 * 512 + 230 = 117990; the call
        // splits it into column and row.
        CMiniMap::OwnPictureCell(230 * kMapWidth + 230, kMapWidth, column, row);
    }
    // Both layers take the same origin, 64 to the left of and above the own cell, so the dots line
    // up with the picture beneath them.
    void Build() {
        CMiniMap::BuildWindowImage(picture.data(), kMapWidth, kMapWidth, mask.data(), kSize, kSize,
                                   column - 64, row - 64, image.data());
        CMiniMap::BuildDotLayer(column - 64, row - 64, kMapWidth, dots.data());
    }
};

// SDL_VIDEODRIVER is set without overwriting, so a driver chosen in the environment wins over the
// offscreen one. The window has to exist before the GL device is made.
void BM_MiniMapWindowGlFinished(benchmark::State& state) {
    BuildWorld();
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::WindowParams params;
    params.title = "minimap_frame bench";
    params.width = 800;
    params.height = 600;
    if (!plat::CreateMainWindow(params)) {
        state.SkipWithError("no window");
        return;
    }
    std::unique_ptr<plat::GfxDevice> device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {800, 600});
    if (!device) {
        state.SkipWithError("no GL device");
        return;
    }
    auto image = device->CreateTexture(kSize, kSize, plat::GfxFormat::A8R8G8B8);
    auto dots = device->CreateTexture(kSize, kSize, plat::GfxFormat::A8R8G8B8);
    auto sprite = device->CreateSprite();
    WindowWork work;
    const plat::GfxVec2 centre{63.5f, 63.5f}, at{0.0f, 0.0f};
    const auto frame = [&] {
        work.Build();
        image->Update(work.image.data(), kSize);
        dots->Update(work.dots.data(), kSize);
        device->BeginScene();
        sprite->Begin();
        // The picture goes first and the dots over it. Centre, turn and position must be equal in
        // both calls or the dots would slide off the picture.
        sprite->Draw(image.get(), nullptr, nullptr, &centre, -0.5f, &at, 0xffffffffu);
        sprite->Draw(dots.get(), nullptr, nullptr, &centre, -0.5f, &at, 0xffffffffu);
        sprite->End();
        device->EndScene();
        // Waits until GL has carried out all commands; without it the time would cover little more
        // than queueing them.
        glFinish();
    };
    // The first frame makes the textures' stores on the card and sets the
    // pipeline up: a warm-up, not timed.
    frame();
    for (auto _ : state)
        frame();
}
// Time spent waiting in glFinish need not count as processor time of this thread, so wall time is
// measured.
BENCHMARK(BM_MiniMapWindowGlFinished)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MiniMapWindow(benchmark::State& state) {
    BuildWorld();
    WindowWork work;
    for (auto _ : state) {
        work.Build();
        benchmark::DoNotOptimize(work.image.data());
        benchmark::DoNotOptimize(work.dots.data());
    }
}
BENCHMARK(BM_MiniMapWindow)->Unit(benchmark::kMicrosecond);

void BM_MiniMapAreaLayer(benchmark::State& state) {
    CMiniMap minimap;
    // Spreads the marks over the map as cell numbers plus one, so mark 0 is 1 and none is zero.
    // For i = 20 the row is 740 % 512 = 228 and the column 60, giving 228 * 512 + 60 + 1 = 116797.
    for (int i = 0; i < CMiniMap::kMarkCount; ++i)
        minimap.m_NpcMarks[i] = (i * 37 % kMapWidth) * kMapWidth + i * 3 % kMapWidth + 1;
    std::vector<uint32_t> area(CMiniMap::kAreaLayerSize * CMiniMap::kAreaLayerSize);
    for (auto _ : state) {
        minimap.BuildAreaLayer(kMapWidth, area.data());
        benchmark::DoNotOptimize(area.data());
    }
}
BENCHMARK(BM_MiniMapAreaLayer)->Unit(benchmark::kMicrosecond);

} // namespace
