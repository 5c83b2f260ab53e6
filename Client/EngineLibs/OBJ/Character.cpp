/*
 * Sets up, empties and places a character, and answers who it is from tables outside it. Its
 * identity is the pair m_bPC and m_nTableIndex; model, job, unique id and mode are looked up anew
 * at each query, so the pair must be right first. Destroy frees the owned records and ends in
 * Init, which also forgets the table index; Remove puts the index back so that the slot can be
 * used again.
 */
#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

CCharacter::CCharacter() {
    m_LinkInfo.Clear();
    m_Pos = {};
    m_Pos.ResetMovement();
    // The whole records are zeroed first because Clear leaves the skill and the step vector; Clear
    // then sets firstPhase to 1.
    m_Action = m_NextAction = m_EventAction = {};
    m_Action.Clear();
    m_NextAction.Clear();
    m_EventAction.Clear();
    for (CharMaterial& m : m_PartMtrl)
        m = {};
    // Init does not touch these matrices or the part materials, so an emptied character keeps its
    // old ones.
    m_matShadowProj = m_matShadowViewProj = m_matShadowView = plat::Matrix4::Identity();
    m_matHand[2] = plat::Matrix4::Identity();
    Init();
}

CCharacter::~CCharacter() {
    Destroy();
    // Destroy leaves the shadow target in place for the next use of the object, so it is released
    // here.
    m_Shadow.Release();
    m_LinkInfo.Clear();
}

int CCharacter::Init() {
    m_vScale[0] = m_vScale[1] = m_vScale[2] = 1.0f;
    m_nAniIdx = m_nAniSpare = -1;
    m_nMotion = 0;
    m_nFrame = -1;
    m_nFrameLast = 0;
    m_fPrevFrac = m_fFrac = 0.0f;
    m_fFrameTime = 0.3f;
    m_dwFrameStart = LoadFrameTime();
    // Direction 1 has yaw 0, which agrees with the identity world matrix set below.
    m_nDir = 1;
    m_nTableIndex = -1;
    m_fCamDist = m_fOwnDist = 0.0f;
    m_nUniteSpare = 0;
    m_bMotionSound = m_bMotionSound2 = 0;
    m_bInView = m_bActive = 0;
    m_bDrawn = 0;
    m_bySpare = 1;
    m_bPC = 1;
    // Destroy resets and frees the records first; a character emptied
    // without it still frees what it owned.
    m_pUniteEffect.reset();
    m_pPcState.reset();
    m_Pos.ResetMovement();
    m_LinkInfo.Clear();
    // No bone posed: the matrices are written when posed, so left as they are.
    std::memset(m_bBoneDone, 0, sizeof(m_bBoneDone));
    m_Action.Clear();
    m_NextAction.Clear();
    m_EventAction.Clear();
    m_matWorld = m_matHand[0] = m_matHand[1] = plat::Matrix4::Identity();
    for (int i = 0; i < kParts; ++i)
        m_nPartItem[i] = m_nPartMesh[i] = m_nPartTex[i] = -1;
    std::memset(m_nCondition, 0, sizeof(m_nCondition));
    std::memset(m_StatusBytes, 0, sizeof(m_StatusBytes));
    m_fWalkFrameTime = 84.0f;
    m_fRunFrameTime = 50.0f;
    m_fRideFrameTime = 30.0f;
    m_nModelIndex = -1;
    m_fHeading = 0.0f;
    return 0;
}

int CCharacter::Destroy() {
    if (m_pPcState != nullptr) {
        m_pPcState->Reset();
        m_pPcState.reset();
    }
    m_pUniteEffect.reset();
    return Init();
}

void CCharacter::DestroyTableElement() {
    // Remove comes first, while the table index still names the sort entry. It keeps the index;
    // the Destroy after it sets the index to -1.
    Remove();
    Destroy();
    m_Shadow.Release();
    m_LinkInfo.Clear();
}

void CCharacter::Remove() {
    // The sort entry is found by kind and index, so it goes before Destroy, whose Init turns them
    // into player and -1.
    g_Player_Manager.RemoveChrSortEntry(m_bPC, static_cast<int16_t>(m_nTableIndex));
    // The tables' objects keep their slot.
    const int index = m_nTableIndex;
    Destroy();
    m_nTableIndex = index;
}

CharPcState& CCharacter::CreatePcState() {
    if (m_pPcState == nullptr) {
        m_pPcState = std::make_unique<CharPcState>();
        m_pPcState->Reset();
    }
    return *m_pPcState;
}

CharUniteEffect& CCharacter::CreateUniteEffect() {
    if (m_pUniteEffect == nullptr)
        m_pUniteEffect = std::make_unique<CharUniteEffect>();
    return *m_pUniteEffect;
}

