#pragma once

#include "platform/GfxTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

// The sprite: draws a rectangle of a texture onto the back buffer in
// back-buffer pixels, alpha-blended, its texels multiplied by a colour. Made
// by the device (GfxDevice::CreateSprite); once the device is gone its draws
// fail. Used on the drawing thread.
namespace plat {

class GfxTexture;
struct GfxDeviceLife;

// One sprite draw as the device receives it.
struct GfxSpriteDraw {
    GfxTexture* texture = nullptr;
    GfxRect source;              // texels
    GfxVec2 scaling{1.0f, 1.0f}; //
    GfxVec2 rotationCenter;      // in scaled pixels
    float rotation = 0.0f;       // radians, clockwise on the screen
    GfxVec2 translation;         //
    uint32_t colour = 0xFFFFFFFFu;
    bool bClip = false; // draw only inside clip
    GfxRect clip;

    // The drawn quad's corners in back-buffer pixels: the source rectangle's
    // top-left, top-right, bottom-right and bottom-left.
    void Corners(GfxVec2 out[4]) const;
};

class GfxSprite {
public:
    explicit GfxSprite(std::shared_ptr<GfxDeviceLife> life);
    GfxSprite(const GfxSprite&) = delete;
    GfxSprite& operator=(const GfxSprite&) = delete;

    // Bracket a run of draws; a draw also works on its own.
    HResult Begin();
    HResult End();

    // Draws the source rectangle of the texture (all of it when null). The
    // rectangle, placed with its top-left corner at the origin, is scaled
    // (by 1, 1 when null), rotated by rotation radians around rotationCenter
    // (the origin when null) and moved by translation (none when null).
    HResult Draw(GfxTexture* texture, const GfxRect* source, const GfxVec2* scaling,
                 const GfxVec2* rotationCenter, float rotation, const GfxVec2* translation, uint32_t argb);

private:
    std::shared_ptr<GfxDeviceLife> m_life;
    bool m_bBegun = false;
};

} // namespace plat
