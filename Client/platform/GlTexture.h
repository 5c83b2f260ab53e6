#pragma once

#include "platform/GfxTexture.h"

#include <memory>
#include <mutex>
#include <vector>

// The OpenGL side of a texture: a texture object made, filled and freed on
// the drawing thread. A texture released on another thread leaves its name
// to the device, which deletes it at the next scene.
namespace plat {

// What the textures of one GL device share with it.
struct GlShared {
    std::mutex mutex;
    bool bAlive = true;              // the device (and its context) exists
    std::vector<unsigned> deadNames; // texture names to delete
};

class GlTexture : public GfxTexture {
public:
    GlTexture(int width, int height, GfxFormat format, std::shared_ptr<GlShared> shared);
    ~GlTexture() override;

    // Drawing thread, context current: binds the texture to unit 0, copying
    // changed pixels first. False when GL fails.
    bool Bind();
    const GlShared* Shared() const { return m_shared.get(); }

private:
    std::shared_ptr<GlShared> m_shared;
    unsigned m_name = 0;
    uint64_t m_uploaded = 0; // revision on the card
};

// Drawing thread, context current: deletes the names released meanwhile.
void DeleteDeadTextures(GlShared& shared);

} // namespace plat
