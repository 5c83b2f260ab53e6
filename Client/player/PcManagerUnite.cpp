// Uniting two players and changing a rider's link mode.
#include "EngineLibs/OBJ/CharacterEffects.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "net/MsgHeader.h"
#include "player/PcManager.h"
#include "ui/CommunityRequests.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"
#include "world/Map.h"

#include <cstring>
#include <string>

namespace {

constexpr uint16_t CM_456 = 456;
constexpr int kUniteRiderKind = 101;
// The first level that is refused: at 29 both players may unite, at 30 the request stops with a
// notice.
constexpr int kMaxLevelToUnite = 30;
constexpr int kNoticeTooHighLevel = 154;
constexpr int kRefusedText = 43;
constexpr int kInviteWindow = 16;
constexpr int kUniteMarkType = 1;
constexpr int kUniteParticle = 11;
constexpr int kHorseGlowParticle = 84;
constexpr int kLinkModeEffect = 32;
constexpr uint32_t kLinkRequestGapMs = 1000;

#pragma pack(push, 1)
// Packed so that the two bytes directly follow the 8-byte header; the reserved bytes bring the
// size to 12. Both asserts below fail if the header or the packing changes.
struct Cm456Msg { // switch the rider's link mode
    MsgHeader header;
    uint8_t byKind;
    uint8_t byValue;
    uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(Cm456Msg) == 12);
static_assert(offsetof(Cm456Msg, byValue) == 9);

// Lines of the error log written at most once per run.
enum UniteLogged : uint32_t {
    kLog327Cell = 1u << 0,
    kLog456Value = 1u << 1,
};
// Holds one bit for each message already written. Nothing here clears it, so a bad packet that
// keeps arriving cannot flood the log.
uint32_t g_dwUniteLogged = 0;

// True on the first call for a bit and false afterwards. Asking also marks the bit as used, so
// call it only when the line is really going to be written.
bool FirstUniteLog(UniteLogged bit) {
    if (g_dwUniteLogged & bit)
        return false;
    g_dwUniteLogged |= bit;
    return true;
}

void SendUniteEnd() {
    Cm326Msg msg = {};
    msg.header.wType = CM_326;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// A system message's text (at most its 256 bytes).
std::string SystemText(int nEntry) {
    // nEntry indexes the table without a range check and has to be a valid entry. strnlen is used
    // because a text may fill its buffer without a terminator.
    const SysMsgEntry& e = g_InterfaceManager.m_SysMsgTable[nEntry];
    return std::string(e.szText, strnlen(e.szText, sizeof(e.szText)));
}

} // namespace

// Works as a toggle: a united player sends the request to part, any other asks the selected target
// to unite. Nothing changes locally until OnSM_325 or OnSM_327 brings the answer.
void CPcManager::RequestUnite() {
    CCharacter& me = m_MyCharacter;
    // A uniteUniq of -1 means not united.
    if (me.m_LinkInfo.uniteUniq != -1) {
        SendUniteEnd();
        return;
    }
    // This is an index into m_PcTable, not a player id; -1 stands for no target, as
    // CreateMyCharacter sets it.
    const int s = m_wSkillTargetPc;
    if (s < 0 || s >= kMaxPcs)
        return;
    const PcTableEntry& target = m_PcTable[s];
    // An entry whose nUnique is -1 holds no player, so a target that has left since it was
    // selected ends the request here.
    if (target.nUnique == -1)
        return;
    // Only an own body model of 2 gets past this switch, and then only with a target of model 0 or
    // 1.
    switch (m_MyEntry.nIndex) {
    case 2:
        if (target.nIndex != 0 && target.nIndex != 1)
            return;
        break;
    case 3:
    case 4:
        // A rider of a uniting job would also need a target of a further
        // kind that no player is; no request goes out.
        if (me.GetUniteKind() != kUniteRiderKind || m_MyEntry.byState == 24 || m_MyEntry.byState == 25)
            return;
        return;
    default:
        return;
    }
    CInterfaceManager& ui = g_InterfaceManager;
    if (m_MyEntry.byLevel >= kMaxLevelToUnite || target.byLevel >= kMaxLevelToUnite) {
        ui.PostNotice(SystemText(kNoticeTooHighLevel).c_str(), 0);
        return;
    }
    UniteRequestMsg msg = {};
    msg.header.wType = CM_322;
    msg.nUnique = target.nUnique;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
    // Remembers whom the request went to. A refusal arrives as -1, -1 without a name, and OnSM_325
    // looks the player up through this value.
    ui.m_nInviteValues[1] = target.nUnique;
}

void CPcManager::OnSM_323(int nId) {
    // An invitation from a player who is not in the table is dropped before any window opens.
    if (FindPresent(nId) < 0)
        return;
    CInterfaceManager& ui = g_InterfaceManager;
    ui.OpenWindow(kInviteWindow);
    CInterfaceMenu& popup = *ui.Menu(kInviteWindow);
    popup.m_Controls[1].m_bHidden = 0;
    // 8 is the guild invitation's prompt, left shown by an earlier one.
    for (int nControl : {0, 2, 7, 8})
        popup.m_Controls[nControl].m_bHidden = 1;
    ui.m_nInviteValues[0] = ui.m_nInviteValues[2] = ui.m_nInviteValues[3] = -1;
    // The inviter's id goes into the same slot that RequestUnite uses for the player it asked; the
    // other three are reset so that no earlier invitation's values remain.
    ui.m_nInviteValues[1] = nId;
}

// nA is the host and nB the player who joins it; -1 for both means the request was refused. Each
// side may be the own character, another player in the table or absent, and every combination has
// to be handled.
void CPcManager::OnSM_325(int nA, int nB) {
    CInterfaceManager& ui = g_InterfaceManager;
    if (nA == -1 && nB == -1) {
        // Without the asked player in the table nothing changes.
        const int r = FindPresent(ui.m_nInviteValues[1]);
        if (r < 0)
            return;
        // The name may fill its field without a terminator, so its length is bounded before the
        // refusal text is appended.
        const char* name = m_PcTable[r].szName;
        std::string text(name, strnlen(name, sizeof(m_PcTable[r].szName)));
        text += ui.GetInterfaceText(1, kRefusedText);
        ui.PostNotice(text.c_str(), 0);
        ui.m_nInviteValues[1] = -1;
        ui.m_bUniteRequestPending = 0;
        return;
    }

    const int ia = FindPresent(nA);
    const int ib = FindPresent(nB);
    const bool bOwnA = IsMe(nA);
    const bool bOwnB = IsMe(nB);
    // Both old marks go first. Only the host gets a new one, since the joining player no longer
    // stands on its own.
    g_Map.RemoveGroundMark(-1, nB, -1);
    g_Map.RemoveGroundMark(-1, nA, -1);
    // An absent host has no place to put the mark at.
    if (bOwnA || ia >= 0)
        g_Map.AddGroundMark(GetPcMatrix(nA), kUniteMarkType, -1, nA);

    const uint32_t now = LoadFrameTime();
    CCharacter& me = m_MyCharacter;
    // The joining player leaves the occupancy grid, shows the unite effect
    // and, with the own character as host, fades into it.
    const auto joinOther = [&](bool bFade) {
        if (ib < 0)
            return;
        CCharacter& chr = m_PcCharacter[ib];
        // The cells are released at the joining player's current position, before SetUnite ties it
        // to the host.
        g_Map.MarkActorCellsAt(0, ib, chr.m_Pos.cell[0].cellX, chr.m_Pos.cell[0].cellZ, 1);
        chr.SetUnite(1, nA);
        if (bFade) {
            m_PcTable[ib].byShowBody = 0;
            m_PcTable[ib].dwUniteTime = now;
        }
        chr.ShowUniteEffect();
    };

    if (bOwnB) {
        if (ia >= 0) {
            m_PcCharacter[ia].SetUnite(0, nB);
            // The own character takes over the host's cell, and the visible area is updated there.
            // A cell is row * width + column: with a width of 256, cell 1000 is column 232 in row
            // 3.
            const int cell = m_PcTable[ia].nCell;
            // Also guarantees a map width above zero, which the % and / below rely on.
            if (IsCellOnMap(cell)) {
                g_Map.UpdateVisibleArea(cell % m_nMapWidth, cell / m_nMapWidth, 1, 0);
                // Has to come before nCell is overwritten, or the cell the character came from is
                // lost.
                m_MyEntry.nPrevCell = m_MyEntry.nCell;
                m_MyEntry.nCell = cell;
                m_nMyGridCell = cell;
            }
        }
        ui.m_nUniteDisplay = 0;
        m_MyEntry.byShowBody = 0;
        m_MyEntry.dwUniteTime = now;
        me.SetUnite(1, nA);
        ui.m_bUniteRequestPending = 0;
        me.ShowUniteEffect();
        m_nUnitePartner = nA;
    } else if (bOwnA) {
        me.SetUnite(0, nB);
        joinOther(true);
        ui.m_nUniteDisplay = 0;
        m_nUnitePartner = nB;
    } else {
        // Neither player is the own character, so the joining one keeps its body shown and no fade
        // time is stored.
        joinOther(false);
        if (ia >= 0)
            m_PcCharacter[ia].SetUnite(0, nB);
    }

    // Players who merely watch the union skip this block, so their terrain tint and any pending
    // invitation of their own stay as they are.
    if (bOwnA || bOwnB) {
        ui.m_bUniteRequestPending = 0;
        g_Map.SetTerrainTint(GetMyCellX(0), GetMyCellY(0), 50, 50, 50, 1000.0f, 3000.0f);
        ui.m_nInviteValues[1] = -1;
    }
    g_ParticleManager.AddParticleSys(kUniteParticle, GetActorPointAtHeight(-1, nB, 0.0f), nA);
}

// Undoes OnSM_325: both players are put at nCell, the joining one shows its body again and the own
// partner id returns to -1.
void CPcManager::OnSM_327(int nA, int nB, int nCell) {
    if (nA == -1 && nB == -1)
        return;
    // Checked before anything is changed, so a bad cell leaves the pair united instead of half
    // parted.
    if (!IsCellOnMap(nCell)) {
        if (FirstUniteLog(kLog327Cell)) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("SM_327: cell %d of the parted pair %d, %d is not on the map (width %d)", nCell,
                           nA, nB, m_nMapWidth);
        }
        return;
    }
    g_Map.RemoveGroundMark(-1, nA, kUniteMarkType);

