// The message box's buttons (window 12): the box's own button of the two
// informing kinds, OK of a confirmation by m_nMessageBoxAction, Cancel.
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <cstring>

namespace {

constexpr uint8_t kDeleteKind = 2;

void ReleaseBoxControl(CInterfaceMenu& menu, int nControl) {
    if (MenuControl* c = menu.Control(nControl))
        c->m_nPressed = 0;
}

} // namespace

bool CInterfaceManager::OnMessageBoxClick(int nControl) {
    const uint8_t byAction = m_nMessageBoxAction;
    switch (nControl) {
    case 0:
        if (byAction == 0) {
            m_NoticePanel.ClearChannel(1);
            ReleaseBoxControl(m_pInterfaceMenu[0], 1);
            ReleaseBoxControl(m_pInterfaceMenu[2], 14);
            ReleaseBoxControl(m_pInterfaceMenu[3], 17);
            // Create stays down while its request is out; a refusal's box releases it.
            ReleaseBoxControl(m_pInterfaceMenu[3], 20);
        } else if (byAction == 1) {
            m_NoticePanel.ClearChannel(2);
            ErrorLogWrite("\nDisconnected to Server");
            g_Session.m_nConnectState = CClientSession::kStateQuit;
            g_Session.m_NetClient.RequestClose();
            g_dwQuitTime = g_dwFrameTime + 2000;
        }
        break;
    case 1:
        if (byAction == 2) {
            m_NoticePanel.ClearChannel(3);
            const int nSlot = g_Pc.m_nSelectedPc;
            if (nSlot >= 0 && nSlot < CPcManager::kSelectSlots && g_Pc.m_SelectSlotUsed[nSlot] != 0) {
                m_nPlaySlot = nSlot;
                // One deletion at a time: a refused one keeps the slot until
                // the screen is left.
                if (m_nDeleteSlot == -1) {
                    m_nDeleteSlot = nSlot;
                    CharacterDeleteMsg msg = {};
                    msg.header.wType = CM_132;
                    std::memcpy(&msg.nCharacterId, g_Session.m_CharInfo[nSlot], sizeof(msg.nCharacterId));
                    msg.byKind = kDeleteKind;
                    g_Session.m_NetClient.Send(&msg, sizeof(msg));
                }
            }
            ReleaseBoxControl(m_pInterfaceMenu[2], 7);
        } else {
            RunConfirmation(byAction);
        }
        break;
    case 2:
        UndoConfirmation(byAction);
        if (m_pInterfaceMenu[19].m_Controls[6].m_nPressed != 0)
            ReleaseBoxControl(m_pInterfaceMenu[19], 6);
        m_nShopBuySerial = 0;
        CloseWindow(46);
        m_NoticePanel.ClearChannel(3);
        ReleaseBoxControl(m_pInterfaceMenu[2], 7);
        break;
    default:
        break;
    }
    return false;
}
