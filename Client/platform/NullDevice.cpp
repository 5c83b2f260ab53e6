/*
 * Carries out the device interface without drawing: calls are checked against the scene state,
 * counted and, when the log is kept, written down as text. Setters log and hand on to GfxDevice;
 * those for render states, stage states and textures first compare with the value still held there
 * to count a change. Vertex draws need an open scene and must pass the base class checks before
 * they count. Consecutive sprites of one texture and clip share one count, so whatever breaks such
 * a run ends it. Present closes the frame's counts and trims the logs.
 */
#include "platform/NullDevice.h"

#include "platform/TextEncoding.h"

#include <atomic>
#include <cstdio>

namespace plat {
namespace {

// A null rectangle is written as "all", so a Present without rectangles logs "Present all all".
std::string RectText(const GfxRect* r) {
    if (r == nullptr)
        return "all";
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%d,%d,%d,%d", r->left, r->top, r->right, r->bottom);
    return buf;
}

} // namespace

namespace {
std::atomic<bool> g_bKeepCallLogs{true};
} // namespace

void NullDevice::KeepCallLogs(bool bKeep) {
    g_bKeepCallLogs = bKeep;
}

// The log switch is copied here once, so a later KeepCallLogs leaves this device as it is.
NullDevice::NullDevice(const GfxCreateParams& params) : m_bKeepLog(g_bKeepCallLogs) {
    m_width = params.backBufferWidth;
    m_height = params.backBufferHeight;
    m_desc.videoDriver = "none";
    m_desc.renderer = "null";
    m_desc.vendor = "verholt";
    m_desc.version = "0";
    m_desc.adapterDescription = "null device";
}

// Works inside and outside a scene. The depth and stencil values are ignored and do not reach the
// log.
HResult NullDevice::Clear(uint32_t flags, uint32_t argb, float, uint32_t) {
    EndSpriteRun();
    if (!m_bKeepLog)
        return kOk;
    char buf[48];
    std::snprintf(buf, sizeof(buf), "Clear %u %08x", flags, argb);
    m_calls.emplace_back(buf);
    return kOk;
}

HResult NullDevice::BeginScene() {
    EndSpriteRun();
    // Target scenes set the same flag, so this also refuses to open a scene while one of them
    // runs.
    if (m_bInScene)
        return kFail;
    m_bInScene = true;
    if (m_bKeepLog)
        m_calls.emplace_back("BeginScene");
    return kOk;
}

HResult NullDevice::EndScene() {
    EndSpriteRun();
    // A set target means that BeginTargetScene opened the scene. It stays open here and has to be
    // closed by EndTargetScene.
    if (!m_bInScene || m_pTarget != nullptr)
        return kFail;
    m_bInScene = false;
    if (m_bKeepLog)
        m_calls.emplace_back("EndScene");
    return kOk;
}

HResult NullDevice::Present(const GfxRect* source, const GfxRect* destination) {
    // Without this, a first sprite of the next frame with the same texture and clip would join the
    // old run and be missing from that frame's count.
    EndSpriteRun();
    EndFrameCounts();
    if (!m_bKeepLog)
        return kOk;
    m_calls.push_back("Present " + RectText(source) + " " + RectText(destination));
    // A client that runs on this device for hours keeps only the newest part.
    const auto trim = [](auto& log) {
        // Cutting back to half the limit keeps the costly erase from the front rare. With 262145
        // entries, 131073 are erased and the newest 131072 stay. Each log is cut by its own size,
        // so an index in one says nothing about another.
        if (log.size() > kMaxLogEntries)
            log.erase(log.begin(),
                      log.begin() + static_cast<std::ptrdiff_t>(log.size() - kMaxLogEntries / 2));
    };
    trim(m_calls);
    trim(m_sprites);
    trim(m_texts);
    return kOk;
}

HResult NullDevice::ReadBackBuffer(std::vector<uint32_t>& pixels) {
    EndSpriteRun();
    // Opaque black in each pixel. Both sides are widened before the multiplication so that the
    // product is not formed in int.
    pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0xFF000000u);
    return kOk;
}

std::unique_ptr<GfxTexture> NullDevice::MakeTexture(int width, int height, GfxFormat format, int levels) {
    return std::make_unique<GfxTexture>(width, height, format, levels);
}

