// The text-table readers over arbitrary files, then the system messages
// with tokens over what was read: byte 0 picks the reader (and the job of
// the quest list), the rest is the file.
#include "pack/PackFile.h"
#include "ui/InterfaceManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // An exact-size copy so that any read past the image is caught.
    CPackFile file;
    file.m_pData = static_cast<uint8_t*>(std::malloc(size > 1 ? size - 1 : 1));
    if (size > 1)
        std::memcpy(file.m_pData, data + 1, size - 1);
    file.m_nSize = static_cast<int32_t>(size - 1);

    CInterfaceManager& ui = g_InterfaceManager;
    switch (data[0] % 8) {
    case 0:
        ui.ReadSysMsg(file);
        break;
    case 1:
        ui.ReadSvrMsg(file);
        break;
    case 2:
        ui.ReadInterfaceStr(file);
        break;
    case 3:
        ui.ReadJobNames(file);
        break;
    case 4:
        ui.ReadJenyItemIndex(file);
        break;
    case 5:
        ui.ReadIdFilterStrings(file);
        break;
    default:
        ui.ReadQuestList(file, data[0] / 8);
        break;
    }
    if (ui.m_nQuestListCount > CInterfaceTextTables::kQuestListMax)
        __builtin_trap();

    // The message texts with their tokens, over the tables as read; the
    // token values from the input's first bytes.
    ui.m_nGuildSelected = data[0];
    ui.m_nBillingSelected = data[0];
    ui.m_nBillingRow = static_cast<uint8_t>(data[0] % 16);
    ui.m_FriendWhere.byChannel = data[0];
    for (int id : {0, 6, 15, 179, 186, 206, 207, 213, 227, 256, 262, 511}) {
        ui.ShowSystemMessage(id);
        for (int n = 0; n < CNoticePanel::kChannelCount; ++n) {
            const NoticeChannel& c = ui.m_NoticePanel.Channel(n);
            if (c.nLength < 0 || c.nLength > 255 || std::strlen(c.szText) != static_cast<size_t>(c.nLength))
                __builtin_trap();
        }
    }
    ui.PostNotice(ui.GetInterfaceText(data[0] % 3, data[0]), data[0] % 6);
    for (int n = 0; n < CNoticePanel::kChannelCount; ++n)
        ui.m_NoticePanel.ClearChannel(n);
    return 0;
}
