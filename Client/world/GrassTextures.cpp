#include "world/GrassTextures.h"

#include "app/Placeholder.h"

void CGrassTextures::Load() {
    // TODO: the grass textures.
    PlaceholderCall("CGrassTextures::Load()");
}
