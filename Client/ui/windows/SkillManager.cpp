/*
 * Reads the skill table from the pack into m_Skills, loads the icon textures, and keeps the
 * learned skills, the timers and the server's timed states that the interface shows. Init fills
 * the table first; LoadLearnedSkills must follow, because it turns stored codes into record
 * indexes through FindSkill. One index addresses the same skill in m_Skills, m_bLearned and
 * m_nLevel, so the three change together. Cooldown, duration and animation values are 0 when idle;
 * the start methods set a small non-zero value and the tick methods count it up. m_bLearnedLoaded
 * blocks both Init and LoadLearnedSkills until ClearSkillDelays resets it.
 */
#include "ui/windows/SkillManager.h"

#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "net/ClientSession.h"
#include "net/DbcsText.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "pack/TextTable.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "player/CharacterRecord.h"
#include "ui/InterfaceManager.h"
#include "ui/MenuTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSkillTablePath = "Interface\\Skill\\Skill.dat";
constexpr int kSkillLineChars = 511; // a 512-byte line buffer
// Columns 0 to 39; the last one holds the description that FillSkillRecord reads.
constexpr int kSkillColumns = 40;
constexpr float kIconSize = 38.0f;
constexpr int kIconCellsPerRow = 6;
constexpr uint32_t kSkillColourKey = 0xFF000000u;
// The mirror bits of an image and mip filter.
constexpr uint32_t kFilterMirror = 0x70000u;

// The position in this list is the icon group: LoadTextures puts entry i into m_pIconTex[i].
// Reordering the names would show wrong icons, and an entry fewer than kIconGroups would leave a
// null name for the path.
constexpr const char* kIconFiles[CSkillManager::kIconGroups] = {
    "knightskill.tga", "archerskill.tga",   "elliadenskill.tga",  "roielskill.tga",      "etc_skill.tga",
    "daidskill_1.tga", "daidskill_2.tga",   "daidskill_3.tga",    "daidskill_4.tga",     "daidskill_5.tga",
    "daidskill_6.tga", "daidskill_7.tga",   "knightskill1.tga",   "archerskill1.tga",    "LordMaster.tga",
    "BladeMaster.tga", "PhantomMaster.tga", "TreasureMaster.tga", "ElementalMaster.tga", "HolyMaster.tga",
    "ArcAssassin.tga", "ArcFighter.tga",    "ArcHunterl.tga",     "ArcKnight.tga",       "ArcMage.tga",
    "ArcSummoner.tga",
};

// Copies the text into a field of nSize bytes, cut at a character boundary.
void CopySkillText(char* pszDest, int nSize, const char* pszText) {
    // One byte is held back for the terminator: a 32-byte name field takes at most 31 bytes of
    // text, or 30 when byte 31 would be the first half of a two-byte character.
    const int nTake = DbcsCutLength(pszText, static_cast<int>(std::strlen(pszText)), nSize - 1);
    std::memcpy(pszDest, pszText, static_cast<size_t>(nTake));
    // Zeroes the whole rest of the field, which also terminates the text.
    std::memset(pszDest + nTake, 0, static_cast<size_t>(nSize - nTake));
}

