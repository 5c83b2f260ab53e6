// Other players appearing, moving and leaving, and the player target record.
#include "EngineLibs/OBJ/GuildSkin.h"
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ErrorLog.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/ParticleManager.h"
#include "net/ClientSession.h"
#include "net/DbcsText.h"
#include "player/PcManager.h"
#include "player/PcStateEffects.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cstring>

namespace {

// Server messages about other players become table entries, characters, map cell marks and visuals
// here. An arrival claims one index shared by m_PcTable and m_PcCharacter, a move finds that index
// by the player's unique id, and a departure clears both again with the horse, the partner and the
// interface references. A horse sits in the NPC tables and is reached through lkIdx, while united
// players name each other by unique id in uniteUniq. A link whose partner has not arrived waits in
// the pending list. The own character is kept outside the table, so it takes its own branches.
constexpr int kAttackAction = 294;
constexpr int kMoveAction = 257;
constexpr int kUniteKindRider = 101;
constexpr int kStandardBillboardFirst = 16;
constexpr int kStandardBillboardLast = 19;

// Copied bytewise because a message field can lie at an unaligned offset. The length is not
// checked here, so the message must hold four bytes from nAt on.
int32_t MsgInt(const uint8_t* p, int nAt) {
    int32_t v;
    std::memcpy(&v, p + nAt, sizeof(v));
    return v;
}

// Lines of the error log written at most once per run.
enum LoggedOnce : uint32_t {
    kLog260Cell = 1u << 0,
    kLog260Full = 1u << 1,
    kLog257Cell = 1u << 2,
};
// Holds the LoggedOnce bits already spent. They are not cleared here, so a message that keeps
// arriving with bad data cannot flood the log.
uint32_t g_dwPlayerFieldLogged = 0;

// Tests and spends the bit in one call, so ask only when the line is really about to be written.
bool FirstTime(LoggedOnce bit) {
    if (g_dwPlayerFieldLogged & bit)
        return false;
    g_dwPlayerFieldLogged |= bit;
    return true;
}

// Guards the indexing of m_NpcTable and m_NpcInfo, since a horse index may be -1 when there is no
// horse.
bool IsNpcSlot(int nSlot) {
    return nSlot >= 0 && nSlot < CMapBase::kNpcSlots;
}

void ClearInterfaceUniteFlag() {
    g_InterfaceManager.m_bUniteRequestPending = 0;
}

// The invitations of a player who leaves: the unite request closes its
// window; party, trade and guild requests are forgotten.
void DropInterfacePlayerRefs(int nId) {
    CInterfaceManager& ui = g_InterfaceManager;
    // An empty invitation also holds -1, so without this return the id -1 would match it and close
    // window 16.
    if (nId == -1)
        return;
    if (ui.m_nInviteValues[1] == nId) {
        ui.m_nInviteValues[1] = -1;
        if (ui.IsWindowShown(16))
            ui.CloseWindow(16);
    }
    for (int k : {0, 2, 3}) {
        if (ui.m_nInviteValues[k] == nId)
            ui.m_nInviteValues[k] = -1;
    }
}

} // namespace

// Everything that hangs on a character: its particle systems, billboards,
// balloon and over-head marks.
void CPcManager::DropPlayerVisuals(int nId) {
    g_ParticleManager.RemoveParticleSysOfTarget(nId, -1, 100.0f);
    g_BillboardManager.RemoveBillboardsOfTarget(nId, -1, 100.0f);
    g_ChatManager.RemovePlayerBalloon(nId);
    for (OverheadMark& mark : m_OverheadMark) {
        // Only marks without an NPC index are matched, so a mark over an NPC stays even if its
        // nUnique is the same number.
        if (mark.nKind != -1 && mark.nNpcIndex == -1 && mark.nUnique == nId)
            mark = OverheadMark{};
    }
}

// The billboards 16 to 19 are bound to the unique id, which is also the key DropPlayerVisuals
// removes them by.
void CPcManager::AddStandardBillboards(const CCharacter& chr) {
    for (int billboard = kStandardBillboardFirst; billboard <= kStandardBillboardLast; ++billboard)
        g_BillboardManager.AddBillboard(1.0f, billboard, chr.GetUniqueId(), -1, -1);
}