// Identity.

namespace {

bool IsPcSlot(int nIndex) {
    return nIndex >= 0 && nIndex < CPcManager::kMaxPcs;
}

bool IsNpcSlot(int nIndex) {
    return nIndex >= 0 && nIndex < CMapBase::kNpcSlots;
}

// The player's entry: the own one at 256, a table one at 0..255; null
// outside.
const PcTableEntry* PlayerEntry(const CCharacter& c) {
    if (c.m_nTableIndex == CCharacter::kOwnIndex)
        return &g_Pc.m_MyEntry;
    return IsPcSlot(c.m_nTableIndex) ? &g_Pc.m_PcTable[c.m_nTableIndex] : nullptr;
}

const NpcInfo* NpcRecord(const CCharacter& c) {
    // The extra NPC object one past the slots has no record, so its queries get null and answer
    // their defaults.
    return IsNpcSlot(c.m_nTableIndex) ? &g_Map.m_NpcInfo[c.m_nTableIndex] : nullptr;
}

bool InSelectScreen() {
    return g_App.m_nGameMode == CClientApp::kModeCharacterSelect;
}

} // namespace

int CCharacter::GetModelIndex() const {
    if (!m_bPC) {
        const NpcInfo* info = NpcRecord(*this);
        if (info == nullptr)
            return -1;
        // In the world a record of race -2 counts as model 2 whatever its idx; on the select
        // screen its idx is taken as it is.
        return !InSelectScreen() && info->race == -2 ? 2 : info->idx;
    }
    if (InSelectScreen()) {
        if (m_nTableIndex == kOwnIndex)
            return g_Pc.m_nPreviewKind;
        const int slot = m_nTableIndex;
        return slot >= 0 && slot < CPcManager::kSelectSlots ? g_Pc.m_SelectBodyModel[slot] : -1;
    }
    const PcTableEntry* entry = PlayerEntry(*this);
    return entry != nullptr ? entry->nIndex : -1;
}

int CCharacter::GetUniqueId() const {
    if (m_bPC) {
        const PcTableEntry* entry = PlayerEntry(*this);
        return entry != nullptr ? entry->nUnique : -1;
    }
    const NpcInfo* info = NpcRecord(*this);
    return info != nullptr ? info->uniq : -1;
}

int CCharacter::GetJob() const {
    if (!m_bPC)
        return -1;
    const PcTableEntry* entry = PlayerEntry(*this);
    return entry != nullptr ? entry->nJob : -1;
}

int CCharacter::GetNpcModelIndex() const {
    if (m_bPC)
        return -1;
    const NpcInfo* info = NpcRecord(*this);
    if (info == nullptr)
        return -1;
    // Unlike GetModelIndex, this maps race -2 to model 2 on the select screen too.
    return info->race == -2 ? 2 : info->idx;
}

int CCharacter::GetNpcBodyClass() const {
    const int model = GetNpcModelIndex();
    if (model >= 0 && model <= 2)
        return 0;
    return model == 3 || model == 4 ? 1 : -1;
}

int CCharacter::GetUniteKind() const {
    // The model is tested before the job, so a model 2 player gets 100 even with job 35. An NPC of
    // another model has job -1 and gets 0.
    if (GetModelIndex() == 2)
        return 100;
    switch (GetJob()) {
    case 35:
    case 36:
    case 50:
    case 51:
        return 101;
    default:
        return 0;
    }
}

bool CCharacter::IsUniteLinked() const {
    return GetModelIndex() == 2 && m_LinkInfo.link == 1;
}

uint8_t CCharacter::GetMode() const {
    if (m_bPC) {
        const PcTableEntry* entry = PlayerEntry(*this);
        return entry != nullptr ? entry->byState : 0;
    }
    const NpcInfo* info = NpcRecord(*this);
    if (info == nullptr)
        return 0;
    const CharLinkInfo& own = g_Pc.m_MyCharacter.m_LinkInfo;
    // The NPC linked with the own character takes that character's mode, so that the two agree;
    // its own state byte is ignored meanwhile.
    if (own.link != 0 && own.lkIdx == m_nTableIndex)
        return g_Pc.m_MyEntry.byState;
    return info->state;
}

uint8_t CCharacter::GetMarkKind() const {
    if (!m_bPC)
        return 0;
    const PcTableEntry* entry = PlayerEntry(*this);
    return entry != nullptr ? entry->byMarkState : 0;
}

