#pragma once

// One of the ten guild skin slots: a guild's cloth texture and its users.
// TODO: the guild skins.
class CGuildSkinSlot {
public:
    static constexpr int kSlotCount = 10;

    void ClearUsers();
};

extern CGuildSkinSlot g_GuildSkinSlots[CGuildSkinSlot::kSlotCount];