// The own id only refreshes the variant and a player already present only gets a new level; just
// an unknown id is built up. The build order matters: table entry, character, horse and link
// record, cell, partner, then visuals, because later steps read what earlier ones set. Bytes up to
// offset 161 are read, so the message must be at least 162 bytes long.
void CPcManager::OnSM_260(const uint8_t* pMsg) {
    const int id = MsgInt(pMsg, 8);
    if (id < 0)
        return;
    if (id == m_MyEntry.nUnique) {
        m_MyEntry.byVariant = pMsg[153];
        return;
    }
    const int present = FindPresent(id);
    if (present >= 0) {
        m_PcTable[present].byLevel = pMsg[152];
        return;
    }
    // Checked before a slot is claimed, so a rejected arrival leaves the table as it was.
    const int cell = MsgInt(pMsg, 12);
    if (!IsCellOnMap(cell)) {
        if (FirstTime(kLog260Cell)) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("SM_260: cell %d of player %d is not on the map (width %d)", cell, id,
                           m_nMapWidth);
        }
        return;
    }
    // Looking up the id -1 asks for a free entry; a result of kMaxPcs or more means there is none.
    const int i = FindPcIndex(-1);
    if (i >= kMaxPcs) {
        if (FirstTime(kLog260Full)) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("SM_260: the player table is full; player %d is not shown", id);
        }
        return;
    }

    // The entry. Of the 72-byte block only the named fields up to the six
    // part items are read.
    PcTableEntry& e = m_PcTable[i];
    InitPcEntry(e);
    constexpr size_t kNamedFields = offsetof(PcTableEntry, byHorseState);
    // The copy below relies on this layout: 52 bytes from message offset 20 to 71 land on the
    // fields before byHorseState. A field added or resized among them stops the build here instead
    // of shifting the values.
    static_assert(kNamedFields == 52);
    std::memcpy(&e, pMsg + 20, kNamedFields);
    // The copied name may fill its whole field without a terminator.
    e.szName[sizeof(e.szName) - 1] = '\0';
    // The single fields are set after the block copy, so the copy cannot overwrite them.
    e.nUnique = id;
    e.nPrevCell = e.nCell = cell;
    e.byAppearByte = pMsg[16];
    e.byLevel = pMsg[152];
    e.byVariant = pMsg[153];
    e.byHorseState = pMsg[103];
    e.byCommonLevel = pMsg[160];
    e.byCombatFlag = m_bOperatorMode ? 0 : pMsg[161];
    std::memcpy(e.byPartLevel, pMsg + 154, sizeof(e.byPartLevel));
    e.nGuild = MsgInt(pMsg, 140);
    g_GuildManager.RequestGuildInfo(e.nGuild, -1);
    // Job, gender and class step come with the copied block, so the body model can only be chosen
    // after it.
    e.nIndex = GetClassBodyModel(e.nJob, e.nGender, e.nClassStep);

    // The character.
    CCharacter& chr = m_PcCharacter[i];
    chr.m_bPC = 1;
    chr.m_nTableIndex = i;
    const uint8_t dir = pMsg[139];
    // Directions run from 0 to 7; a larger value such as 9 becomes 1.
    chr.m_nDir = dir <= 7 ? dir : 1;
    // A failure here comes before the map cells are marked and m_nPcCount is raised, so neither
    // has to be taken back.
    if (!chr.CreateNonPlayer()) {
        // No half-made player stays in the table.
        chr.Remove();
        InitPcEntry(e);
        return;
    }
    chr.EquipFromTableEntry();
    // Byte 102 wins: if 102 and 105 are both 1, the character gets state flag 5 and does not die.
    if (pMsg[102] == 1)
        chr.SetStateFlag(5, 1);
    else if (pMsg[105] == 1)
        chr.DieAtOnce();
    CharPcState& state = chr.CreatePcState();
    // State bytes 6, 7, 11, 3, 1 and 5 (counted from 1).
    state.flags[5] = pMsg[93];
    state.flags[6] = pMsg[94];
    state.flags[10] = pMsg[95];
    state.flags[2] = pMsg[96];
    state.flags[0] = pMsg[99];
    state.flags[4] = pMsg[101];

    // The link record, with the horse when it is out.
    CharLinkInfo link;
    link.byDisplay = pMsg[100];
    link.unite = pMsg[92];
    link.uniteUniq = MsgInt(pMsg, 108);
    link.uniteReq = 0;
    // The horse is spawned before the player receives the link record, because the record must
    // carry the horse's slot. If no slot is given, link and lkIdx keep their defaults and the
    // player appears without a horse.
    if (e.byHorseState >= 1) {
        e.nHorseKind = pMsg[124];
        e.nHorseTamed = pMsg[125];
        e.nHorseParamA = MsgInt(pMsg, 132);
        e.nHorseParamB = MsgInt(pMsg, 128);
        e.nHorseMode = 0;
        const int kind = e.nHorseTamed == 0 ? GetFreeHorseNpc(e.nHorseKind) : GetLinkChrIdx(i);
        // The horse is registered under the rider's id. RemovePc compares the slot's uniq with
        // that id before it removes the horse.
        const int horse = g_Map.SpawnLocalNpc(kind, id, cell, e.byAppearByte, pMsg + 112, i);
        if (IsNpcSlot(horse)) {
            CCharacter& horseChr = g_Map.m_NpcTable[horse];
            horseChr.m_LinkInfo.lkIdx = i;
            // Above state 1 the separate horse is hidden, and the player gets effect 32 at the end
            // of this method unless transparent.
            if (e.byHorseState > 1)
                horseChr.m_bInView = 0;
            // The arrival record named the horse (trailing blanks dropped).
            horseChr.m_LinkInfo.byDisplay = pMsg[104] == 1 ? 1 : pMsg[100];
            chr.StartUniteEffect();
            link.link = e.byHorseState;
            link.lkIdx = horse;
        }
    }
    // The player holds its own record from now on (a waiting unite keeps a
    // copy); it is placed before the unite marks are put at its feet.
    chr.SetLinkInfo(link);
    // A cell number is row times width plus column: cell 1205 on a map 500 wide is column 205, row
    // 2.
    chr.PlaceAtCell(cell % m_nMapWidth, cell / m_nMapWidth);
    LinkUnitePartner(i, link);

    // The value 13 marks the cell as taken by this player; RemovePc and OnSM_257 write 0 to the
    // cell in the entry, so nCell must stay the marked one.
    g_Map.MarkActorCells(13, i, cell, 1);
    SetPcAppearance(e.byHairColour, e.byHairStyle, e.byFace, id);
    e.byState = pMsg[137];
    // A transparent player gets none of the billboards or the extra model and horse effects below,
    // which would give its place away.
    const bool bTransparent = e.byState == 1;

    if (e.nIndex == 2) {
        if (chr.IsUniteLinked())
            chr.StartUniteEffect();
        if (!bTransparent) {
            g_ParticleManager.AddParticleSys(7, id, -1, -1, 0.0f, 100.0f, 0.0f, -1);
            g_BillboardManager.AddBillboard(1.0f, 29, id, -1, -1);
            g_BillboardManager.AddBillboard(1.0f, 30, id, -1, -1);
        }
    }
    ++m_nPcCount;
    // Must run before the next test, which reads m_bInView.
    UpdateOnePcVisibility(i);
    if (chr.m_bInView && pMsg[136] == 0 && !bTransparent)
        AddStandardBillboards(chr);

    // State 3 is a dead player and 150 adds nothing. Any other state is looked up in StateEffects,
    // which may fill at most the two entries provided.
    if (e.byState == 3) {
        chr.DieAtOnce();
    } else if (e.byState != 150) {
        StateEffect effects[2];
        int count = 0;
        if (StateEffects(e.byState, effects, &count)) {
            for (int k = 0; k < count; ++k)
                g_EffectManager.AddEffect(effects[k].fStart, effects[k].nSet, effects[k].nKind, 101.0f, id,
                                          -1);
        }
        if (e.byState == 8 || e.byState == 14)
            SetPcStateByte(id, e.byState, 1);
    }
    if (pMsg[138] == 21)
        g_ParticleManager.AddParticleSys(94, id, -1, -1, 1.2f, 100.0f, 0.0f, -1);
    if (e.byHorseState > 1 && !bTransparent)
        g_EffectManager.AddEffect(0.0f, 32, 0, 101.0f, id, -1);
}