bool CCharacter::IsNearOwn(int nLimit) const {
    if (g_App.m_nGameMode != CClientApp::kModeWorld || (m_bPC && m_nTableIndex == kOwnIndex))
        return true;
    int cell;
    if (m_bPC) {
        if (!IsPcSlot(m_nTableIndex))
            return false;
        // The table index is tested before the entry is read, since an index of -1 or past the
        // table would read outside it.
        cell = g_Pc.m_PcTable[m_nTableIndex].nCell;
    } else {
        const NpcInfo* info = NpcRecord(*this);
        if (info == nullptr)
            return false;
        cell = info->cell;
    }
    const int width = g_Pc.m_nMapWidth;
    if (width <= 0)
        return false;
    const int own = g_Pc.m_MyEntry.nCell;
    // A linear cell is row times width plus column. With width 100, cell 305 is column 5, row 3
    // and own cell 207 is column 7, row 2: the distances 2 and 1 pass a limit of 2 but not of 1.
    // The area is a square, not a circle.
    return std::abs(cell % width - own % width) <= nLimit && std::abs(cell / width - own / width) <= nLimit;
}

bool CCharacter::IsPlayerNotResting() const {
    return m_bPC && m_pPcState != nullptr && m_pPcState->flags[1] == 0;
}

plat::Vec3 CCharacter::GetBoundMax() const {
    return g_Player_Manager.GetBoundMax(this);
}

plat::Vec3 CCharacter::GetBoundMin() const {
    return g_Player_Manager.GetBoundMin(this);
}

float CCharacter::GetDirYaw(int nDir) {
    // Each direction turns 0.78525 (about an eighth of a circle) below the one before, starting
    // from 0 at direction 1. Direction 5 is written as 3.141 instead of -3.141, so the values stay
    // within half a turn.
    static constexpr float kYaw[8] = {0.78525f,  0.0f,   -0.78525f, -1.5705f,
                                      -2.35575f, 3.141f, 2.35575f,  1.5705f};
    return nDir >= 0 && nDir < 8 ? kYaw[nDir] : 0.0f;
}

plat::Matrix4 CCharacter::GetFirstAttachMatrix() const {
    return m_matHand[0];
}

plat::Matrix4 CCharacter::GetSecondAttachMatrix() const {
    return m_matHand[1];
}

void CCharacter::SetWorldMatrix(const plat::Matrix4& mat, int nFlag) {
    m_matWorld = mat;
    // SetCell writes all four cells, so flag 1 also drops the step cells of a move under way. With
    // any other flag the cells stay behind the matrix.
    if (nFlag == 1)
        m_Pos.SetCell(plat::WorldCell(mat.m[3][0]), plat::WorldCell(mat.m[3][2]));
}

void CCharacter::PlaceAtCell(int nCellX, int nCellY) {
    plat::Matrix4 m = plat::RotationY(GetDirYaw(m_nDir));
    // A cell is 8 units wide and the character stands at its centre: column 10 gives x = 84.
    m.m[3][0] = static_cast<float>(nCellX) * 8.0f + 4.0f;
    m.m[3][1] = g_Map.GetTerrainHeight(nCellX, nCellY);
    m.m[3][2] = static_cast<float>(nCellY) * 8.0f + 4.0f;
    m_matWorld = m;
    m_Pos.SetCell(nCellX, nCellY);
    // A rider's horse stands with it, facing the same way.
    const int horse = m_LinkInfo.lkIdx;
    // The bound includes kNpcSlots itself, because a link may name the extra NPC object there.
    if (m_LinkInfo.link != 0 && horse >= 0 && horse <= CMapBase::kNpcSlots) {
        CCharacter& h = g_Map.m_NpcTable[horse];
        // An NPC may be linked to its own slot; it is already placed.
        if (&h != this) {
            h.m_nDir = m_nDir;
            h.m_matWorld = m;
            h.m_Pos.SetCell(nCellX, nCellY);
        }
    }
    if (m_bPC == 0) {
        const int footprint = g_Player_Manager.GetNpcFootprint(m_nTableIndex); // -1 unknown
        // An NPC that covers more than one cell is drawn off the centre of its cell: footprint 2
        // moves it 8 units along x and z. Only the matrix moves; m_Pos keeps the given cell, and a
        // linked horse was placed without the shift. An unknown footprint (-1) counts as 0.
        const float shift = 4.0f * static_cast<float>(footprint > 0 ? footprint : 0);
        m_matWorld.m[3][0] += shift;
        m_matWorld.m[3][2] += shift;
    }
}

void CCharacter::ResetActions() {
    // Clear also ends a death action, which SetCode would refuse to replace. The event action is
    // left alone here.
    m_Action.Clear();
    m_NextAction.Clear();
    SetMotion(0);
}
