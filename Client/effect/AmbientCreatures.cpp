#include "effect/AmbientCreatures.h"

#include "app/Placeholder.h"

plat::HResult CAmbientCreatures::Init(const char* /*pszGameDir*/, int nKind) {
    // TODO: the creatures' meshes and textures.
    PlaceholderCall("CAmbientCreatures::Init(%d)", nKind);
    return plat::kOk;
}

plat::HResult CAmbientCreatures::Render(int nKind, float fElapsed) {
    // TODO: the creatures' flight and drawing.
    PlaceholderCall("CAmbientCreatures::Render(%d,%.3f)", nKind, fElapsed);
    return plat::kOk;
}