// Joins a new player to its united partner in one of three ways. If the partner is the own
// character, both are linked at once. If it is not in the table, the link is queued under the new
// player's id. If it is present and had queued its own link, that link is taken up and both
// records name each other. The player must already be placed, since ground marks copy its world
// matrix.
void CPcManager::LinkUnitePartner(int i, const CharLinkInfo& link) {
    const int id = m_PcTable[i].nUnique;
    CCharacter& chr = m_PcCharacter[i];
    if (link.unite != 1 || link.uniteUniq == -1)
        return;
    CCharacter& me = m_MyCharacter;
    if (link.uniteUniq == m_MyEntry.nUnique) {
        me.m_LinkInfo.uniteUniq = id;
        // With a unite kind of its own, the own character is the one united into the other: its
        // body is hidden and the mark goes to the other player's place. Otherwise only the other
        // player shows the effect.
        if (me.GetUniteKind() != 0) {
            m_MyEntry.byShowBody = 0;
            me.m_LinkInfo.unite = 1;
            me.StartUniteEffect();
            g_Map.AddGroundMark(chr.m_matWorld, 1, -1, id);
            me.ShowUniteEffect();
        } else {
            chr.ShowUniteEffect();
        }
        // The horse effect belongs to whichever of the two has body model 2; if the own character
        // has another model, the other player shows it.
        if (me.m_LinkInfo.link == 1)
            (m_MyEntry.nIndex == 2 ? me : chr).ShowHorseKindEffect();
        ClearInterfaceUniteFlag();
        return;
    }
    const int j = FindPresent(link.uniteUniq);
    if (j < 0) {
        // The partner has not appeared yet: its arrival links the two.
        for (int k = 0; k < kPendingLinks; ++k) {
            if (m_PendingLinkId[k] == -1) {
                m_PendingLinkId[k] = id;
                m_PendingLink[k] = link;
                return;
            }
        }
        return;
    }
    int pending = -1;
    for (int k = 0; k < kPendingLinks; ++k) {
        // The search uses the partner's id, not the new one. Say player 70 arrives naming absent
        // player 80 and is queued as 70. When 80 arrives naming 70, entry 70 is found here and its
        // record is given 80 as partner.
        if (m_PendingLinkId[k] == link.uniteUniq) {
            pending = k;
            break;
        }
    }
    if (pending < 0)
        return; // the player keeps its own record and is placed and counted
    CCharacter& partner = m_PcCharacter[j];
    CharLinkInfo waiting = m_PendingLink[pending];
    waiting.uniteUniq = id;
    partner.SetLinkInfo(waiting);
    chr.m_LinkInfo.uniteUniq = link.uniteUniq;
    // The mark lies under the player who is not uniting: at the partner if the new player has a
    // unite kind, else at the new player.
    const bool bPlayerUnites = chr.GetUniteKind() != 0;
    const CCharacter& marked = bPlayerUnites ? partner : chr;
    g_Map.AddGroundMark(marked.m_matWorld, 1, -1, bPlayerUnites ? link.uniteUniq : id);
    const auto ridingModel2 = [](const CCharacter& c) {
        return c.GetModelIndex() == 2 && c.m_LinkInfo.link == 1;
    };
    // At most one effect is shown for the pair. A rider with model 2 comes before unite kind 101,
    // and the new player before the partner.
    if (ridingModel2(chr))
        chr.ShowHorseKindEffect();
    else if (ridingModel2(partner))
        partner.ShowHorseKindEffect();
    else if (chr.GetUniteKind() == kUniteKindRider)
        chr.ShowUniteEffect();
    else if (partner.GetUniteKind() == kUniteKindRider)
        partner.ShowUniteEffect();
    // The entry is freed only after its copy has been given to the partner, so the next waiting
    // player can use it.
    m_PendingLinkId[pending] = -1;
    m_PendingLink[pending].Clear();
}