    CInterfaceManager& ui = g_InterfaceManager;
    CCharacter& me = m_MyCharacter;
    const int ia = FindPresent(nA);
    const int ib = FindPresent(nB);
    // The joining player stands and occupies its cell again.
    const auto partOther = [&]() {
        if (ib < 0)
            return;
        m_PcCharacter[ib].MoveUnitedPair(nCell);
        m_PcTable[ib].byShowBody = 1;
        m_PcTable[ib].nCell = nCell;
        // Takes back the cells that joinOther released when the pair formed, now at the cell where
        // they part.
        g_Map.MarkActorCells(13, ib, nCell, 1);
    };

    if (IsMe(nB)) {
        m_MyEntry.byShowBody = 1;
        // The own entry and m_nMyGridCell hold the same cell and have to be updated together.
        m_MyEntry.nCell = nCell;
        m_nMyGridCell = nCell;
        me.MoveUnitedPair(nCell);
        // The host may already have left the table; the own character is placed regardless.
        if (ia >= 0)
            m_PcCharacter[ia].MoveUnitedPair(nCell);
        ui.m_nUniteDisplay = 1;
        m_nUnitePartner = -1;
    } else if (IsMe(nA)) {
        me.MoveUnitedPair(nCell);
        partOther();
        ui.m_nUniteDisplay = 1;
        m_nUnitePartner = -1;
    } else {
        partOther();
        if (ia >= 0)
            m_PcCharacter[ia].MoveUnitedPair(nCell);
    }
}