HResult NullDevice::DrawSprite(const GfxSpriteDraw& draw) {
    if (!m_bInScene)
        return kFail;
    const GfxRect& c = draw.clip;
    // A new run starts when the texture, the clip switch or, for clipped sprites only, the clip
    // rectangle differs. Unclipped sprites with differing leftover rectangles thus stay in one
    // run. Textures A, A, B, A count as three draws. After EndSpriteRun the held texture is null,
    // so the next sprite counts again.
    if (m_pSpriteRun != draw.texture || m_bRunClip != draw.bClip ||
        (draw.bClip && (c.left != m_runClip.left || c.top != m_runClip.top || c.right != m_runClip.right ||
                        c.bottom != m_runClip.bottom))) {
        CountDraw();
        m_pSpriteRun = draw.texture;
        m_bRunClip = draw.bClip;
        m_runClip = draw.clip;
    }
    if (!m_bKeepLog)
        return kOk;
    char buf[96];
    std::snprintf(buf, sizeof(buf), "DrawSprite %dx%d %s %08x", draw.texture->Width(), draw.texture->Height(),
                  RectText(&draw.source).c_str(), draw.colour);
    m_calls.emplace_back(buf);
    // The copy holds the plain texture pointer, so a reader of SpriteDraws must not follow it once
    // that texture is destroyed.
    m_sprites.push_back(draw);
    return kOk;
}

int NullDevice::DrawFontText(GfxFont& font, std::string_view text, const GfxRect& rect, uint32_t flags,
                             uint32_t argb) {
    if (!m_bInScene)
        return 0;
    CountDraw(); // a sprite of the text's own texture on the gl backend
    // The next sprite counts anew even if it has the texture and clip of the one before the text.
    EndSpriteRun();
    if (m_bKeepLog) {
        char buf[96];
        std::snprintf(buf, sizeof(buf), "DrawText %s %u %08x ", RectText(&rect).c_str(), flags, argb);
        // The text is appended outside the fixed buffer, so its length is not bounded by it. The
        // log line is UTF-8, while m_texts keeps the bytes as they were passed.
        m_calls.push_back(buf + Utf8FromCp949(text));
        m_texts.push_back({std::string(text), rect, flags, argb});
    }
    return font.TextHeight(text, flags);
}

HResult NullDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (m_bKeepLog) {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "SetRenderState %u %u", state, value);
        m_calls.emplace_back(buf);
    }
    // Compared before the base call, while the old value is still held. Setting the value already
    // held is logged but not counted, and the range test guards the array read.
    if (state < rs::kCount && m_renderStates[state] != value)
        CountStateChanges(1);
    return GfxDevice::SetRenderState(state, value);
}

HResult NullDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (m_bKeepLog) {
        char buf[80];
        std::snprintf(buf, sizeof(buf), "SetTextureStageState %u %u %u", stage, type, value);
        m_calls.emplace_back(buf);
    }
    // Both indices are tested before the table is read; a call out of range is still logged and
    // handed on, only not counted.
    if (stage < kStageCount && type < tss::kCount && m_stageStates[stage][type] != value)
        CountStateChanges(1);
    return GfxDevice::SetTextureStageState(stage, type, value);
}

HResult NullDevice::SetTexture(uint32_t stage, GfxTexture* texture) {
    if (m_bKeepLog) {
        char buf[64];
        if (texture == nullptr)
            std::snprintf(buf, sizeof(buf), "SetTexture %u null", stage);
        else
            std::snprintf(buf, sizeof(buf), "SetTexture %u %dx%d", stage, texture->Width(),
                          texture->Height());
        m_calls.emplace_back(buf);
    }
    // Textures are compared by pointer, so another texture of the same size counts as a change.
    if (stage < kStageCount && m_textures[stage] != texture)
        CountStateChanges(1);
    return GfxDevice::SetTexture(stage, texture);
}

HResult NullDevice::SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t stride) {
    if (m_bKeepLog)
        m_calls.push_back("SetStreamSource " + std::to_string(stream) + " " + std::to_string(stride));
    return GfxDevice::SetStreamSource(stream, buffer, stride);
}

HResult NullDevice::SetIndices(GfxIndexBuffer* buffer, uint32_t baseVertexIndex) {
    if (m_bKeepLog)
        m_calls.push_back("SetIndices " + std::to_string(baseVertexIndex));
    return GfxDevice::SetIndices(buffer, baseVertexIndex);
}

