#include "world/WaterTextures.h"

#include "app/Placeholder.h"

void CWaterTextures::Create() {
    // TODO: the water textures.
    PlaceholderCall("CWaterTextures::Create()");
}
