// Typed chat lines through CPcManager::DoChatCommand with the sends caught
// in the network client's queue. Input: byte 0 operator mode (bit 0), party
// (bit 1), guild (bit 2) and the chat tab (bits 3..5); byte 1 the own level;
// the rest lines of up to 255 bytes separated by line feeds (at most 32).
// Every CM_418 sent keeps its texts terminated within their fields and its
// unset bytes zero.
#include "FuzzSupport.h"

#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "platform/MessageBox.h"
#include "player/ChatCommandMessages.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void CheckSends(fuzz::StateDigest& digest) {
    NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        g_StreamCipher.Decode(slot.data, slot.nLength);
        if (fuzz::StateDigest::Wanted())
            digest.Add(slot.data, static_cast<size_t>(slot.nLength));
        uint16_t type;
        std::memcpy(&type, slot.data, sizeof(type));
        if (type != CM_418)
            continue;
        if (slot.nLength != static_cast<int>(sizeof(OperatorCommandMsg)))
            __builtin_trap();
        OperatorCommandMsg msg;
        std::memcpy(&msg, slot.data, sizeof(msg));
        if (strnlen(msg.szName, sizeof(msg.szName)) == sizeof(msg.szName) ||
            strnlen(msg.szText, sizeof(msg.szText)) == sizeof(msg.szText) || msg.pad29[0] != 0 ||
            msg.pad29[1] != 0 || msg.pad29[2] != 0)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::AddDefaultFlags(argc, argv, {"-max_len=4096"});
    plat::SetMessageBoxHook([](std::string_view, std::string_view, plat::MessageBoxButtons) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    fuzz::ResetSessionAndInterface();
    fuzz::ClearGameFolder();
    g_Pc.ClearAllPcs();
    g_Pc.ResetState(0);
    g_Pc.m_MyEntry.nUnique = 1001;
    std::memcpy(g_Pc.m_MyEntry.szName, "Me", 3);
    g_Pc.m_PcTable[0].nUnique = 2002;
    std::memcpy(g_Pc.m_PcTable[0].szName, "Rowan", 6);
    std::memset(g_Pc.m_WarpCommand, 0, sizeof(g_Pc.m_WarpCommand));
    g_Pc.m_WarpCommand[0] = WarpCommand{"town", 1, 100, 100};
    g_Pc.m_bOperatorMode = data[0] & 1;
    g_InterfaceManager.m_nPartyCount = (data[0] & 2) != 0 ? 1 : 0;
    g_Pc.m_MyEntry.nGuild = (data[0] & 4) != 0 ? 7 : -1;
    g_Pc.m_nChatFilter = static_cast<uint8_t>((data[0] >> 3) % 8);
    g_InterfaceManager.m_Status.nLevel = data[1];
    g_Pc.m_bNpcSearchSent = 0;

    fuzz::StateDigest digest;
    const char* p = reinterpret_cast<const char*>(data + 2);
    const char* end = reinterpret_cast<const char*>(data + size);
    for (int n = 0; n < 32 && p < end; ++n) {
        const char* feed = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = feed != nullptr ? feed : end;
        std::string line(p, static_cast<size_t>(std::min<ptrdiff_t>(stop - p, 255)));
        line.resize(strnlen(line.c_str(), line.size()));
        g_Pc.DoChatCommand(line.c_str());
        CheckSends(digest);
        p = feed != nullptr ? feed + 1 : end;
    }
    if (fuzz::StateDigest::Wanted()) {
        digest.AddInterface();
        digest.Print();
    }
    return 0;
}