// Fills a record from the tokens of one line; missing tokens read 0 or "".
void FillSkillRecord(SkillRecord& r, char* const* tokens, int nTokens) {
    // The bound check matters because ReadSkillTable does not initialise its token array: entries
    // from nTokens on hold no valid pointer.
    const auto number = [&](int nColumn) { return nColumn < nTokens ? TextTableNumber(tokens[nColumn]) : 0; };
    const auto text = [&](int nColumn) { return nColumn < nTokens ? tokens[nColumn] : ""; };
    r.nCode = number(0);
    r.nParam1 = number(1);
    r.nJobClass = number(2);
    r.nParam3 = number(3);
    r.byTimerKind = static_cast<uint8_t>(number(4));
    r.nStateListKind = number(5);
    // Columns 6 to 12.
    for (int i = 0; i < 7; ++i)
        r.nParams5[i] = number(6 + i);
    r.nBaseValue = number(13);
    r.nParams13[0] = number(14);
    r.nParams13[1] = number(15);
    r.nTargetType = number(16);
    // Skill and level alternate: columns 17 and 18, then 19 and 20, then 21 and 22.
    for (int i = 0; i < 3; ++i) {
        r.nPrereqSkill[i] = number(17 + 2 * i);
        r.nPrereqLevel[i] = number(18 + 2 * i);
    }
    // The column is in milliseconds and the field in seconds: 1500 becomes 1.5.
    r.fDelayTime = static_cast<float>(number(23)) * 0.001f;
    r.nLearnLevel = number(24);
    r.nParam25 = number(25);
    r.nRequiredLevel = number(26);
    r.nPointCost = number(27);
    r.nWeaponKind = number(28);
    r.nRange = number(29);
    r.nLevelMode = number(30);
    r.nParams31[0] = number(31);
    r.nParams31[1] = number(32);
    CopySkillText(r.szName, SkillRecord::kNameSize, text(33));
    r.nMotion = number(34);
    r.byActionFlag = static_cast<uint8_t>(number(35));
    r.nMaxLevel = number(36);
    r.nRideUse = number(37);
    r.nWalkUse = number(38);
    CopySkillText(r.szDesc, SkillRecord::kDescSize, text(39));
}

// A texture from a picture of the pack: true with a null texture when the
// file is missing, false when it does not decode.
bool LoadSkillTexture(const char* pszPath, std::unique_ptr<plat::GfxTexture>& texture) {
    texture.reset();
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return true;
    plat::GfxImageLoad load;
    load.mipLevels = 1;
    load.pool = plat::GfxPool::Managed;
    load.filter = plat::kImageFilterTriangle | kFilterMirror;
    load.mipFilter = plat::kImageFilterTriangle | kFilterMirror;
    load.colourKey = kSkillColourKey;
    // The picture is decoded straight from the pack file's memory, so the file may be closed only
    // after this call. A negative size is raised to 0, since the cast to size_t would otherwise
    // make it huge.
    const plat::HResult hr = g_pDevice->CreateTextureFromFileInMemory(
        pFile->m_pData, static_cast<size_t>(std::max(pFile->m_nSize, 0)), load, texture);
    g_FileManager.CloseDataFile(pFile);
    // A success code without a texture counts as a failure too.
    if (plat::Failed(hr) || !texture) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("%s: the picture does not decode", pszPath);
        texture.reset();
        return false;
    }
    return true;
}

// An icon sheet: shared with every other holder of the same file made the
// same way (sheets 14..25 are the skill-name strips' pictures, which the
// strips load as well). True with a null texture when the file is missing.
bool LoadSkillSheet(const char* pszPath, std::shared_ptr<plat::GfxTexture>& texture) {
    bool bMissing = false;
    texture =
        SharedPackTexture(pszPath, plat::kImageFilterTriangle | kFilterMirror, kSkillColourKey, &bMissing);
    // A null texture alone does not tell the two cases apart; bMissing separates an absent file,
    // which is accepted, from one that does not decode.
    if (texture || bMissing)
        return true;
    ErrorLogLocation(__FILE__, __LINE__);
    ErrorLogPrintf("%s: the picture does not decode", pszPath);
    return false;
}

} // namespace

CSkillManager::CSkillManager() {
    // Starts with an empty delay list and m_bLearnedLoaded at 0, the state in which Init reads the
    // table.
    ClearSkillDelays();
}

CSkillManager::~CSkillManager() {
    ReleaseTextures();
}