// Lets through at most one request per 1000 ms. After one sent at 5000, a call at 5999 is dropped,
// not queued, and a call at 6000 goes out.
void CPcManager::SendCM_456(uint8_t byKind, uint8_t byValue) {
    CInterfaceManager& ui = g_InterfaceManager;
    const uint32_t now = LoadFrameTime();
    if (now < ui.m_dwNextLinkRequest)
        return;
    ui.m_dwNextLinkRequest = now + kLinkRequestGapMs;
    Cm456Msg msg = {};
    msg.header.wType = CM_456;
    msg.byKind = byKind;
    msg.byValue = byValue;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

// Kind 1 returns the rider to link 1, and kind 0 sets the link mode carried in byValue. The link
// field, byHorseState and effect 32 change together, for the own character as for others.
void CPcManager::OnSM_456(const uint8_t* pMsg) {
    const uint8_t byKind = pMsg[8];
    const uint8_t byValue = pMsg[9];
    int32_t nId;
    std::memcpy(&nId, pMsg + 12, sizeof(nId));
    if (byKind > 1)
        return;
    // link and the horse state are bytes: value + 2 must stay above 1.
    if (byKind == 0 && byValue > 253) {
        if (FirstUniteLog(kLog456Value)) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("SM_456: link value %u of player %d is out of range", byValue, nId);
        }
        return;
    }
    const bool bOwn = IsMe(nId);
    const int index = bOwn ? -1 : FindPresent(nId);
    if (!bOwn && index < 0)
        return;
    CCharacter& chr = bOwn ? static_cast<CCharacter&>(m_MyCharacter) : m_PcCharacter[index];
    PcTableEntry& entry = bOwn ? m_MyEntry : m_PcTable[index];
    // For a rider, lkIdx is the NPC slot of its horse. It is range-checked once into bHorse, and
    // the horse's NPC data is used below only when that holds.
    const int horse = chr.m_LinkInfo.lkIdx;
    const bool bHorse = horse >= 0 && horse < CMapBase::kNpcSlots;
    const NpcInfo info = bHorse ? g_Map.m_NpcInfo[horse] : NpcInfo{};
    // The glow belongs to link 1: it is added on the way back to that mode and removed on leaving
    // it, in both cases only for a flagged horse inside the horse area.
    const bool bGlow = bHorse && g_Map.GetNpcEffectFlag(horse) == 1 &&
                       IsInHorseArea(chr.m_Pos.cell[0].cellX, chr.m_Pos.cell[0].cellZ, g_Map.m_nLoadedMap);
    CInterfaceManager& ui = g_InterfaceManager;

    if (byKind == 1) {
        if (bGlow)
            g_ParticleManager.AddParticleSys(kHorseGlowParticle, info.uniq, info.idx, -1, 0.0f, 100.0f, 0.0f,
                                             -1);
        chr.m_LinkInfo.link = 1;
        entry.byHorseState = 1;
        g_EffectManager.RemoveEffect(kLinkModeEffect, 0, nId, -1);
        if (bOwn)
            ui.m_nLinkMode = 0;
        return;
    }
    if (bGlow)
        g_ParticleManager.RemoveParticleSys(kHorseGlowParticle, info.uniq, info.idx, -1, 100.0f);
    // Link 1 is the normal ride, so the modes start at 2: byValue 0 gives 2 and 253 gives 255. A
    // value of 254 would wrap to 0 in the byte, which the check above keeps out.
    chr.m_LinkInfo.link = static_cast<uint8_t>(byValue + 2);
    entry.byHorseState = static_cast<uint8_t>(byValue + 2);
    g_EffectManager.AddEffect(0.0f, kLinkModeEffect, 0, 101.0f, nId, -1);
    if (bHorse)
        g_ParticleManager.AddParticleSys(kUniteParticle, GetActorPointAtHeight(info.idx, info.uniq, 0.0f),
                                         nId);
    if (bOwn)
        ui.m_nLinkMode = 1;
}
