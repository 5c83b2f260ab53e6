/*
 * Packs a sprite call into one GfxSpriteDraw for the device and works out where the corners of the
 * drawn quad land. Draw looks the device up through the shared GfxDeviceLife on each call, so a
 * sprite that outlives its device returns kFail. Begin and End only pair up a flag, which Draw
 * does not consult.
 */
#include "platform/GfxSprite.h"

#include "platform/GfxDevice.h"

#include <cmath>

namespace plat {

void GfxSpriteDraw::Corners(GfxVec2 out[4]) const {
    // Widened to 64 bits first, as right - left can overflow int32_t when the edges lie far apart.
    const float w = static_cast<float>(int64_t{source.right} - source.left);
    const float h = static_cast<float>(int64_t{source.bottom} - source.top);
    const GfxVec2 local[4] = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    const float c = std::cos(rotation), s = std::sin(rotation);
    for (int i = 0; i < 4; ++i) {
        // scale, turn around the centre, move
        const float x = local[i].x * scaling.x - rotationCenter.x;
        const float y = local[i].y * scaling.y - rotationCenter.y;
        // With y growing downwards a positive angle turns clockwise: a scaled corner (20, 0)
        // turned a quarter around (10, 0) lands at (10, 10).
        out[i].x = x * c - y * s + rotationCenter.x + translation.x;
        out[i].y = x * s + y * c + rotationCenter.y + translation.y;
    }
}

GfxSprite::GfxSprite(std::shared_ptr<GfxDeviceLife> life) : m_life(std::move(life)) {}

HResult GfxSprite::Begin() {
    if (m_life->device == nullptr || m_bBegun)
        return kFail;
    m_bBegun = true;
    return kOk;
}

HResult GfxSprite::End() {
    if (!m_bBegun)
        return kFail;
    m_bBegun = false;
    return kOk;
}

HResult GfxSprite::Draw(GfxTexture* texture, const GfxRect* source, const GfxVec2* scaling,
                        const GfxVec2* rotationCenter, float rotation, const GfxVec2* translation,
                        uint32_t argb) {
    GfxDevice* device = m_life->device;
    if (device == nullptr)
        return kFail;
    if (texture == nullptr)
        return kInvalidArg;
    GfxSpriteDraw d;
    d.texture = texture;
    d.source = source ? *source : GfxRect{0, 0, texture->Width(), texture->Height()};
    if (scaling)
        d.scaling = *scaling;
    if (rotationCenter)
        d.rotationCenter = *rotationCenter;
    d.rotation = rotation;
    if (translation)
        d.translation = *translation;
    d.colour = argb;
    return device->DrawSprite(d);
}

} // namespace plat