// The icon sheets are shared, so this gives up only the manager's own hold on them; a sheet lives
// on while a name strip still uses it. The overlays and the two animation pictures are owned here
// alone and are freed.
void CSkillManager::ReleaseTextures() {
    m_pDelaySuccTex.reset();
    m_pDelayCancelTex.reset();
    for (auto& t : m_pOverlayTex)
        t.reset();
    for (auto& t : m_pIconTex)
        t.reset();
    m_bTexturesLoaded = 0;
}

plat::HResult CSkillManager::Init(const char* /*pszGameDir*/) {
    if (m_bLearnedLoaded)
        return plat::kOk;
    // Clearing comes before the open, so a missing table file leaves no skills rather than those
    // of the previous stay. Init still goes on to the textures in that case.
    ClearTable();
    if (CPackFile* pFile = g_FileManager.OpenDataFile(kSkillTablePath)) {
        ReadSkillTable(*pFile);
        g_FileManager.CloseDataFile(pFile);
    } else {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("%s: not found, no skill is known", kSkillTablePath);
    }
    // Without a device the table alone is ready and the result is still kOk; m_bTexturesLoaded
    // stays 0, so a later Init can load the textures.
    if (m_bTexturesLoaded || g_pDevice == nullptr)
        return plat::kOk;
    return LoadTextures();
}

// Leaves the textures, the delay list and m_bLearnedLoaded as they are; ReleaseTextures and
// ClearSkillDelays handle those.
void CSkillManager::ClearTable() {
    InitIconCells();
    InitSlotPositions();
    m_nQuickPage = 0;
    std::fill(std::begin(m_nCurrentSkill), std::end(m_nCurrentSkill), -1);
    m_bDragging = 0;
    m_nDragSkill = m_nHoverSkill = m_nHoverKind = m_nDragFrom = -1;
    // Treats the three-dimensional array as one run of 3 * 2 * 8 = 48 entries; -1 marks an empty
    // slot, as 0 is a skill code.
    std::fill(&m_QuickSlots[0][0][0], &m_QuickSlots[0][0][0] + sizeof(m_QuickSlots) / sizeof(int32_t), -1);
    // A default record has code -1 and stopped timers, so no cooldown carries over to the next
    // character.
    for (SkillRecord& r : m_Skills)
        r = SkillRecord{};
    m_nSkillCount = 0;
    // The learned state belongs to the character entering now.
    std::fill(std::begin(m_bLearned), std::end(m_bLearned), uint8_t{0});
    std::fill(std::begin(m_nLevel), std::end(m_nLevel), 0);
    std::fill(std::begin(m_LearnedList), std::end(m_LearnedList), -1);
    m_nLearnedCount = 0;
    m_nSkillWindowTop = 0;
}

void CSkillManager::ReadSkillTable(CPackFile& file) {
    char szLine[kSkillLineChars + 1];
    char* tokens[kSkillColumns];
    // One line buffer serves all rows, which works because FillSkillRecord copies the texts into
    // the record.
    while (file.ReadLine(szLine, kSkillLineChars) != nullptr) {
        if (TextTableIsComment(szLine))
            continue;
        const int nTokens = TextTableSplit(szLine, tokens, kSkillColumns);
        // A line without tokens ends the table; rows after it are not read. Comment lines are
        // skipped before this test and do not end it.
        if (nTokens == 0)
            break;
        // Tested before the count is used as an index, so the last record written is
        // m_Skills[299].
        if (m_nSkillCount >= kMaxSkills) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("%s: more than %d skills, the rest is not read", kSkillTablePath, kMaxSkills);
            break;
        }
        FillSkillRecord(m_Skills[m_nSkillCount++], tokens, nTokens);
    }
}