void CPcManager::RenamePc(int nId, const char* pszName) {
    PcTableEntry* pEntry = nullptr;
    int nIndex = CNameTagCache::kOwnIndex;
    if (IsOwnId(nId)) {
        pEntry = &m_MyEntry;
        // The tag is redrawn by unique id, so the id passed in is replaced by the entry's own.
        nId = m_MyEntry.nUnique;
    } else {
        nIndex = FindPcIndex(nId);
        if (nIndex < 0 || nIndex >= kMaxPcs)
            return;
        pEntry = &m_PcTable[nIndex];
    }
    const char* name = pszName != nullptr ? pszName : "";
    // At most the field size is read, even from an unterminated name, and null counts as empty.
    // The field is zeroed before the copy so nothing of a longer old name remains; pszName must
    // therefore not point into this same szName.
    const int n = static_cast<int>(strnlen(name, sizeof(pEntry->szName)));
    std::memset(pEntry->szName, 0, sizeof(pEntry->szName));
    std::memcpy(pEntry->szName, name, static_cast<size_t>(DbcsCutLength(name, n, sizeof(pEntry->szName))));
    g_ChatManager.m_NameTags.Redraw(nId, CNameTagCache::GetTagFlags(nIndex));
}

// Balloon, shop sign and name tag go first, even for a player who is not in the table. The entry
// and the character are reset last, because the steps between still read the cell, the horse and
// the partner from them.
void CPcManager::RemovePc(int nId) {
    g_ChatManager.RemovePlayerBalloon(nId);
    g_ChatManager.RemoveShopSign(nId, 1);
    g_ChatManager.m_NameTags.SetUsed(nId, 0);
    const int i = FindPresent(nId);
    if (i < 0)
        return;
    PcTableEntry& e = m_PcTable[i];
    CCharacter& chr = m_PcCharacter[i];
    RemoveGuildSkinUser(nId);
    g_Map.MarkActorCells(0, i, e.nCell, 1);

    // The ridden horse goes with its rider.
    const int horse = chr.m_LinkInfo.lkIdx;
    // The slot may meanwhile hold another NPC, so it is emptied only if it still carries the
    // rider's id.
    if (chr.m_LinkInfo.link >= 1 && IsNpcSlot(horse) && g_Map.m_NpcInfo[horse].uniq == nId) {
        g_Map.MarkActorCells(0, horse, g_Map.m_NpcInfo[horse].cell, 0);
        g_Map.m_NpcTable[horse].Remove();
        g_Map.m_NpcInfo[horse] = NpcInfo{};
        --g_Map.m_nNpcCount;
    }
    DropPlayerVisuals(nId);

    CCharacter& me = m_MyCharacter;
    // If the own character was united with the leaver it stands alone again: the link is cut, the
    // body is shown and, with a unite kind, the model scale is restored.
    if (me.m_LinkInfo.uniteUniq == nId) {
        me.m_LinkInfo.unite = 0;
        me.m_LinkInfo.uniteUniq = -1;
        m_nUnitePartner = -1;
        m_MyEntry.byShowBody = 1;
        DropPlayerVisuals(m_MyEntry.nUnique);
        if (me.GetUniteKind() != 0) {
            const plat::Vec3 scale = g_Player_Manager.GetModelScale(&me);
            me.m_vScale[0] = scale.x;
            me.m_vScale[1] = scale.y;
            me.m_vScale[2] = scale.z;
        }
    }
    const int partnerId = chr.m_LinkInfo.uniteUniq;
    const int j = partnerId == -1 || partnerId == m_MyEntry.nUnique ? -1 : FindPresent(partnerId);
    // A partner in the table leaves together with this player. The test against i keeps a record
    // that names itself from being removed and counted down twice.
    if (j >= 0 && j != i) {
        DropPlayerVisuals(partnerId);
        g_Map.MarkActorCells(0, j, m_PcTable[j].nCell, 1);
        m_PcCharacter[j].Remove();
        InitPcEntry(m_PcTable[j]);
        --m_nPcCount;
    }
    // A link that waited for a partner goes with the player.
    for (int k = 0; k < kPendingLinks; ++k) {
        if (m_PendingLinkId[k] == nId) {
            m_PendingLinkId[k] = -1;
            m_PendingLink[k].Clear();
        }
    }

    DropInterfacePlayerRefs(nId);
    if (g_InterfaceManager.m_nTradePartner == nId)
        g_InterfaceManager.m_nTradePartner = -1;
    chr.Remove();
    InitPcEntry(e);
    --m_nPcCount;
}

