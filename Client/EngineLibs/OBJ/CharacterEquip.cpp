// Equipment: the item models on a character's parts and in its hands, hair,
// face and colour, the body kind and the appear fade.
#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"
#include "net/ClientSession.h"
#include "platform/TextEncoding.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <algorithm>
#include <cstdio>

namespace {

// Maps item codes to models and keeps a character's hands, body parts, hair, face and materials in
// step with them. Type and subtype choose the place: hand items go to the held slots of the player
// state, the others replace the part whose current item has the same type and subtype. Changing a
// part item takes effect only once its mesh and texture are read again, so the setters end with
// that step. Attribute lookups give -1 for a model outside the table, which lets an empty hand be
// tested like any other item.
int EquipAttr(int nModel, int nAttr) {
    if (nModel < 0 || nModel >= Player_Manager::kItemModelCount)
        return -1;
    return g_Player_Manager.m_ItemModels[nModel].m_Attr[nAttr];
}

int EquipType(int nModel) {
    return EquipAttr(nModel, CItemModel::kAttrType);
}

int EquipSubtype(int nModel) {
    return EquipAttr(nModel, CItemModel::kAttrSubType);
}

// The entry of a player (own at 256); null for NPCs and outside the table.
PcTableEntry* EquipEntry(const CCharacter& c) {
    if (!c.m_bPC)
        return nullptr;
    if (c.m_nTableIndex == CCharacter::kOwnIndex)
        return &g_Pc.m_MyEntry;
    if (c.m_nTableIndex >= 0 && c.m_nTableIndex < CPcManager::kMaxPcs)
        return &g_Pc.m_PcTable[c.m_nTableIndex];
    return nullptr;
}

plat::GfxMaterial ToMaterial(const ItemMaterial& m) {
    plat::GfxMaterial out;
    out.diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
    out.ambient = {m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]};
    out.specular = {m.specular[0], m.specular[1], m.specular[2], m.specular[3]};
    out.emissive = {m.emissive[0], m.emissive[1], m.emissive[2], m.emissive[3]};
    out.power = m.power;
    return out;
}

// Body-part items that every body kind wears as its model's default.
bool IsDefaultRangeItem(int nItem) {
    return (nItem >= 2 && nItem <= 4) || (nItem >= 424 && nItem <= 426) || (nItem >= 1561 && nItem <= 1563) ||
           (nItem >= 1566 && nItem <= 1568);
}

// The debugger line of an item code without item model.
const char* UnknownItemLine() {
    return plat::Cp949Literal("\n\n모르는 아이템이야!!!!!!!!!!!!!\n\n").c_str();
}

// At most the six part slots, whatever the model's part count says.
int EquipPartLimit(const CCharacter& c) {
    return std::clamp(g_Player_Manager.GetPartCount(&c, 1), 0, static_cast<int>(CCharacter::kParts));
}

} // namespace

// Returns 0 both for the empty code and for an unknown one; only the unknown one writes the
// debugger line.
int CCharacter::CheckItemCode(int nItemCode) {
    if (nItemCode == 0)
        return 0;
    const int m = g_Player_Manager.FindItemModel(static_cast<uint32_t>(nItemCode), this);
    if (m == -1) {
        WriteDebugOutput(UnknownItemLine());
        return 0;
    }
    return m;
}

// Needs a player state, which EquipItemModel checks before calling. The slots are kept consistent
// here: putting an item in one hand clears whatever in the other can't be held along with it.
bool CCharacter::EquipHands(int nModel, int nType, int nSubtype) {
    CharPcState& st = *m_pPcState;
    const int model = GetModelIndex();
    const bool bPairedBody = model == 3 || model == 4;
    if (nType == 0) {
        st.held[0] = nModel;
        if (bPairedBody) {
            st.held[1] = -1;
            if (nSubtype == 3) {
                // The off hand's twin follows the weapon's model in the player range.
                const int twin = nModel + 1;
                // The twin is the next table entry, so model 120 pairs with 121. It must lie below
                // the NPC items and be loaded, otherwise the off hand stays empty and the weapon
                // is still equipped.
                if (twin < Player_Manager::kNpcItemBase && g_Player_Manager.m_ItemModels[twin].m_bLoaded)
                    st.held[1] = twin;
                else
                    ErrorLogPrintf("item model %d: no paired model %d for the off hand", nModel, twin);
            }
            if (nSubtype == 3) {
                // The factor sets where the trail's base edge lies between the blade's ends; 1.0
                // uses the far end itself. This must follow the choice of the twin, whose own mesh
                // supplies the second hand's anchors.
                ComputeTrailAnchors(0, nModel, 0.3f);
                if (st.held[1] != -1)
                    ComputeTrailAnchors(1, st.held[1], 0.3f);
            } else if (nSubtype == 1 || nSubtype == 2 || nSubtype == 5) {
                ComputeTrailAnchors(0, nModel, 0.33f);
            } else if (nSubtype > 5) {
                ComputeTrailAnchors(0, nModel, 1.0f);
            }
        } else {
            // On the other bodies a type 0 weapon pushes out only a type 1 item; anything else in
            // the second slot stays.
            if (EquipType(st.held[1]) == 1)
                st.held[1] = -1;
            ComputeTrailAnchors(0, nModel, nSubtype == 1 ? 0.33f : 1.0f);
        }
        return true;
    }
    if (nType == 1) {
        st.held[1] = nModel;
        // A type 1 item empties the first hand unless that holds type 3, subtype 4, the one
        // combination allowed beside it.
        if (!(EquipType(st.held[0]) == 3 && EquipSubtype(st.held[0]) == 4))
            st.held[0] = -1;
        return true;
    }
    // Type 3 on the other body models.
    if (nSubtype == 4) {
        st.held[0] = nModel;
    } else if (nSubtype == 12) {
        // Subtype 12 is worn as part 5, not held, so it needs a part refresh and leaves both hands
        // alone.
        m_nPartItem[5] = nModel;
        RefreshPart(5);
    } else {
        st.held[1] = nModel;
    }
    return true;
}

