#include "EngineLibs/OBJ/GuildSkin.h"

#include "app/Placeholder.h"

void CGuildSkinSlot::ClearUsers() {
    // TODO: forget the slot's users.
    PlaceholderCall("CGuildSkinSlot::ClearUsers()");
}
