// The guild folder's files: a mark bitmap ("<guild>.bmp", read for an
// upload), "Info.dat" (512 guild records) and "friend.dat" (20 friends).
// Byte 0 picks the reader, the rest is the file. The records read are then
// looked up by name and written back as a mark, as the client uses them.
#include "ui/windows/GuildManager.h"
#include "ui/windows/GuildMarkFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::span<const uint8_t> file(data + 1, size - 1);
    static GuildRecord table[CGuildManager::kMaxGuilds];
    static FriendEntry friends[CGuildManager::kMaxFriends];
    switch (data[0] % 3) {
    case 0: {
        MarkPlanes planes{};
        if (ReadMarkBitmapBytes(file, planes) == kMarkOk) {
            const auto bitmap = BuildMarkBitmap(planes);
            MarkPlanes again{};
            if (ReadMarkBitmapBytes(bitmap, again) != kMarkOk || again != planes)
                __builtin_trap();
        }
        break;
    }
    case 1:
        if (ParseGuildTable(file, table)) {
            size_t sum = 0;
            for (const GuildRecord& r : table) {
                if (r.nGuildId < -1 || r.byLookedUp != 0)
                    __builtin_trap();
                sum += std::strlen(r.szName) + std::strlen(r.szNotice);
            }
            if (sum > CGuildManager::kMaxGuilds * (12 + 127))
                __builtin_trap();
        }
        break;
    default:
        if (ParseFriendList(file, friends)) {
            size_t sum = 0;
            for (const FriendEntry& f : friends)
                sum += ::strnlen(f.szName, sizeof(f.szName));
            if (sum > CGuildManager::kMaxFriends * 12)
                __builtin_trap();
        }
        break;
    }
    return 0;
}
