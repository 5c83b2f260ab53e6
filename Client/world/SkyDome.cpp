#include "world/SkyDome.h"

#include "app/Placeholder.h"

void CSkyDome::Init() {
    // TODO: the sky's meshes and textures.
    PlaceholderCall("CSkyDome::Init()");
}