HResult NullDevice::SetVertexShader(uint32_t fvf) {
    if (m_bKeepLog)
        m_calls.push_back("SetVertexShader " + std::to_string(fvf));
    return GfxDevice::SetVertexShader(fvf);
}

HResult NullDevice::SetTransform(uint32_t state, const Matrix4& matrix) {
    if (m_bKeepLog)
        m_calls.push_back("SetTransform " + std::to_string(state));
    return GfxDevice::SetTransform(state, matrix);
}

HResult NullDevice::DrawIndexedPrimitive(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                         uint32_t startIndex, uint32_t primitiveCount) {
    if (!m_bInScene)
        return kFail;
    IndexedDraw draw;
    // A draw that fails the checks returns their result at once: it is neither counted nor logged,
    // and the sprite run goes on.
    const HResult hr = CheckIndexedDraw(type, minIndex, numVertices, startIndex, primitiveCount, draw);
    if (Failed(hr))
        return hr;
    // The countdown moves only for draws that passed the checks. After AnswerInvalidCallAt(2) the
    // first valid draw succeeds and the second is refused, uncounted and unlogged.
    if (TakeInvalidCall())
        return kInvalidCall;
    EndSpriteRun();
    CountDraw();
    if (!m_bKeepLog)
        return kOk;
    char buf[96];
    std::snprintf(buf, sizeof(buf), "DrawIndexedPrimitive %u %u %u %u %u", static_cast<unsigned>(type),
                  minIndex, numVertices, startIndex, primitiveCount);
    m_calls.emplace_back(buf);
    return kOk;
}

HResult NullDevice::SetLight(uint32_t index, const GfxLight& light) {
    if (m_bKeepLog)
        m_calls.push_back("SetLight " + std::to_string(index) + " " + std::to_string(light.type));
    return GfxDevice::SetLight(index, light);
}

HResult NullDevice::LightEnable(uint32_t index, bool bEnable) {
    if (m_bKeepLog)
        m_calls.push_back("LightEnable " + std::to_string(index) + (bEnable ? " 1" : " 0"));
    return GfxDevice::LightEnable(index, bEnable);
}

HResult NullDevice::SetMaterial(const GfxMaterial& material) {
    // Only the fact of the call is logged, not the material's values.
    if (m_bKeepLog)
        m_calls.emplace_back("SetMaterial");
    return GfxDevice::SetMaterial(material);
}

HResult NullDevice::DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) {
    if (!m_bInScene)
        return kFail;
    IndexedDraw draw;
    const HResult hr = CheckStreamDraw(type, startVertex, primitiveCount, draw);
    // Tested only after a successful check, so a draw that is wrong in itself does not use up the
    // countdown.
    if (Succeeded(hr) && TakeInvalidCall())
        return kInvalidCall;
    if (Succeeded(hr)) {
        EndSpriteRun();
        CountDraw();
    }
    if (Failed(hr) || !m_bKeepLog)
        return hr;
    char buf[64];
    std::snprintf(buf, sizeof(buf), "DrawPrimitive %u %u %u", static_cast<unsigned>(type), startVertex,
                  primitiveCount);
    m_calls.emplace_back(buf);
    return kOk;
}

HResult NullDevice::DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) {
    if (!m_bInScene)
        return kFail;
    IndexedDraw draw;
    const HResult hr = CheckMemoryDraw(type, primitiveCount, vertices, stride, draw);
    if (Succeeded(hr) && TakeInvalidCall())
        return kInvalidCall;
    // Only an accepted draw ends the sprite run and counts, whether or not a log is kept.
    if (Succeeded(hr)) {
        EndSpriteRun();
        CountDraw();
    }
    if (Failed(hr) || !m_bKeepLog)
        return hr;
    char buf[64];
    std::snprintf(buf, sizeof(buf), "DrawPrimitiveUP %u %u %u", static_cast<unsigned>(type), primitiveCount,
                  stride);
    m_calls.emplace_back(buf);
    return kOk;
}

// Ends the run and logs the new size; the scene flag, the target and the stored states are not
// touched here.
HResult NullDevice::ResetBuffers(int width, int height) {
    EndSpriteRun();
    if (m_bKeepLog)
        m_calls.push_back("Reset " + std::to_string(width) + "x" + std::to_string(height));
    return kOk;
}

} // namespace plat