// Any failure returns before m_bTexturesLoaded is set, so the next Init starts over and replaces
// what was already loaded. A missing picture is no failure: its texture stays null, and drawing
// code has to expect that.
plat::HResult CSkillManager::LoadTextures() {
    char szPath[128];
    for (int i = 0; i < kIconGroups; ++i) {
        std::snprintf(szPath, sizeof(szPath), "Interface\\skill\\%s", kIconFiles[i]);
        if (!LoadSkillSheet(szPath, m_pIconTex[i]))
            return plat::kFail;
    }
    // Blank 32 x 32 textures with an alpha channel and a single level, which DrawDelaySweep fills
    // later.
    for (auto& overlay : m_pOverlayTex) {
        overlay = g_pDevice->CreateTexture(32, 32, plat::GfxFormat::A8R8G8B8, 1);
        if (!overlay)
            return plat::kFail;
    }
    if (!LoadSkillTexture("Interface\\skill\\SkillDelaySucc.tga", m_pDelaySuccTex) ||
        !LoadSkillTexture("Interface\\skill\\SkillDelayCancel.tga", m_pDelayCancelTex))
        return plat::kFail;
    // Set last, so the flag stands only for a complete pass.
    m_bTexturesLoaded = 1;
    return plat::kOk;
}

void CSkillManager::InitIconCells() {
    // Cells run left to right, six to a row. Cell 8 is column 8 % 6 = 2 and row 8 / 6 = 1, which
    // gives the rectangle 76, 38 to 114, 76.
    for (int n = 0; n < kIconCells; ++n) {
        const float x = static_cast<float>(n % kIconCellsPerRow) * kIconSize;
        const float y = static_cast<float>(n / kIconCellsPerRow) * kIconSize;
        m_IconCells[n] = {x, y, x + kIconSize, y + kIconSize};
    }
    // The frames of each animation lie side by side in one row: ready frame 2 spans x 256 to 384,
    // cancel frame 2 spans x 76 to 114.
    for (int f = 0; f < kReadyFrames; ++f)
        m_ReadyFrames[f] = {128.0f * static_cast<float>(f), 0.0f, 128.0f * static_cast<float>(f + 1), 128.0f};
    for (int f = 0; f < kCancelFrames; ++f)
        m_CancelFrames[f] = {38.0f * static_cast<float>(f), 0.0f, 38.0f * static_cast<float>(f + 1), 38.0f};
}

void CSkillManager::ResetSkillTimers() {
    // Only run-time state is cleared; the table's own delay time, fDelayTime, is kept.
    for (int i = 0; i < m_nSkillCount; ++i) {
        SkillRecord& r = m_Skills[i];
        r.fDelayTimer = r.fDurationTimer = r.fReadyAnim = r.fCancelAnim = 0.0f;
        r.bOn = 0;
    }
}

void CSkillManager::TickDelayTimers(float fDelta) {
    for (int i = 0; i < m_nSkillCount; ++i) {
        SkillRecord& r = m_Skills[i];
        // The cooldown stands still while the skill is switched on or its duration runs, and goes
        // on once both are over. Comparing with exactly 0 works because idle timers are assigned
        // 0, not counted down to it.
        if (r.fDelayTimer == 0.0f || r.fDurationTimer != 0.0f || r.bOn != 0)
            continue;
        r.fDelayTimer += fDelta;
        // The timer counts up to the delay. With a delay of 1.5 s and steps of 0.5 s it goes from
        // 0.001 to 0.501, 1.001 and 1.501, and ends on the third step. Reaching the delay exactly
        // ends it as well.
        if (!(GetSkillDelay(r.nCode) > r.fDelayTimer)) {
            r.fDelayTimer = 0.0f;
            r.bOn = 0;
            // A non-zero value is what starts the ready animation; TickReadyAnimations moves it on
            // from here.
            r.fReadyAnim = 0.1f;
        }
    }
}

void CSkillManager::TickDurationTimers(float fDelta) {
    for (int i = 0; i < m_nSkillCount; ++i) {
        SkillRecord& r = m_Skills[i];
        if (r.fDurationTimer == 0.0f)
            continue;
        r.fDurationTimer += fDelta;
        // The duration is a fixed second, not a table value. Its end starts the cancel animation
        // but leaves bOn alone, so a skill still switched on keeps its cooldown waiting until
        // SetSkillOff.
        if (r.fDurationTimer >= 1.0f) {
            r.fDurationTimer = 0.0f;
            r.fCancelAnim = 0.01f;
        }
    }
}