// The slot is found through the item already in it, so a part must hold something of the right
// kind to be replaceable. This is why removal puts a default item back instead of -1. Without a
// match nothing changes.
void CCharacter::EquipPartByType(int nModel, int nType, int nSubtype) {
    const int parts = EquipPartLimit(*this);
    for (int i = 0; i < parts; ++i) {
        const int item = m_nPartItem[i];
        if (EquipType(item) == nType && EquipSubtype(item) == nSubtype) {
            m_nPartItem[i] = nModel;
            RefreshPart(i);
            return;
        }
    }
}

int CCharacter::EquipItemModel(int nItemCode, int /*nUnused*/, uint8_t byUpgrade) {
    if (nItemCode == 0)
        return -1;
    const int m = g_Player_Manager.FindItemModel(static_cast<uint32_t>(nItemCode), this);
    if (m == -1)
        return -1;
    const int type = EquipType(m), sub = EquipSubtype(m);
    const int model = GetModelIndex();
    const bool bPairedBody = model == 3 || model == 4;
    const bool bHands = type == 0 || type == 1 || (type == 3 && !bPairedBody);
    if (bHands) {
        if (m_pPcState == nullptr)
            return -1;
        EquipHands(m, type, sub);
    } else {
        EquipPartByType(m, type, sub);
    }
    // Outside the world mode the result is -1 although the item is already on, so -1 doesn't prove
    // that nothing was equipped.
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return -1;
    if (GetHeldItem(0) != -1 && GetHeldItem(1) != -1 && m_Action.code != 257)
        SetMotion(0);
    // 255 means that no upgrade level was given, and the stored one is kept.
    if (byUpgrade != 255)
        g_Pc.SetPcUpgradeLevel(m_nTableIndex, GetWeaponClass(m), byUpgrade);
    return 0;
}

// Gives the item that takes a removed one's place. Types without a default, and models outside the
// player range, get nItem back, so the part keeps what it had.
int CCharacter::DefaultPartItem(int nType, int nSubtype, int nItem) const {
    const int model = GetModelIndex();
    if (model < 0 || model >= Player_Manager::kPlayerModelCount)
        return nItem;
    const ChrAttr& attr = g_Player_Manager.m_ChrAttr[model];
    (void)nSubtype;
    switch (nType) {
    case 2:
        return attr.part[0];
    case 6:
        return attr.part[1];
    case 5:
        return attr.part[2];
    case 4: {
        // Model 2 has its default for this type split over two bytes, low byte first: 0x2C and
        // 0x01 give 300. The 16-bit cast makes 0xFFFF come out as -1.
        if (model == 2)
            return static_cast<int16_t>(attr.bone[0] | attr.bone[1] << 8);
        const PcTableEntry* entry = EquipEntry(*this);
        return g_GameRules.GetHairStyleMesh(model, entry != nullptr ? entry->byHairStyle : 0);
    }
    default:
        return nItem;
    }
}

