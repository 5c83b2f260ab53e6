/*
 * Sets up a character's parts, scale, motion and equipment from the shared tables. CreateNonPlayer
 * is the entry for NPCs and, despite its name, for players too: it fills default parts first and
 * then lets SetupHorseGear replace some of them for an NPC. Horse gear comes from the NPC table,
 * the select-screen list or the own current horse, and SetHorsePart writes it into the part
 * arrays. EquipFromTableEntry does the matching work for players, from the codes in their table
 * entry.
 */
#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/HorseLook.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/FrameTime.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <algorithm>

namespace {

CharMaterial PartMaterialOf(const ItemMaterial& m) {
    CharMaterial out;
    out.diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
    out.ambient = {m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]};
    out.specular = {m.specular[0], m.specular[1], m.specular[2], m.specular[3]};
    out.emissive = {m.emissive[0], m.emissive[1], m.emissive[2], m.emissive[3]};
    out.power = m.power;
    return out;
}

NpcInfo* SetupNpcInfo(const CCharacter& c) {
    // Null for players and for indices outside the table, so callers must test the result.
    if (c.m_bPC || c.m_nTableIndex < 0 || c.m_nTableIndex >= CMapBase::kNpcSlots)
        return nullptr;
    return &g_Map.m_NpcInfo[c.m_nTableIndex];
}

PcTableEntry* SetupPcEntry(const CCharacter& c) {
    if (!c.m_bPC)
        return nullptr;
    // The own index has its own entry and is tested before the table range.
    if (c.m_nTableIndex == CCharacter::kOwnIndex)
        return &g_Pc.m_MyEntry;
    if (c.m_nTableIndex < 0 || c.m_nTableIndex >= CPcManager::kMaxPcs)
        return nullptr;
    return &g_Pc.m_PcTable[c.m_nTableIndex];
}

// The equipment state of an own-horse entry: 1 once it was loaded.
int HorseEntryGearState(const HorseInfo& entry) {
    return entry.loaded;
}

// The two gear codes of an own-horse entry: the ordinary ones with the
// alternative ones in place of empty codes, or the reverse while the
// alternative look is on.
void HorseEntryGear(const HorseInfo& entry, int& nA, int& nB) {
    // Slots 0 and 1 hold the ordinary codes, 2 and 3 the alternative ones. With the overlay on,
    // first is 2 and second 0, so nA tries slot 2 and then 0, and nB slot 3 and then 1.
    const int first = g_Pc.m_bShowHorseOverlay == 1 ? 2 : 0;
    const int second = 2 - first;
    nA = entry.gear[first].m_Item.nItemCode;
    if (nA == 0)
        nA = entry.gear[second].m_Item.nItemCode;
    nB = entry.gear[first + 1].m_Item.nItemCode;
    if (nB == 0)
        nB = entry.gear[second + 1].m_Item.nItemCode;
}

// The own-horse entry a select-screen horse shows, null outside the list.
const HorseInfo* SelectHorseEntry(const NpcInfo& info) {
    // Here equipItem0 is read as an index into the horse list, not as a gear code as in
    // SetupHorseGear's ordinary case.
    const int n = info.equipItem0;
    return n >= 0 && n < CHorseList::kEntryCount ? &g_HorseList.m_Horse[n] : nullptr;
}

} // namespace

void CCharacter::SetupDefaultParts() {
    // Capped at kParts, the size of the part arrays, since a model may report more parts.
    const int parts = std::min(g_Player_Manager.GetPartCount(this, 0), static_cast<int>(kParts));
    for (int i = 0; i < parts; ++i) {
        m_nPartItem[i] = g_Player_Manager.GetDefaultPart(this, i);
        m_nPartMesh[i] = g_Player_Manager.GetPartMesh(this, i);
        m_nPartTex[i] = g_Player_Manager.GetPartTexture(this, i);
        m_PartMtrl[i] = PartMaterialOf(g_Player_Manager.GetPartMaterial(this, i));
    }
}