void CSkillManager::TickReadyAnimations() {
    for (int i = 0; i < m_nSkillCount; ++i) {
        float& f = m_Skills[i].fReadyAnim;
        // Advances by a fixed step per call, not by elapsed time, so the call rate sets the speed.
        // From 0.1 the 32nd call reaches 8.1 and returns the counter to idle.
        if (f != 0.0f && (f += 0.25f) >= 8.0f)
            f = 0.0f;
    }
}

void CSkillManager::TickCancelAnimations() {
    for (int i = 0; i < m_nSkillCount; ++i) {
        float& f = m_Skills[i].fCancelAnim;
        // Also a fixed step per call: from 0.01 the 29th call reaches 10.16 and ends the
        // animation.
        if (f != 0.0f && (f += 0.35f) >= 10.0f)
            f = 0.0f;
    }
}

// Lookups.

int CSkillManager::FindSkill(int nSkillCode) const {
    // -1 stands for no skill and is also the code of an empty record, so it must not match one.
    if (nSkillCode == -1)
        return -1;
    const int n = std::clamp(m_nSkillCount, 0, kMaxSkills);
    // The first row with the code wins; a later row that repeats it cannot be reached by code. The
    // index found is valid for m_bLearned and m_nLevel too.
    for (int i = 0; i < n; ++i)
        if (m_Skills[i].nCode == nSkillCode)
            return i;
    return -1;
}

// The pointer leads into m_Skills itself, so the next ClearTable overwrites what it shows; callers
// should look the record up again rather than keep it.
const SkillRecord* CSkillManager::GetRecord(int nSkillCode) const {
    const int i = FindSkill(nSkillCode);
    return i < 0 ? nullptr : &m_Skills[i];
}

SkillRecord* CSkillManager::Record(int nSkillCode) {
    const int i = FindSkill(nSkillCode);
    return i < 0 ? nullptr : &m_Skills[i];
}

// 0 covers both an unknown code and a skill that is not learned; FindSkill tells them apart.
int CSkillManager::LevelOf(int nSkillCode) const {
    const int i = FindSkill(nSkillCode);
    return i < 0 ? 0 : m_nLevel[i];
}

int CSkillManager::GetCurrentSkill() const {
    // Each character slot has its own current skill; a selection outside 0 to 2 gives -1.
    const int slot = g_InterfaceManager.m_nSelectedSlot;
    return slot >= 0 && slot < kQuickCharacters ? m_nCurrentSkill[slot] : -1;
}

namespace {
int OrCurrent(const CSkillManager& sm, int nSkillCode) {
    // When no skill is current the result is still -1, for which GetRecord returns null, so the
    // callers fall back to their value for an absent skill.
    return nSkillCode == -1 ? sm.GetCurrentSkill() : nSkillCode;
}
} // namespace

bool CSkillManager::IsActiveSkill(int nSkillCode) const {
    const SkillRecord* r = GetRecord(OrCurrent(*this, nSkillCode));
    // Job classes 0, 4 and 30 count as not active, and so does an unknown code.
    return r != nullptr && r->nJobClass != 0 && r->nJobClass != 4 && r->nJobClass != 30;
}

int CSkillManager::GetSkillRange(int nSkillCode) const {
    const SkillRecord* r = GetRecord(OrCurrent(*this, nSkillCode));
    return r ? r->nRange : 0;
}

int CSkillManager::GetSkillWeaponType(int nSkillCode) const {
    const SkillRecord* r = GetRecord(OrCurrent(*this, nSkillCode));
    return r ? r->nWeaponKind : 0;
}

