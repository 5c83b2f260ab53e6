/*
 * Scans the dropped items on the map in table order and sends a pick-up request for the first one
 * within reach of the own character. At most one request goes out per call, and the result is true
 * only when it did. With automatic play on, items a little further off are queued as an action of
 * the own character instead.
 */
#include "app/Keyboard.h"
#include "app/WorldInputMessages.h"
#include "app/WorldInputPending.h"
#include "net/ClientSession.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cstdlib>

namespace {

constexpr int kPickUpMoneyCode = 1;
constexpr int kPickUpReach = 4;  // cells in each axis
constexpr int kCollectReach = 9; // cells in each axis, automatic play collecting
constexpr int kPickUpQueuedAction = 288;

} // namespace

bool PickUpNearbyItem() {
    CPcManager& pc = g_Pc;
    CInterfaceManager& ui = g_InterfaceManager;
    if (pc.m_MyCharacter.m_Action.code == CharAction::kDeath)
        return false;
    const int w = pc.m_nMapWidth;
    if (w <= 0)
        return false;
    // A cell index counts along x first: with a map width of 100, cell 1203 is x 3, z 12.
    const int nMyX = pc.m_MyEntry.nCell % w;
    const int nMyZ = pc.m_MyEntry.nCell / w;
    const bool bAutoPlay = ui.m_AutoPlay.m_bActive != 0;
    for (const DroppedItem& item : g_Map.m_DroppedItems) {
        if (item.nItemCode == 0)
            continue;
        int nX = 0, nZ = 0;
        // Money is placed by its world position, while other items carry their cell index in
        // nValue.
        if (item.nItemCode == kPickUpMoneyCode) {
            nX = plat::WorldCell(item.fX);
            nZ = plat::WorldCell(item.fZ);
        } else {
            nX = item.nValue % w;
            nZ = item.nValue / w;
        }
        const int dx = std::abs(nX - nMyX);
        const int dz = std::abs(nZ - nMyZ);
        // Automatic play ends the scan here without the message that a manual pick-up shows.
        if (!ui.HasFreeInventorySlots(1)) {
            if (!bAutoPlay)
                ui.ShowSystemMessage(8);
            return false;
        }
        if (dx <= kPickUpReach && dz <= kPickUpReach) {
            PickUpItemMsg msg = {};
            msg.header.wType = CM_PICKUP_ITEM;
            msg.nItemCode = item.nItemCode;
            msg.nUnique = item.nUnique;
            msg.nCell = nZ * w + nX;
            g_Session.m_NetClient.Send(&msg, sizeof(msg));
            return true;
        }
        // The scan goes on after queueing, so a later item within 4 cells is still requested in
        // this call.
        if (bAutoPlay && ui.m_AutoPlay.m_bPickUp != 0 && dx <= kCollectReach && dz <= kCollectReach) {
            CharAction action = {};
            action.Clear();
            action.code = kPickUpQueuedAction;
            action.kind = item.nItemCode;
            action.uniq = item.nUnique;
            action.cellX = nX;
            action.cellZ = nZ;
            pc.m_MyCharacter.SetActionEvent(action);
        }
    }
    return false;
}
