#include "EngineLibs/OBJ/GuildFlag.h"

#include "app/Placeholder.h"

void CGuildFlag::ReleaseOwnFlag() {
    // TODO: the own flag's texture.
}

void CGuildFlag::BuildOwnFlag() {
    // TODO: the own flag's texture.
    PlaceholderCall("CGuildFlag::BuildOwnFlag()");
}