const char* CSkillManager::GetSkillName(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->szName : "";
}

int CSkillManager::GetSkillKind(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->nJobClass : 0;
}

const char* CSkillManager::GetSkillKindName(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? g_InterfaceManager.GetJobName(r->nJobClass) : "";
}

int CSkillManager::GetSkillBaseValue(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->nBaseValue : 0;
}

int CSkillManager::GetSkillRequiredLevel(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->nRequiredLevel : 0;
}

const char* CSkillManager::GetSkillDescription(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->szDesc : nullptr;
}

int CSkillManager::GetSkillTargetType(int nSkillCode) const {
    const SkillRecord* r = GetRecord(OrCurrent(*this, nSkillCode));
    return r ? r->nTargetType : 0;
}

uint8_t CSkillManager::GetSkillActionFlag(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->byActionFlag : 0;
}

int CSkillManager::GetSkillTimerKind(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->byTimerKind : -1;
}

int CSkillManager::GetSkillMotion(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    // A motion column of 7 gives motion 107.
    return r ? r->nMotion + 100 : -1;
}

int CSkillManager::GetSkillLevel(int nSkillCode) const {
    return LevelOf(nSkillCode);
}

bool CSkillManager::IsSkillLearned(int nSkillCode) const {
    const int i = FindSkill(nSkillCode);
    return i >= 0 && m_bLearned[i] != 0;
}

float CSkillManager::GetSkillDelayTime(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->fDelayTimer : 0.0f;
}

float CSkillManager::GetSkillDurationTime(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->fDurationTimer : 0.0f;
}

float CSkillManager::GetReadyAnimFrame(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->fReadyAnim : 0.0f;
}

float CSkillManager::GetCancelAnimFrame(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    return r ? r->fCancelAnim : 0.0f;
}

bool CSkillManager::IsSkillOn(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    // Needs both marks: SetSkillOn alone is not enough, StartSkillCooldown must have set the delay
    // timer as well.
    return r != nullptr && r->fDelayTimer != 0.0f && r->bOn == 1;
}

bool CSkillManager::IsSkillSustained(int nSkillCode) const {
    const SkillRecord* r = GetRecord(nSkillCode);
    // True for a skill of timer kind 1 that is on and not within its one-second duration. Unlike
    // IsSkillOn it does not look at the delay timer.
    return r != nullptr && r->byTimerKind == 1 && r->bOn == 1 && r->fDurationTimer == 0.0f;
}

// State changes.

void CSkillManager::StartSkillCooldown(int nSkillCode) {
    // Starts just above 0, because TickDelayTimers takes 0 as idle and would never advance it. A
    // cooldown already running starts again from the beginning.
    if (SkillRecord* r = Record(nSkillCode))
        r->fDelayTimer = 0.001f;
}

void CSkillManager::StartSkillDuration(int nSkillCode) {
    // Non-zero for the same reason as in StartSkillCooldown; while it runs, the cooldown waits.
    if (SkillRecord* r = Record(nSkillCode))
        r->fDurationTimer = 0.001f;
}

void CSkillManager::SetSkillOn(int nSkillCode) {
    if (SkillRecord* r = Record(nSkillCode))
        r->bOn = 1;
}

void CSkillManager::SetSkillOff(int nSkillCode) {
    if (SkillRecord* r = Record(nSkillCode)) {
        // Stops the duration without the cancel animation, which only a duration that runs out
        // starts. The delay timer is untouched, so a waiting cooldown counts on from the next
        // tick.
        r->fDurationTimer = 0.0f;
        r->bOn = 0;
    }
}

// Learning.