int CCharacter::RemoveItemModel(int nItemCode) {
    const int m =
        nItemCode == 0 ? -1 : g_Player_Manager.FindItemModel(static_cast<uint32_t>(nItemCode), this);
    if (m == -1) {
        if (nItemCode != 0)
            WriteDebugOutput(UnknownItemLine());
        return -1;
    }
    const int type = EquipType(m), sub = EquipSubtype(m);
    const int model = GetModelIndex();
    CharPcState* st = m_pPcState.get();
    if (type == 0 || type == 1 || type == 3) {
        if (st == nullptr)
            return -1;
        if (type == 0) {
            // A slot is cleared only if it still holds this very model, so a late removal can't
            // take off an item equipped since.
            if (st->held[0] == m) {
                st->held[0] = -1;
                // The twin was added together with the weapon and has to leave with it.
                if ((model == 3 || model == 4) && sub == 3)
                    st->held[1] = -1;
            }
        } else if (type == 1) {
            if (st->held[1] == m)
                st->held[1] = -1;
        } else if (sub == 4) {
            if (st->held[0] == m)
                st->held[0] = -1;
        } else if (sub == 12) {
            if (m_nPartItem[5] == m && model >= 0 && model < Player_Manager::kPlayerModelCount) {
                m_nPartItem[5] = g_Player_Manager.m_ChrAttr[model].part[3];
                RefreshPart(5);
            }
        } else if (st->held[1] == m) {
            st->held[1] = -1;
        }
    } else {
        const int parts = EquipPartLimit(*this);
        for (int i = 0; i < parts; ++i) {
            if (m_nPartItem[i] != m)
                continue;
            m_nPartItem[i] = DefaultPartItem(type, sub, m);
            RefreshPart(i);
            break;
        }
    }
    // Reached after part items too, so a character with empty hands also gets the flag cleared and
    // its motion reset, unless action 257 is running.
    if (st != nullptr && st->held[0] == -1 && st->held[1] == -1) {
        st->flags[4] = 0; // the weapon is no longer drawn
        if (m_Action.code != 257)
            SetMotion(0);
    }
    return 0;
}

void CCharacter::UnequipItem(int nItemCode, int nSerial) {
    if (nItemCode == 0 || g_Player_Manager.FindItemModel(static_cast<uint32_t>(nItemCode), this) == -1)
        return;
    // For the own character the interface must still list this code and serial as equipped; other
    // characters have no such check. The model test above keeps unknown codes from reaching the
    // debugger line in RemoveItemModel.
    if (m_bPC && m_nTableIndex == kOwnIndex && !g_InterfaceManager.IsItemEquipped(nItemCode, nSerial))
        return;
    (void)RemoveItemModel(nItemCode);
}

// Does no range check: callers pass a fixed slot or one already limited to the part count.
void CCharacter::ReadPartResources(int nPart) {
    m_nPartMesh[nPart] = g_Player_Manager.GetPartMesh(this, nPart);
    m_nPartTex[nPart] = g_Player_Manager.GetPartTexture(this, nPart);
    m_bDrawn = 0;
}

void CCharacter::RefreshPart(int nPart) {
    if (nPart < 0 || nPart >= kParts)
        return;
    const int model = GetModelIndex();
    // A hair mesh is looked up again from the entry's style instead of being read as it stands.
    // SetHairStyle loads the part itself, so success ends here; if the head is covered or the
    // style has no mesh, the ordinary read below follows.
    if (nPart == 4 && model != 2 && g_GameRules.IsHairStyleMesh(model, m_nPartItem[4])) {
        const PcTableEntry* entry = EquipEntry(*this);
        if (SetHairStyle(m_nTableIndex, entry != nullptr ? entry->byHairStyle : 0, 0))
            return;
    }
    ReadPartResources(nPart);
}

// Rereads the textures alone; meshes and the drawn mark stay as they are.
void CCharacter::RefreshPartTextures() {
    for (int i = 0; i < kParts; ++i)
        m_nPartTex[i] = g_Player_Manager.GetPartTexture(this, i);
}

bool CCharacter::SetPartColour(int /*nIndex*/, int nPart, int nColour) {
    if (GetModelIndex() == 2 || nColour < 0 || nColour >= CGameRules::kPartColourCount || nPart < 0 ||
        nPart >= kParts)
        return false;
    const plat::GfxColourValue c = g_GameRules.GetPartColour(nColour);
    CharMaterial& mtrl = m_PartMtrl[nPart];
    // Alpha is carried over because UpdatePartFade drives it; overwriting it would make a fading
    // character jump.
    mtrl.diffuse = {c.r, c.g, c.b, mtrl.diffuse.a};
    mtrl.ambient = {c.r, c.g, c.b, mtrl.ambient.a};
    return true;
}

// nIndex counts only in the character selection, where it picks the session record. For other
// players the answer depends on nFlag: with 0, as RefreshPart passes it, their head is never
// reported as covered.
bool CCharacter::IsHeadCovered(int nIndex, int nFlag) const {
    if (g_App.m_nGameMode == CClientApp::kModeCharacterSelect) {
        // The select slots' records; the creation preview has none.
        if (m_nTableIndex == kOwnIndex || nIndex < 0 || nIndex >= CPcManager::kSelectSlots)
            return false;
        const CharacterRecord record = ReadCharacterRecord(g_Session.m_CharInfo[nIndex]);
        return record.equipment[0].nItemCode != 0 || record.secondList[0].nItemCode != 0;
    }
    if (!m_bPC)
        return false;
    if (m_nTableIndex == kOwnIndex)
        return g_Pc.m_MyItem0[0].nItemCode != 0 || g_Pc.m_MyItem1[0].nItemCode != 0;
    const PcTableEntry* entry = EquipEntry(*this);
    return nFlag == 1 && entry != nullptr && entry->nPartItem[0] != 0;
}