void CPcManager::OnSM_262(const uint8_t* pMsg) {
    RemovePc(MsgInt(pMsg, 8));
}

void CPcManager::OnSM_393(const uint8_t* pMsg) {
    const int id = MsgInt(pMsg, 8);
    const int i = FindPresent(id);
    if (i < 0)
        return;
    CCharacter& chr = m_PcCharacter[i];
    if (!chr.m_bActive)
        return;
    // The emoticon is drawn over the head from the emoticon sheet.
    chr.SetEmoticon(pMsg[12]);
    ShowEmoticonMark(id, pMsg[12]);
}

// Byte 12 is both command and value: 254 and 255 are commands, anything else is stored as the new
// state. The word at offset 14 matters only for 255, and only its low byte: 0x0103 sets variant 3.
void CPcManager::OnSM_398(const uint8_t* pMsg) {
    const int id = MsgInt(pMsg, 8);
    const uint8_t kind = pMsg[12];
    uint16_t value;
    std::memcpy(&value, pMsg + 14, sizeof(value));
    PcTableEntry* e = nullptr;
    CCharacter* chr = nullptr;
    if (id == m_MyEntry.nUnique) {
        e = &m_MyEntry;
        chr = &m_MyCharacter;
    } else if (const int i = FindPresent(id); i >= 0) {
        e = &m_PcTable[i];
        chr = &m_PcCharacter[i];
    } else {
        return;
    }
    switch (kind) {
    case 254:
        chr->ResetActions();
        AddStandardBillboards(*chr);
        break;
    case 255:
        e->byVariant = static_cast<uint8_t>(value & 0xFF);
        break;
    default:
        e->byState = kind;
        break;
    }
}