// Returns false for a player without a table index or whose entry has index -1. Both exits come
// after CreatePcState but before the sort entry and m_bActive, so such a character is not
// activated.
bool CCharacter::CreateNonPlayer() {
    if (m_bPC) {
        CreatePcState();
        if (m_nTableIndex == -1) {
            g_DebugConsole.Log("\n RuvoMsg : CreateNonPlayer() - m_nTableIndex(%d)", m_nTableIndex);
            return false;
        }
        const PcTableEntry* entry = SetupPcEntry(*this);
        const int index = entry != nullptr ? entry->nIndex : -1;
        if (index == -1) {
            g_DebugConsole.Log("\n RuvoMsg : CreateNonPlayer() - g_Pc.m_PcTable[m_nTableIndex].nIndex(%d)",
                               index);
            return false;
        }
    }
    const int model = GetModelIndex();
    // NPC data is loaded before the default parts are asked for.
    if (!m_bPC)
        g_Player_Manager.LoadNpcData(model);

    SetupDefaultParts();

    const NpcInfo* info = SetupNpcInfo(*this);
    // Model 109 with race -4 has a fixed scale instead of the model's own.
    if (model == 109 && info != nullptr && info->race == -4) {
        m_vScale[0] = m_vScale[1] = m_vScale[2] = 0.7f;
    } else {
        const plat::Vec3 scale = g_Player_Manager.GetModelScale(this);
        m_vScale[0] = scale.x;
        m_vScale[1] = scale.y;
        m_vScale[2] = scale.z;
    }

    if (m_bPC) {
        if (model >= 0 && model < Player_Manager::kPlayerModelCount)
            for (int i = 0; i < 3; ++i)
                m_pPcState->holdBone[i] = g_Player_Manager.m_ChrAttr[model].bone[i];
    } else {
        if (model == 3 && m_nPartMesh[0] >= 0 && m_nPartMesh[0] < Player_Manager::kMeshCount)
            m_nFrameLast = static_cast<int32_t>(std::max<int64_t>(
                int64_t{g_Player_Manager.m_Meshes[m_nPartMesh[0]].m_Header.nKeyCount} - 1, -1));
        // Runs after SetupDefaultParts, which would otherwise overwrite the gear.
        SetupHorseGear();
    }

    g_Player_Manager.AddChrSortEntry(m_bPC, static_cast<int16_t>(m_nTableIndex));
    SetMotion(m_bPC ? 0 : 3);
    m_dwFrameStart = m_dwIdleTime = LoadFrameTime();
    m_bActive = 1;
    return true;
}

void CCharacter::EquipFromTableEntry() {
    const PcTableEntry* entry = SetupPcEntry(*this);
    if (entry == nullptr)
        return;
    if ((GetUniteKind() != 0 || GetJob() == 30) && m_pUniteEffect == nullptr)
        CreateUniteEffect();
    // Weapon and shield first, then the body parts.
    static constexpr int kOrder[6] = {0, 1, 4, 5, 2, 3};
    // The loop reads a copy, so all six codes stay as they were at the start whatever
    // EquipItemModel does to the entry.
    const PcTableEntry copy = *entry;
    for (const int i : kOrder)
        EquipItemModel(copy.nPartItem[i], -1, 255);
}

void CCharacter::DieAtOnce() {
    // A character already in the death action keeps its current frame.
    if (m_Action.code == CharAction::kDeath)
        return;
    m_Action.code = CharAction::kDeath;
    m_NextAction.Clear();
    SetMotion(21);
    // Jumps to the end of the motion, so the character lies dead without playing the fall.
    m_nFrame = m_nFrameLast;
}

void CCharacter::SetupHorseGear() {
    const NpcInfo* info = SetupNpcInfo(*this);
    if (info == nullptr)
        return;
    int look = info->equipLook;
    int gearA = info->equipItem0;
    int gearB = info->equipItem1;
    int state = info->equipState;
    // The select screen and the own horse replace the table's look, gear and state; other horses
    // use the table values as read above.
    if (g_App.m_nGameMode == CClientApp::kModeCharacterSelect) {
        const HorseInfo* entry = SelectHorseEntry(*info);
        if (entry == nullptr)
            return;
        look = entry->look;
        HorseEntryGear(*entry, gearA, gearB);
        state = 1;
    } else if (m_LinkInfo.lkIdx == kOwnIndex && g_HorseList.Current() != nullptr) {
        const HorseInfo& entry = *g_HorseList.Current();
        look = entry.look;
        HorseEntryGear(entry, gearA, gearB);
        state = HorseEntryGearState(entry);
    }

    // Only states 1 to 3 and negative ones go on to set parts.
    if (state == 0 || state > 3)
        return;
    // This unnamed horse gets item 243 as its first part in place of the body look.
    if (state == 1 && info->idx == 295 && info->name[0] == '\0' && look < 32 && look != 14)
        m_nPartItem[0] = 243;
    else
        SetHorsePart(2, look);

    // The variant follows the look, so the same gear code can lead to different models on
    // different horses.
    const int variant = GetHorseGearVariant(static_cast<uint8_t>(look));
    const int codes[2] = {gearA, gearB};
    for (int slot = 0; slot < 2; ++slot) {
        const uint32_t code = static_cast<uint32_t>(codes[slot]);
        if (code == 0)
            continue;
        // Only the low byte of the code is a key here: 0x0105 searches with 5. A result of -1
        // leaves the part as it was.
        const int m = g_Player_Manager.FindItemModelByKeys(
            static_cast<uint8_t>(Player_Manager::GetItemType(code)), 4, static_cast<uint8_t>(code & 0xFF),
            static_cast<uint8_t>(variant));
        if (m != -1)
            SetHorsePart(slot, m);
    }
}