bool CCharacter::SetHairStyle(int nIndex, int nStyle, int nFlag) {
    const int model = GetModelIndex();
    if (model == 2 || IsHeadCovered(nIndex, nFlag))
        return false;
    const int mesh = g_GameRules.GetHairStyleMesh(model, nStyle);
    if (mesh == -1)
        return false;
    // The item is stored before the resources are read, since the lookup takes only the character
    // and the slot number.
    m_nPartItem[4] = mesh;
    ReadPartResources(4);
    return true;
}

bool CCharacter::SetFaceStyle(int /*nIndex*/, int nStyle) {
    const int mesh = g_GameRules.GetFaceStyleMesh(GetModelIndex(), nStyle);
    if (mesh == -1)
        return false;
    m_nPartItem[3] = mesh;
    ReadPartResources(3);
    return true;
}

// Switches the entry to the other body and converts what is worn. Face and hair fall back to style
// 0, default items become the new body's defaults, and other items change to their counterpart or
// stay if none exists.
bool CCharacter::ChangeBodyKind(int nKind) {
    if (GetModelIndex() == 2)
        return false;
    PcTableEntry* entry = EquipEntry(*this);
    if (entry == nullptr)
        return false;
    entry->nGender = nKind;
    // The entry is updated before the model index is read, so that the lookups below run with the
    // new kind in place.
    entry->nIndex = CPcManager::GetClassBodyModel(entry->nJob, nKind, entry->nClassStep);
    const int model = GetModelIndex();
    const int parts = EquipPartLimit(*this);
    for (int i = 0; i < parts; ++i) {
        if (i == 3) {
            m_nPartItem[i] = g_GameRules.GetFaceStyleMesh(model, 0);
        } else if (i == 4) {
            m_nPartItem[i] = g_GameRules.GetHairStyleMesh(model, 0);
        } else if (IsDefaultRangeItem(m_nPartItem[i])) {
            m_nPartItem[i] = g_Player_Manager.GetDefaultPart(this, i);
        } else {
            const int other = g_Player_Manager.FindItemModelForKind(m_nPartItem[i], nKind);
            if (other != -1)
                m_nPartItem[i] = other;
        }
        ReadPartResources(i);
        // Replaces the whole material, including a colour set earlier through SetPartColour.
        m_PartMtrl[i] = ToMaterial(g_Player_Manager.GetPartMaterial(this, i));
    }
    m_nAniIdx = g_Player_Manager.GetMotionAni(this, m_nMotion);
    int frames = g_Player_Manager.GetMotionFrames(this, m_nMotion);
    // If the motion gives no frame count, the animation's own is used. The last frame is one less,
    // 29 for 30 frames, and never below 0. Playback restarts because the old position belonged to
    // the previous body's animation.
    if (frames <= 0 && m_nAniIdx >= 0 && m_nAniIdx < Player_Manager::kAniCount)
        frames = g_Player_Manager.m_Anis[m_nAniIdx].m_nFrameCount;
    m_nFrameLast = std::max(frames - 1, 0);
    m_nFrame = 0;
    m_fFrac = m_fPrevFrac = 0.0f;
    return true;
}

// Fades out and back in over 3000 units from the unite time. Returns 1 while alpha is being
// changed, 0 in the middle stretch and -1 when finished or without an entry.
int CCharacter::UpdatePartFade() {
    const PcTableEntry* entry = EquipEntry(*this);
    if (entry == nullptr)
        return -1;
    // Unsigned subtraction survives a clock wrap; a unite time ahead of the clock gives a huge
    // value and counts as finished.
    const uint32_t e = LoadFrameTime() - entry->dwUniteTime;
    float alpha;
    if (e >= 3000) {
        for (CharMaterial& m : m_PartMtrl)
            m.diffuse.a = 1.0f;
        return -1;
    }
    // At 250 alpha is 0.75 and at 1000 it reaches 0. From there to 2000 it is left untouched, then
    // it climbs again: 2500 gives 1 - 500 / 1000 = 0.5.
    if (e <= 1000)
        alpha = 1.0f - static_cast<float>(e) / 1000.0f;
    else if (e <= 2000)
        return 0;
    else
        alpha = 1.0f - static_cast<float>(3000 - e) / 1000.0f;
    for (CharMaterial& m : m_PartMtrl)
        m.diffuse.a = alpha;
    return 1;
}