void CSkillManager::AddLearnedSkill(int nSkillCode) {
    if (nSkillCode == 100)
        return; // learned but never listed
    // Searches the used part of the list only; a code already there keeps its place, so learning a
    // skill twice adds no second row.
    if (std::find(m_LearnedList, m_LearnedList + m_nLearnedCount, nSkillCode) !=
        m_LearnedList + m_nLearnedCount)
        return;
    // Only the listing is dropped: LearnSkill and LoadLearnedSkills have already set the learned
    // mark and the level.
    if (m_nLearnedCount >= kLearnedListSize) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("skill %d: the learned list is full (%d), the skill is not listed", nSkillCode,
                       kLearnedListSize);
        return;
    }
    m_LearnedList[m_nLearnedCount++] = nSkillCode;
}

void CSkillManager::LearnSkill(int nSkillCode) {
    const int i = FindSkill(nSkillCode);
    if (i < 0)
        return;
    m_bLearned[i] = 1;
    // Sets level 1 even for a skill already learned at a higher level, so SetSkillLevel has to
    // come after LearnSkill, not before.
    m_nLevel[i] = 1;
    AddLearnedSkill(nSkillCode);
}

void CSkillManager::SetSkillLevel(int nSkillCode, uint8_t byLevel) {
    const int i = FindSkill(nSkillCode);
    // Changes the level only; it neither marks the skill as learned nor lists it.
    if (i >= 0)
        m_nLevel[i] = byLevel;
}

void CSkillManager::ForgetSkill(int nSkillCode) {
    const int i = FindSkill(nSkillCode);
    if (i < 0)
        return;
    m_nLevel[i] = 0;
    m_bLearned[i] = 0;
    int32_t* const end = m_LearnedList + m_nLearnedCount;
    int32_t* const at = std::find(m_LearnedList, end, nSkillCode);
    if (at != end) {
        // Closes the gap and keeps the order of the rest: forgetting 7 in 5, 7, 9 leaves 5, 9, and
        // the freed last place returns to -1.
        std::copy(at + 1, end, at);
        m_LearnedList[--m_nLearnedCount] = -1;
    }
    const int slot = g_InterfaceManager.m_nSelectedSlot;
    if (slot >= 0 && slot < kQuickCharacters) {
        if (m_nCurrentSkill[slot] == nSkillCode)
            m_nCurrentSkill[slot] = -1;
        // Clears the skill from both pages, not just the page shown, but only for the selected
        // character.
        for (auto& page : m_QuickSlots[slot])
            for (int32_t& entry : page)
                if (entry == nSkillCode)
                    entry = -1;
    }
    SaveQuickBar();
}

void CSkillManager::LoadLearnedSkills(int nSlot) {
    if (m_bLearnedLoaded)
        return;
    // The slot indexes both the quick bar and the session's character list, so it must be within
    // both limits. A refused slot leaves m_bLearnedLoaded at 0, and a later call can still load.
    if (nSlot < 0 || nSlot >= kQuickCharacters || nSlot >= CClientSession::kMaxCharacters) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("learned skills of character slot %d: no such slot", nSlot);
        return;
    }
    const CharacterRecord record = ReadCharacterRecord(g_Session.m_CharInfo[nSlot]);
    for (const StoredSkill& stored : record.learnedSkills) {
        const int i = FindSkill(stored.nCode);
        // A stored code that the table does not know is passed over. With an empty table that
        // would be all of them, which is why Init has to run first.
        if (i < 0)
            continue;
        m_nLevel[i] = stored.byLevel;
        m_bLearned[i] = 1;
        AddLearnedSkill(stored.nCode);
    }
    // Set even when the record holds no skills; from here on Init returns at once and the table
    // stays in place for this stay.
    m_bLearnedLoaded = 1;
    const auto stored = [&](int32_t code) {
        for (const StoredSkill& s : record.learnedSkills)
            if (s.nCode == code)
                return true;
        return false;
    };
    for (auto& page : m_QuickSlots[nSlot]) {
        for (int32_t& entry : page) {
            // A quick slot is kept only if the character record names its code, so a bar saved
            // earlier cannot offer a skill the character no longer has. Only what is in the bar at
            // this moment is checked.
            if (entry != -1 && !stored(entry)) {
                entry = -1;
                m_nCurrentSkill[nSlot] = -1;
            }
        }
    }
    SaveQuickBar();
}

