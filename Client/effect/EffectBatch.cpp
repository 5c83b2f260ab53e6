/*
 * Gathers the draws made between Begin and End and sends them to the device in as few calls as
 * their order allows. Setters only note the wanted state, Draw copies the vertices together with
 * that state, and Flush applies each gathered entry's state and draws it. Draws whose result
 * doesn't depend on their order may join any earlier matching entry; others join only the latest
 * one. End flushes and then brings the device to the state last asked for, so code after the pass
 * finds what it would have found without gathering.
 */
#include "effect/EffectBatch.h"

#include <cstring>

namespace {

// A result of 0 marks a type whose primitives share vertices, so that two draws can't be put end
// to end; Draw sends those by themselves.
uint32_t VerticesPerPrimitive(plat::GfxPrimitive type) {
    switch (type) {
    case plat::GfxPrimitive::PointList:
        return 1;
    case plat::GfxPrimitive::LineList:
        return 2;
    case plat::GfxPrimitive::TriangleList:
        return 3;
    default:
        return 0; // strips and fans are not joined
    }
}

// Compares bits, not numbers: 0.0 and -0.0 count as different, which costs at most a missed join
// or a repeated SetTransform.
bool SameMatrix(const plat::Matrix4& a, const plat::Matrix4& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace

bool CEffectBatch::DrawSettings::operator==(const DrawSettings& o) const {
    return std::memcmp(states, o.states, sizeof(states)) == 0 && texture == o.texture && fvf == o.fvf &&
           bSizesInVertices == o.bSizesInVertices && SameMatrix(world, o.world);
}

// Reads the device's current state into m_want, so draws made before any setter call use what was
// set outside the pass. With a null device the pass is open but Draw and End send nothing.
void CEffectBatch::Begin(plat::GfxDevice* pDevice) {
    m_pDevice = pDevice;
    m_bInPass = true;
    m_bMaterialSet = m_bStreamSet = m_bIndicesSet = false;
    m_nGathered = 0;
    m_bOnlyAdding = false;
    m_nDrawsSent = 0;
    if (pDevice == nullptr)
        return;
    m_bVertexSizes = pDevice->DrawsVertexPointSizes();
    for (int i = 0; i < kStateCount; ++i)
        m_want.states[i] = pDevice->GetRenderState(kStates[i]);
    m_want.texture = pDevice->GetTexture(0);
    m_want.fvf = pDevice->GetVertexShader();
    pDevice->GetTransform(plat::kTransformWorld, m_want.world);
}

void CEffectBatch::End() {
    if (m_pDevice != nullptr) {
        Flush();
        // The flush leaves the state of the last gathered draw on the device, which may be older
        // than what the setters asked for since.
        Apply(m_want);
        // Material, indices and stream were only noted during the pass; each is sent if it was
        // set.
        if (m_bMaterialSet)
            m_pDevice->SetMaterial(m_material);
        if (m_bIndicesSet)
            m_pDevice->SetIndices(m_pIndices, 0);
        if (m_bStreamSet)
            m_pDevice->SetStreamSource(0, m_pStream, m_nStreamStride);
    }
    m_pDevice = nullptr;
    m_bInPass = false;
}

void CEffectBatch::SetRenderState(uint32_t state, uint32_t value) {
    if (m_pDevice == nullptr)
        return;
    const int slot = StateSlot(state);
    if (slot >= 0) {
        m_want.states[slot] = value;
        return;
    }
    // A state without a slot isn't part of DrawSettings, so the draws gathered so far must go out
    // under its old value before it changes.
    Flush();
    m_pDevice->SetRenderState(state, value);
}

// Slotted states come from m_want because the device may still hold an older value; the rest went
// straight to the device and are read there.
uint32_t CEffectBatch::GetRenderState(uint32_t state) const {
    const int slot = StateSlot(state);
    if (slot >= 0)
        return m_want.states[slot];
    return m_pDevice != nullptr ? m_pDevice->GetRenderState(state) : 0;
}

void CEffectBatch::SetTexture(plat::GfxTexture* pTexture) {
    m_want.texture = pTexture;
}

void CEffectBatch::SetStreamSource(plat::GfxVertexBuffer* pBuffer, uint32_t stride) {
    m_pStream = pBuffer;
    m_nStreamStride = stride;
    m_bStreamSet = true;
}

void CEffectBatch::SetIndices(plat::GfxIndexBuffer* pBuffer) {
    m_pIndices = pBuffer;
    m_bIndicesSet = true;
}

void CEffectBatch::SetVertexShader(uint32_t fvf) {
    m_want.fvf = fvf;
}

void CEffectBatch::SetWorld(const plat::Matrix4& world) {
    m_want.world = world;
}

void CEffectBatch::SetMaterial(const plat::GfxMaterial& material) {
    m_material = material;
    m_bMaterialSet = true;
}

// Joinable draws are copied, so the caller may reuse its vertices at once. A refusal is reported
// only when the entry is flushed, so pOwner must stay valid until then.
void CEffectBatch::Draw(plat::GfxPrimitive type, uint32_t count, const void* pVertices, uint32_t stride,
                        void* pOwner, RefusedFn onRefused, int nMode) {
    if (m_pDevice == nullptr || count == 0)
        return;
    // A draw from memory leaves no vertex stream set.
    m_bStreamSet = false;
    const uint32_t perPrimitive = VerticesPerPrimitive(type);
    // Points of untransformed vertices without sizes take the size state
    // into their vertices.
    const uint32_t fvf = m_want.fvf;
    const uint32_t vertexSize = plat::FvfVertexSize(fvf);
    // The stride test ensures that AppendSized finds a full vertex at each step.
    const bool bSized = m_bVertexSizes && type == plat::GfxPrimitive::PointList &&
                        (fvf & 0x00E) == plat::kFvfXyz && (fvf & plat::kFvfPSize) == 0 && vertexSize != 0 &&
                        stride >= vertexSize;
    DrawSettings settings = m_want;
    uint32_t drawStride = stride;
    if (bSized) {
        settings.fvf |= plat::kFvfPSize;
        // With the size moved into the vertices, this slot is zeroed so that draws differing only
        // in point size compare equal and join. m_want keeps the real size, which AppendSized
        // receives.
        settings.states[kPointSizeSlot] = 0;
        settings.bSizesInVertices = true;
        // Four bytes more for the size: a 16-byte vertex becomes 20, and any padding in the
        // caller's stride is dropped.
        drawStride = vertexSize + 4;
    }
    const auto matches = [&](const Gathered& g) {
        return g.type == type && g.stride == drawStride && g.settings == settings;
    };
    Gathered* pInto = nullptr;
    if (perPrimitive != 0 && m_nGathered > 0) {
        // For textures A, B, A, three adding draws become two entries, the third joining the
        // first. Draws that don't only add can't pass over B, so they go out as three.
        const bool bAdds = OnlyAdds(settings);
        if (m_bOnlyAdding && bAdds) {
            for (size_t i = 0; i < m_nGathered && pInto == nullptr; ++i)
                if (matches(m_gathered[i]))
                    pInto = &m_gathered[i];
        } else if (matches(m_gathered[m_nGathered - 1])) {
            pInto = &m_gathered[m_nGathered - 1];
        }
        if (pInto == nullptr && !(m_bOnlyAdding && bAdds))
            Flush();
        m_bOnlyAdding = m_bOnlyAdding && bAdds;
    } else {
        Flush();
    }
    if (pInto == nullptr) {
        // The first entry decides whether the batch is an adding one; from then on a draw of the
        // other sort forces a flush.
        if (m_nGathered == 0)
            m_bOnlyAdding = perPrimitive != 0 && OnlyAdds(settings);
        // Entries beyond m_nGathered are kept from earlier flushes and reused, so their vertex
        // memory needn't be allocated again.
        if (m_gathered.size() == m_nGathered)
            m_gathered.emplace_back();
        pInto = &m_gathered[m_nGathered++];
        pInto->settings = settings;
        pInto->type = type;
        pInto->stride = drawStride;
        pInto->count = 0;
        pInto->vertices.clear();
        pInto->held.clear();
    }
    Gathered& g = *pInto;
    if (perPrimitive == 0) {
        // A strip or fan draws on its own, from the caller's vertices.
        m_nGathered = 0;
        Apply(g.settings);
        ++m_nDrawsSent;
        if (m_pDevice->DrawPrimitiveUP(type, count, pVertices, stride) == plat::kInvalidCall &&
            onRefused != nullptr)
            onRefused(pOwner, nMode);
        return;
    }
    const auto* p = static_cast<const uint8_t*>(pVertices);
    if (bSized)
        AppendSized(g, p, count, stride, m_want.states[kPointSizeSlot]);
    else
        g.vertices.insert(g.vertices.end(), p, p + static_cast<size_t>(perPrimitive) * count * stride);
    g.count += count;
    // Draws of the same owner in a row share one record, with the callback and mode of the first
    // of them.
    if (g.held.empty() || g.held.back().pOwner != pOwner)
        g.held.push_back({pOwner, onRefused, nMode});
}

// True if the draw adds to the target a value that doesn't depend on what is already there: 10 +
// 20 + 30 is the same in either order. Depth writing and stencil must be off, as through them one
// draw could affect the next.
bool CEffectBatch::OnlyAdds(const DrawSettings& settings) const {
    // The slots found by the compiler: the fuzz build traces a search's compares.
    constexpr int kSrc = StateSlot(plat::rs::kSrcBlend), kDest = StateSlot(plat::rs::kDestBlend);
    constexpr int kBlend = StateSlot(plat::rs::kAlphaBlendEnable),
                  kZWrite = StateSlot(plat::rs::kZWriteEnable);
    static_assert(kSrc >= 0 && kDest >= 0 && kBlend >= 0 && kZWrite >= 0);
    const uint32_t src = settings.states[kSrc], dest = settings.states[kDest];
    const bool bSourceAlone = src == plat::kBlendZero || src == plat::kBlendOne ||
                              src == plat::kBlendSrcColor || src == plat::kBlendInvSrcColor ||
                              src == plat::kBlendSrcAlpha || src == plat::kBlendInvSrcAlpha;
    // A target without stored alpha reads as alpha one, so this factor then also leaves the
    // target's colour whole.
    const bool bDestOne =
        dest == plat::kBlendOne || (dest == plat::kBlendDestAlpha && !m_pDevice->TargetKeepsAlpha());
    return settings.states[kBlend] != 0 && settings.states[kZWrite] == 0 && bSourceAlone && bDestOne &&
           m_pDevice->GetRenderState(plat::rs::kStencilEnable) == 0;
}

void CEffectBatch::AppendSized(Gathered& g, const uint8_t* p, uint32_t count, uint32_t stride,
                               uint32_t sizeBits) {
    const uint32_t fvf = g.settings.fvf & ~plat::kFvfPSize;
    const uint32_t vertexSize = plat::FvfVertexSize(fvf);
    // The vertex format puts the point size after position and normal and before colours and
    // texture coordinates, so each vertex is split here: 12 bytes of position, or 24 with a
    // normal.
    const uint32_t head = (fvf & plat::kFvfNormal) != 0 ? 24 : 12;
    const size_t at = g.vertices.size();
    g.vertices.resize(at + static_cast<size_t>(count) * (vertexSize + 4));
    uint8_t* out = g.vertices.data() + at;
    for (uint32_t i = 0; i < count; ++i, p += stride) {
        std::memcpy(out, p, head);
        std::memcpy(out + head, &sizeBits, 4);
        std::memcpy(out + head + 4, p + head, vertexSize - head);
        out += vertexSize + 4;
    }
}

void CEffectBatch::Apply(const DrawSettings& settings) {
    plat::GfxDevice& dev = *m_pDevice;
    // Only differences are sent, judged by the device's own values. The size slot is skipped for
    // sized vertices because its 0 is just a placeholder for comparing.
    for (int i = 0; i < kStateCount; ++i)
        if (!(settings.bSizesInVertices && i == kPointSizeSlot) &&
            dev.GetRenderState(kStates[i]) != settings.states[i])
            dev.SetRenderState(kStates[i], settings.states[i]);
    if (dev.GetTexture(0) != settings.texture)
        dev.SetTexture(0, settings.texture);
    if (dev.GetVertexShader() != settings.fvf)
        dev.SetVertexShader(settings.fvf);
    plat::Matrix4 world;
    dev.GetTransform(plat::kTransformWorld, world);
    if (!SameMatrix(world, settings.world))
        dev.SetTransform(plat::kTransformWorld, settings.world);
}

// Sends the entries in the order they were gathered and leaves the batch empty.
void CEffectBatch::Flush() {
    if (m_pDevice == nullptr || m_nGathered == 0)
        return;
    const size_t n = m_nGathered;
    m_nGathered = 0;
    m_bOnlyAdding = false;
    for (size_t i = 0; i < n; ++i) {
        Gathered& g = m_gathered[i];
        Apply(g.settings);
        ++m_nDrawsSent;
        const plat::HResult hr = m_pDevice->DrawPrimitiveUP(g.type, g.count, g.vertices.data(), g.stride);
        if (hr == plat::kInvalidCall) {
            // The refusal covers the joined draw as a whole, so each recorded owner is told.
            for (const Held& held : g.held)
                if (held.onRefused != nullptr)
                    held.onRefused(held.pOwner, held.nMode);
        }
        g.vertices.clear();
        g.held.clear();
    }
}