void CPcManager::OnPcHitShown(int nId) {
    CCharacter* chr = IsOwnId(nId) ? &m_MyCharacter : GetPcCharacter(nId);
    // An id without a character is ignored, as when the player left before the hit was shown.
    if (chr != nullptr)
        chr->OnDamageTextDone();
}

// Fills out in every case; uniq stays -1 when there is nobody to aim at, so callers must test it
// before using the rest.
void CPcManager::MakeTargetAction(CharAction& out, int nId) {
    out = CharAction{};
    out.Clear();
    out.code = kAttackAction;
    out.uniq = -1;
    const PcTableEntry* e = nullptr;
    const CCharacter* chr = nullptr;
    int index = kOwnIndex;
    if (IsOwnId(nId)) {
        e = &m_MyEntry;
        chr = &m_MyCharacter;
    } else {
        int j = FindPresent(nId);
        if (j < 0 || !m_PcCharacter[j].m_bActive)
            return;
        // A player united into another is aimed at through its partner.
        if (m_PcCharacter[j].m_LinkInfo.unite == 1) {
            // From here on all data come from the partner, including the activity and transparency
            // checks, so a united player cannot be aimed at if its partner cannot.
            j = FindPresent(m_PcCharacter[j].m_LinkInfo.uniteUniq);
            if (j < 0 || !m_PcCharacter[j].m_bActive)
                return;
        }
        if (m_PcCharacter[j].GetMode() == 1)
            return; // drawn transparent
        index = j;
        e = &m_PcTable[j];
        chr = &m_PcCharacter[j];
    }
    // The fields carry other things than their names suggest: target is the class step, kind the
    // table index or kOwnIndex, and step the world position.
    out.target = e->nClassStep;
    out.kind = index;
    out.uniq = e->nUnique;
    if (m_nMapWidth > 0 && e->nCell >= 0) {
        out.cellX = e->nCell % m_nMapWidth;
        out.cellZ = e->nCell / m_nMapWidth;
    }
    out.step[0] = chr->m_matWorld.m[3][0];
    out.step[1] = chr->m_matWorld.m[3][1];
    out.step[2] = chr->m_matWorld.m[3][2];
}