// Sets gear alone and leaves the body look untouched; it acts only on race -3 horses of the select
// screen.
void CCharacter::SetupSelectHorseGear() {
    const NpcInfo* info = SetupNpcInfo(*this);
    if (g_App.m_nGameMode != CClientApp::kModeCharacterSelect || info == nullptr || info->race != -3)
        return;
    const HorseInfo* entry = SelectHorseEntry(*info);
    if (entry == nullptr)
        return;
    int gear[2];
    HorseEntryGear(*entry, gear[0], gear[1]);
    const int variant = GetHorseGearVariant(entry->look);
    for (int slot = 0; slot < 2; ++slot) {
        const uint32_t code = static_cast<uint32_t>(gear[slot]);
        if (code == 0)
            continue;
        const int m = g_Player_Manager.FindItemModelByKeys(
            static_cast<uint8_t>(Player_Manager::GetItemType(code)), 4, static_cast<uint8_t>(code & 0xFF),
            static_cast<uint8_t>(variant));
        if (m != -1)
            SetHorsePart(slot, m);
    }
}

void CCharacter::SetHorsePart(int nSlot, int nValue) {
    int part = -1;
    // Slots 0, 5 and 7 lead to part 2, slots 1, 6 and 8 to part 3. Slots 2 and 4 carry a body
    // look, and other numbers are ignored.
    switch (nSlot) {
    case 0:
    case 1:
        part = nSlot + 2;
        break;
    case 5:
    case 7:
        part = 2;
        break;
    case 6:
    case 8:
        part = 3;
        break;
    case 2:
    case 4:
        break;
    default:
        return;
    }
    if (part >= 0) {
        // Zero empties the part: item, mesh and texture all become -1.
        if (nValue != 0) {
            m_nPartItem[part] = nValue;
            m_nPartMesh[part] = g_Player_Manager.GetPartMesh(this, part);
            m_nPartTex[part] = g_Player_Manager.GetPartTexture(this, part);
        } else {
            m_nPartItem[part] = m_nPartMesh[part] = m_nPartTex[part] = -1;
        }
        return;
    }

    // The body look.
    const HorseBodyItems body = GetHorseBodyItems(static_cast<uint8_t>(nValue));
    // -1 in the body items keeps the present part.
    if (body.part0 != -1)
        m_nPartItem[0] = body.part0;
    if (body.part1 != -1)
        m_nPartItem[1] = body.part1;
    // The item models are loaded before meshes and textures are looked up from them. Only the
    // first two parts are looked up anew, as the body look changes no others.
    const int parts = std::min(g_Player_Manager.GetPartCount(this, 0), static_cast<int>(kParts));
    for (int i = 0; i < parts; ++i)
        if (m_nPartItem[i] != -1)
            g_Player_Manager.LoadNpcItemModel(m_nPartItem[i]);
    for (int i = 0; i < std::min(parts, 2); ++i) {
        m_nPartMesh[i] = g_Player_Manager.GetPartMesh(this, i);
        m_nPartTex[i] = g_Player_Manager.GetPartTexture(this, i);
    }
    for (int i = 0; i < parts; ++i) {
        // Indices from the NPC base up are loaded by their distance from it: base + 7 loads mesh
        // 7.
        if (m_nPartMesh[i] >= Player_Manager::kNpcMeshBase)
            g_Player_Manager.LoadNpcMesh(m_nPartMesh[i] - Player_Manager::kNpcMeshBase);
        if (m_nPartTex[i] >= Player_Manager::kNpcTextureBase)
            g_Player_Manager.LoadNpcTexture(m_nPartTex[i] - Player_Manager::kNpcTextureBase);
    }
}