int CSkillManager::GetListEntry(int nPosition) const {
    return nPosition >= 0 && nPosition < m_nLearnedCount ? m_LearnedList[nPosition] : -1;
}

// The delay list.

void CSkillManager::SetSkillDelay(int nSkillCode, int nOp, int nSeconds) {
    const SkillRecord* r = GetRecord(nSkillCode);
    if (r == nullptr)
        return;
    // Most codes need nStateListKind 2 to enter the list; 173 to 175 and 511 to 513 are let in
    // whatever their record says.
    if (r->nStateListKind != 2 && !(nSkillCode >= 173 && nSkillCode <= 175) &&
        !(nSkillCode >= 511 && nSkillCode <= 513))
        return;
    int nGroup = -1, nCell = -1;
    // Entries are known by icon group and cell, not by code, so a skill without an icon cannot be
    // listed.
    if (!GetSkillIcon(nSkillCode, nGroup, nCell))
        return;
    if (nOp == 1) {
        constexpr int64_t kMaxAhead = 0x7FFFFFFF;
        // One second is added to the time given: 5 s ends 6000 ms from now, and a negative time
        // counts as 0 s. The sum is done in 64 bits so that a large value cannot overflow, then
        // capped at half the range of the 32-bit tick counter, which wraps.
        const int64_t ahead = std::min<int64_t>((int64_t{std::max(nSeconds, 0)} + 1) * 1000, kMaxAhead);
        const uint32_t dwEnd = plat::TickCount() + static_cast<uint32_t>(ahead);
        for (int k = 0; k < kDelayEntries; ++k) {
            // A state already listed gets the new end time and keeps its place in the row. Looking
            // at unused entries does no harm, as they hold -1.
            if (m_SkillDelays[k].nGroup == nGroup && m_SkillDelays[k].nCell == nCell) {
                m_dwDelayEnd[k] = dwEnd;
                return;
            }
        }
        // With 25 states listed a further one is dropped without a log line.
        if (m_nDelayCount >= kDelayEntries)
            return;
        m_SkillDelays[m_nDelayCount] = {nGroup, nCell};
        m_dwDelayEnd[m_nDelayCount++] = dwEnd;
    } else if (nOp == 0 || nOp == 2) {
        // Operations 0 and 2 both remove the entry; a state that is not listed changes nothing.
        for (int k = 0; k < m_nDelayCount; ++k) {
            if (m_SkillDelays[k].nGroup != nGroup || m_SkillDelays[k].nCell != nCell)
                continue;
            // Entries and end times live in two arrays and must move together, or an icon would
            // get another state's end time. The order of the remaining icons is kept.
            for (int j = k; j + 1 < m_nDelayCount; ++j) {
                m_SkillDelays[j] = m_SkillDelays[j + 1];
                m_dwDelayEnd[j] = m_dwDelayEnd[j + 1];
            }
            --m_nDelayCount;
            // The freed entry must be emptied: the search for operation 1 covers all 25 entries
            // and would otherwise match a stale icon beyond the count and never list the state
            // again.
            m_SkillDelays[m_nDelayCount] = SkillDelayEntry{};
            m_dwDelayEnd[m_nDelayCount] = 0;
            return;
        }
    }
}

void CSkillManager::ClearSkillDelays() {
    m_nDelayCount = 0;
    for (int k = 0; k < kDelayEntries; ++k) {
        m_SkillDelays[k] = SkillDelayEntry{};
        m_dwDelayEnd[k] = 0;
    }
    // Besides emptying the list, this ends the current stay: Init and LoadLearnedSkills work again
    // only after it, so it has to run before the next character enters.
    m_bLearnedLoaded = 0;
}