// Takes the cell a player has reached and the cell it is heading for. Other players get a walk
// action there, and their horse and united partner are carried along. For the own character only
// the grid cell is noted, unless the destination is 0, which places it on the cell at once.
void CPcManager::OnSM_257(const uint8_t* pMsg) {
    const int id = MsgInt(pMsg, 8);
    const int cell = MsgInt(pMsg, 12);
    const int to = MsgInt(pMsg, 16);
    if (id < 0)
        return;
    const bool bOwn = id == m_MyEntry.nUnique;
    const int i = bOwn ? -1 : FindPresent(id);
    if (!bOwn && i < 0) {
        // The move itself is dropped; the player can be shown once its arrival record comes.
        g_Session.SendPlayerInfoRequest(id);
        return;
    }
    if (!IsCellOnMap(cell)) {
        if (FirstTime(kLog257Cell)) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("SM_257: cell %d of player %d is not on the map (width %d)", cell, id,
                           m_nMapWidth);
        }
        return;
    }
    const int w = m_nMapWidth;
    if (bOwn) {
        m_nMyGridCell = cell;
        if (to != 0)
            return;
        m_MyEntry.nPrevCell = m_MyEntry.nCell = cell;
        m_MyCharacter.ResetActions();
        PlaceMyCharacterAtCell(cell);
        g_Camera.UpdateView();
        // After the jump to a new place the old target no longer holds, so it is cleared.
        m_bTargetIsPc = 0;
        m_bTargetMarked = 0;
        m_nTargetIndex = -1;
        m_nTargetGauge = 100;
        return;
    }

    PcTableEntry& e = m_PcTable[i];
    CCharacter& chr = m_PcCharacter[i];
    e.nPrevCell = e.nCell;
    e.nCell = cell;
    // The old cell is released before the new one is marked. If both are the same cell, the
    // reverse order would leave it unmarked.
    g_Map.MarkActorCells(0, i, e.nPrevCell, 1);
    g_Map.MarkActorCells(13, i, e.nCell, 1);
    chr.m_nDir = static_cast<uint8_t>(chr.GetDirBetweenCells(e.nCell, e.nPrevCell));
    // A destination off the map falls back to the reached cell. On a map 500 wide, destination
    // 2310 gives column 310, row 4.
    const int target = IsCellOnMap(to) ? to : cell;
    CharAction walk = {};
    walk.Clear();
    walk.code = kMoveAction;
    walk.cellX = target % w;
    walk.cellZ = target / w;
    chr.SetActionEvent(walk);
    const int horse = chr.m_LinkInfo.lkIdx;
    // The horse follows the rider's direction and cells, or the two would drift apart.
    if (chr.m_LinkInfo.link != 0 && IsNpcSlot(horse)) {
        g_Map.m_NpcTable[horse].m_nDir = chr.m_nDir;
        g_Map.m_NpcInfo[horse].fromCell = e.nPrevCell;
        g_Map.m_NpcInfo[horse].cell = e.nCell;
    }

    // The united partner moves with the player.
    const int partnerId = chr.m_LinkInfo.uniteUniq;
    if (partnerId == -1)
        return;
    // A partner and its horse are set straight onto the new cell; they get no walk action of their
    // own.
    const auto carryHorse = [&](const CCharacter& rider) {
        const int slot = rider.m_LinkInfo.lkIdx;
        if (rider.m_LinkInfo.link == 0 || !IsNpcSlot(slot))
            return;
        g_Map.m_NpcInfo[slot].fromCell = e.nPrevCell;
        g_Map.m_NpcInfo[slot].cell = e.nCell;
        g_Map.m_NpcTable[slot].m_Pos.SetCell(e.nCell % w, e.nCell / w);
    };
    // Being carried counts as moving for the own character: the visible area is refreshed, game
    // windows close and an open trade is left.
    if (partnerId == m_MyEntry.nUnique) {
        m_MyEntry.nPrevCell = e.nPrevCell;
        m_MyEntry.nCell = e.nCell;
        m_nMyGridCell = e.nCell;
        const int x = GetMyCellX(1), z = GetMyCellY(1);
        m_MyCharacter.m_Pos.SetCell(x, z);
        g_Map.UpdateVisibleArea(x, z, 1, 0);
        g_InterfaceManager.CloseGameWindows(1);
        if (g_InterfaceManager.m_nTradePartner != -1)
            g_Session.SendLeaveTrade();
        carryHorse(m_MyCharacter);
        return;
    }
    const int j = FindPresent(partnerId);
    if (j < 0 || !m_PcCharacter[j].m_bActive)
        return;
    m_PcTable[j].nPrevCell = e.nPrevCell;
    m_PcTable[j].nCell = e.nCell;
    m_PcCharacter[j].m_Pos.SetCell(e.nCell % w, e.nCell / w);
    carryHorse(m_PcCharacter[j]);
}
