// Motion choice: the motion row, frame time and frame range of a requested
// motion kind.
#include "EngineLibs/OBJ/Character.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/GameRules.h"
#include "effect/EffectManager.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <algorithm>

namespace {

// Weapon subtypes 0..5; every other subtype (and no weapon) is column 6.
constexpr int kSubtypeOther = 6;

// Rows by weapon subtype column: [model group 0..2, 3..4][subtype].
using SubtypeRows = int[2][7];

// The column is GetWeaponSubtype's result; the first index is 0 for models 0..2 and 1 for models
// 3..4. A model 3 rider with flag 4 on and subtype 5 stands in kStandRiding[1][5] = 45.
constexpr SubtypeRows kStandRiding = {{17, 45, 46, 18, 0, 16, 16}, {16, 17, 46, 18, 19, 45, 16}};
constexpr SubtypeRows kStandOnFoot = {{60, 61, 64, 63, 0, 0, 0}, {60, 61, 95, 62, 63, 94, 0}};
constexpr SubtypeRows kRideWalk = {{28, 41, 42, 29, 28, 28, 28}, {27, 24, 29, 25, 26, 28, 27}};
constexpr SubtypeRows kRideRun = {{14, 43, 44, 15, 14, 14, 14}, {53, 55, 56, 53, 57, 58, 53}};
constexpr SubtypeRows kFootWalk = {{2, 3, 6, 5, 2, 2, 2}, {1, 3, 6, 2, 4, 5, 1}};
constexpr SubtypeRows kFootRun = {{8, 9, 12, 11, 8, 8, 8}, {7, 9, 12, 8, 10, 11, 7}};
constexpr SubtypeRows k174Riding = {{177, 181, 182, 174, 174, 174, 174}, {179, 181, 11, 180, 12, 13, 174}};
// Model group 3..4 on foot uses these only with the weapon drawn.
constexpr SubtypeRows k174OnFoot = {{174, 179, 180, 174, 174, 174, 174}, {179, 181, 182, 180, 183, 184, 174}};
constexpr SubtypeRows kDrawWeapon = {{47, 48, 50, 49, 47, 47, 47}, {47, 48, 52, 49, 50, 51, 47}};

// A skill-code range and the row it selects while the action is 377; with
// weapon subtype 2 nRowSub2 instead (-1 in either: the motion stays).
struct SkillRow {
    int nFirst;
    int nLast;
    int nRow;
    // Read only for weapon subtype 2. Same and Range copy nRow here, so only the entries written
    // out in braces differ by weapon.
    int nRowSub2;
};

constexpr SkillRow Same(int skill, int row) {
    return {skill, skill, row, row};
}
constexpr SkillRow Range(int first, int last, int row) {
    return {first, last, row, row};
}

// Models 0..1 on a horse. Skill 51 gives row 84, or 136 with weapon subtype 2.
constexpr SkillRow kSkillRiding01[] = {
    Same(2, 112),       Same(18, 112),     Same(9, 116),       Same(15, 118), Same(19, 141),
    Same(20, 143),      Same(21, 145),     Same(31, 120),      Same(33, 119), Same(35, 119),
    Range(36, 37, 119), Same(38, 147),     Same(39, 149),      Same(40, 151), {51, 51, 84, 136},
    {53, 53, 84, 129},  {55, 55, 84, 138}, {56, 56, 115, 134}, Same(62, 129), Same(81, 129),
    Range(84, 86, 129), Same(65, 84),      Same(67, 153),      Same(68, 155), Same(69, 157),
    Same(83, 130),      Same(87, 159),     Same(88, 161),      Same(89, 163),
};

// The -1 entries leave the requested motion alone: skill 51 on foot changes it only with weapon
// subtype 2, to 135.
constexpr SkillRow kSkillOnFoot01[] = {
    Same(19, 140),     Same(20, 142),     Same(21, 144),     Same(38, 146),     Same(39, 148), Same(40, 150),
    {51, 51, -1, 135}, {53, 53, -1, 131}, {55, 55, -1, 137}, {56, 56, -1, 133}, Same(65, 76),  Same(67, 152),
    Same(68, 154),     Same(69, 156),     Same(87, 158),     Same(88, 160),     Same(89, 162),
};

// Models 3..4 on a horse. Ranges include both ends and none overlap, so the order of entries does
// not matter; if a new one overlapped, the earlier would win.
constexpr SkillRow kSkillRiding34[] = {
    Same(251, 128),       Same(253, 128),       Same(255, 128),       Same(261, 128),
    Same(252, 130),       Same(254, 130),       Same(256, 130),       Range(259, 260, 130),
    Range(304, 305, 130), Range(312, 314, 130), Same(258, 115),       Same(311, 115),
    Same(358, 115),       Same(408, 115),       Same(459, 115),       Range(501, 504, 115),
    Same(506, 115),       Range(509, 512, 115), Same(557, 115),       Same(262, 140),
    Same(263, 142),       Same(264, 144),       Same(302, 129),       Same(307, 129),
    Same(309, 129),       Same(315, 146),       Same(316, 148),       Same(317, 150),
    Range(351, 352, 131), Range(354, 355, 131), Range(359, 360, 131), Same(362, 152),
    Same(364, 154),       Range(401, 402, 132), Range(404, 406, 132), Range(409, 410, 132),
    Same(412, 156),       Same(414, 158),       Range(452, 453, 133), Same(461, 133),
    Range(454, 457, 134), Same(460, 134),       Same(462, 134),       Same(463, 160),
    Same(464, 162),       Same(465, 164),       Same(505, 114),       Same(507, 114),
    Same(513, 166),       Same(514, 168),       Same(515, 170),       Range(553, 554, 135),
};

constexpr SkillRow kSkillOnFoot34[] = {
    Same(262, 140), Same(263, 141), Same(264, 143), Same(315, 145), Same(316, 147), Same(317, 149),
    Same(362, 151), Same(364, 153), Same(401, 68),  Same(412, 155), Same(414, 157), Same(463, 159),
    Same(464, 161), Same(465, 163), Same(513, 165), Same(514, 167), Same(515, 169), Same(555, 125),
};

// The first entry whose range holds nSkill decides, and a skill in no range returns nMotion
// unchanged. Only subtype 2 is told apart, so any other number stands for the rest.
template <size_t N> int SkillRemap(const SkillRow (&rows)[N], int nSkill, int nSubtype, int nMotion) {
    for (const SkillRow& r : rows) {
        if (nSkill < r.nFirst || nSkill > r.nLast)
            continue;
        const int row = nSubtype == 2 ? r.nRowSub2 : r.nRow;
        return row >= 0 ? row : nMotion;
    }
    return nMotion;
}

// Skills whose motions play at the riding frame time.
bool IsRideTimedSkill(int nSkill) {
    for (int s : {5, 15, 32, 50, 82, 262, 361, 403})
        if (s == nSkill)
            return true;
    return false;
}

// The horse's motion that follows a rider's skill-377 motion; -1 none.
int HorseFollowMotion(int nSkill, int nMotion) {
    // Compares with the row SkillRemap has already chosen: a riding model 0 with skill 2 gets row
    // 112, and the horse then plays 22.
    if ((nSkill == 2 || nSkill == 18) && nMotion == 112)
        return 22;
    if (nSkill == 15 && nMotion == 118)
        return 21;
    if ((nSkill == 8 || nSkill == 17 || nSkill == 66) && nMotion == 117)
        return 20;
    if (nSkill == 31 && nMotion == 120)
        return 22;
    return -1;
}

} // namespace

// Without a player state, or with a number outside the array, a flag reads as off, so a character
// that has no state can be asked too.
bool CCharacter::HasStateFlag(int nFlag) const {
    return m_pPcState != nullptr && nFlag >= 0 && nFlag < kStateFlagCount && m_pPcState->flags[nFlag] != 0;
}

bool CCharacter::HasConditionCode(int nCode) const {
    for (int32_t c : m_nCondition)
        if (c == nCode)
            return true;
    return false;
}

// Model 2 does not count as riding here even while linked, so ChoosePlayerMotion passes the raw
// link value on for that model.
bool CCharacter::IsRiding() const {
    return m_bPC && m_LinkInfo.link == 1 && m_LinkInfo.lkIdx != -1 && GetModelIndex() != 2;
}

// Null means the link leads to no NPC slot. IsRiding rules out only -1, so callers test the
// pointer as well.
CCharacter* CCharacter::GetHorse() const {
    if (m_LinkInfo.lkIdx == -1)
        return nullptr;
    return m_LinkInfo.lkIdx >= 0 && m_LinkInfo.lkIdx <= CMapBase::kNpcSlots
               ? &g_Map.m_NpcTable[m_LinkInfo.lkIdx]
               : nullptr;
}

// The result is 0..6 whatever the item data holds, which lets the seven-column tables be indexed
// without another check.
int CCharacter::GetWeaponSubtype() const {
    const int model = g_Player_Manager.GetHeldWeaponModel(m_bPC, m_nTableIndex);
    if (model < 0 || model >= Player_Manager::kItemModelCount)
        return kSubtypeOther;
    const int sub = g_Player_Manager.m_ItemModels[model].m_Attr[CItemModel::kAttrSubType];
    return sub >= 0 && sub <= 5 ? sub : kSubtypeOther;
}

// A valid animation other than the current one may start at once. The one already playing may
// restart only for the listed rows, so asking for the same walk again in mid-step is refused and
// does not throw the frame back.
bool CCharacter::CanChangeMotion(int nMotion) const {
    const int ani = g_Player_Manager.GetMotionAni(this, nMotion);
    if (ani < 0 || ani >= Player_Manager::kAniCount)
        return false;
    if (ani != m_nAniIdx)
        return true;
    if (!m_bPC)
        return nMotion >= 10 && nMotion <= 22;
    if (GetModelIndex() == 2)
        return nMotion >= 60 && nMotion <= 170;
    return (nMotion >= 65 && nMotion <= 93) || (nMotion >= 96 && nMotion <= 170);
}

float CCharacter::GetMotionTime() const {
    return GetMotionTimeOf(m_nMotion, 0);
}

// Multiplies the frame count by a fixed 64 for players or 84 for NPCs, not by m_fFrameTime: a
// 20-frame player motion gives 1280. With nFlag 1 an NPC's number goes up by 10 first, as
// OnAttackEvent does for skills 0..4. A negative count gives 0.
float CCharacter::GetMotionTimeOf(int nMotion, int nFlag) const {
    if (!m_bPC && nFlag == 1)
        nMotion += 10;
    const int frames = g_Player_Manager.GetMotionFrames(this, nMotion);
    if (frames < 0)
        return 0.0f;
    return static_cast<float>(frames) * (m_bPC ? 64.0f : 84.0f);
}

int CCharacter::GetMoveSteps() const {
    if (m_bPC) {
        const CCharacter* horse = IsRiding() ? GetHorse() : nullptr;
        // Twelve steps go with one cell per whole motion and six with one per half: UpdateAction
        // skips the middle frame when byDisplay is 1 or a player has flag 5.
        if ((horse != nullptr && horse->m_LinkInfo.byDisplay != 0) || m_LinkInfo.byDisplay != 0 ||
            HasStateFlag(5))
            return 12;
        return 6;
    }
    // The frames of the motion the NPC plays: a row without a frame count
    // plays its animation's frames (as SetMotion does), and an NPC without a
    // running motion runs with its walking one.
    const auto played = [this](int nMotion) {
        int frames = g_Player_Manager.GetMotionFrames(this, nMotion);
        const int ani = g_Player_Manager.GetMotionAni(this, nMotion);
        if (frames <= 0 && ani >= 0 && ani < Player_Manager::kAniCount)
            frames = g_Player_Manager.m_Anis[ani].m_nFrameCount;
        return std::max(frames, 0);
    };
    if (m_LinkInfo.byDisplay != 0)
        return played(7) + 1;
    const bool bRunMotion = g_Player_Manager.GetNpcMotionAni(GetModelIndex(), 8) >= 0;
    // A running NPC covers a cell in half its motion, rounded up: 11 frames give (11 + 1) / 2 = 6.
    return (played(bRunMotion ? 8 : 7) + 1) / 2;
}

// Turns the requested kind into a concrete row and writes the frame time to T; branches that leave
// T alone keep the caller's 84. It also sets the horse's motion on the way, so that takes effect
// even if SetMotion then refuses the rider's row. m_pPcState must not be null, which SetMotion
// checks first.
int CCharacter::ChoosePlayerMotion(int a, float& T) {
    const int model = GetModelIndex();
    const bool bMain = model >= 0 && model <= 2;
    const bool bSecond = model == 3 || model == 4;
    const int group = bMain ? 0 : 1;
    const bool riding = IsRiding();
    const bool drawn = HasStateFlag(4);
    const int sub = GetWeaponSubtype();
    CCharacter* horse = riding ? GetHorse() : nullptr;

    if (a == 0) {
        T = 300.0f;
        // The order decides: flag 1 wins over 5 and 6, and flag 6 counts only on foot. The weapon
        // tables are reached when none of them applies.
        if (HasStateFlag(1))
            a = 38;
        else if (HasStateFlag(5) || (!riding && HasStateFlag(6)))
            a = 171;
        else if (bMain || bSecond)
            a = drawn ? (riding ? kStandRiding : kStandOnFoot)[group][sub] : (riding ? 16 : 0);
        else
            a = 0;
        if (horse != nullptr)
            horse->SetMotion(3);
    } else if (a == 7) {
        const float flag15 = HasStateFlag(15) ? 1.3f : 1.0f;
        if (riding) {
            // SetMotion refuses any motion for an NPC whose action is 447, so without this the
            // horse would not start moving under its rider.
            if (horse != nullptr && horse->m_Action.code == 447) {
                horse->m_Action.Clear();
                g_EffectManager.RemoveEffect(134, 32, horse->GetUniqueId(), horse->m_nTableIndex);
            }
            const bool walking =
                m_LinkInfo.byDisplay != 0 || (horse != nullptr && horse->m_LinkInfo.byDisplay != 0);
            if (walking)
                T = m_fRunFrameTime;
            else
                T = m_fRideFrameTime * flag15;
            // Model 1 with flag 4 on and subtype 2 gets kRideWalk[0][2] = 42 when walking and
            // kRideRun[0][2] = 44 otherwise.
            if (bMain || bSecond)
                a = drawn ? (walking ? kRideWalk : kRideRun)[group][sub] : (walking ? 27 : 13);
            else
                a = 7;
            if (horse != nullptr)
                horse->SetMotion(walking ? 7 : 8);
        } else if (HasStateFlag(5)) {
            a = 172;
            // T is the time of one frame, so a factor above 1 slows the motion: a run time of 60
            // becomes 69.
            T = m_fRunFrameTime * 1.15f;
        } else if (HasStateFlag(7)) {
            a = 108;
            T = m_fWalkFrameTime * 1.1f;
        } else if (HasStateFlag(6)) {
            a = 172;
            T = m_fRunFrameTime * 1.12f;
        } else if (HasStateFlag(8)) {
            a = 108;
            T = m_fWalkFrameTime * 0.9f;
        } else {
            const bool walking = m_LinkInfo.byDisplay == 1;
            if (!bMain && !bSecond) {
                a = 7;
                // When walking, these models keep the caller's T of 84.
                if (!walking)
                    T = m_fRunFrameTime * flag15;
            } else {
                if (walking)
                    T = m_fWalkFrameTime * flag15;
                else
                    T = m_fRunFrameTime * (model == 2 ? 0.8f : 1.0f) * flag15;
                // Model 1 running with subtype 3 gets kFootRun[0][3] = 11 with flag 4 on, and 7
                // with it off.
                a = drawn ? (walking ? kFootWalk : kFootRun)[group][sub] : (walking ? 1 : 7);
            }
        }
    } else if (a >= 65 && a <= 92) {
        T = 64.0f;
        if (horse != nullptr)
            horse->SetMotion(3);
    } else if (a == 174) {
        // Models 3..4 on foot with flag 4 off, and models outside 0..4, keep 174 without a table
        // lookup.
        if (riding)
            a = bMain || bSecond ? k174Riding[group][sub] : 174;
        else if (bMain)
            a = k174OnFoot[0][sub];
        else if (bSecond && drawn)
            a = k174OnFoot[1][sub];
    } else if (a == 47) {
        if (bMain || bSecond) {
            T = 100.0f;
            a = kDrawWeapon[group][sub];
        }
    } else if (a == 31) {
        // Read without a null check because SetMotion has already returned for a player without a
        // state. Pose 1 leads to 31..33, pose 2 to 34..36, and any other pose keeps 31.
        const uint8_t pose = m_pPcState->flags[9];
        if (pose == 1)
            a = riding ? 33 : HasStateFlag(1) ? 32 : 31;
        else if (pose == 2)
            a = riding ? 36 : HasStateFlag(1) ? 35 : 34;
    }

    // Model 2 maps the finished row once more, and a negative answer makes SetMotion give up.
    if (model == 2) {
        a = g_GameRules.GetMotionIndex(a, m_LinkInfo.link == 1 ? 1 : 0);
    } else if ((bMain || bSecond) && m_Action.code == 377) {
        const int skill = m_Action.skill;
        const int rawSub = sub == 2 ? 2 : -1;
        // Model 2 took the branch above, so the models left here are 0, 1, 3 and 4.
        if (model <= 1)
            a = riding ? SkillRemap(kSkillRiding01, skill, rawSub, a)
                       : SkillRemap(kSkillOnFoot01, skill, rawSub, a);
        else
            a = riding ? SkillRemap(kSkillRiding34, skill, rawSub, a)
                       : SkillRemap(kSkillOnFoot34, skill, rawSub, a);
    }
    return a;
}

// Runs late in SetMotion's player path and overrides T only for actions 294 and 377. It reads
// m_Action and the new m_nMotion, so both must be set before the call.
void CCharacter::AdjustPlayerFrameTime() {
    const int model = GetModelIndex();
    const bool riding = IsRiding();
    if (m_Action.code == 294) {
        if (model >= 0 && model <= 2) {
            const int job = GetJob();
            if (job == 10)
                g_EffectManager.AddEffect(0.18f, 202, 18, 3.0f, GetUniqueId(), m_nTableIndex);
            if (HasStateFlag(8) || HasStateFlag(6)) {
                m_fFrameTime = 40.96f;
            } else {
                // Later lines can override this: job 7 or 9 with flag 7 or 5 ends at 40.96, while
                // job 1 on a horse keeps 57.6 despite those flags.
                if (job == 7 || job == 9)
                    m_fFrameTime = riding ? 48.64f : 51.2f;
                if (job == 1 && riding)
                    m_fFrameTime = 57.6f;
                else if (HasStateFlag(7) || HasStateFlag(5))
                    m_fFrameTime = 40.96f;
            }
        } else if (model == 3 || model == 4) {
            switch (GetWeaponSubtype()) {
            case 0:
            case 3:
            case 4:
                // Riding times are 0.95 of those on foot: 51.2 * 0.95 = 48.64, and for subtype 2
                // 67.2 * 0.95 = 63.84. Subtypes 1 and 5 on foot, and column 6, keep the time from
                // ChoosePlayerMotion.
                m_fFrameTime = riding ? 48.64f : 51.2f;
                break;
            case 1:
            case 5:
                if (riding)
                    m_fFrameTime = 60.8f;
                break;
            case 2:
                m_fFrameTime = riding ? 63.84f : 67.2f;
                break;
            default:
                break;
            }
        }
        CharPcState& st = *m_pPcState;
        // poseByte counts the attack motions that still use poseSpeed, which outranks the times
        // above. With poseByte 2 and poseSpeed 0.5 the next two play at 32 per frame, and the
        // second resets the code and the speed.
        if (st.poseByte > 0 && st.poseCode != 0) {
            --st.poseByte;
            m_fFrameTime = st.poseSpeed * 64.0f;
            if (st.poseByte == 0) {
                st.poseCode = 0;
                st.poseSpeed = 0.0f;
            }
        }
    } else if (m_Action.code == 377) {
        // Model 2 with a move queued keeps the time from ChoosePlayerMotion, unless the skill is
        // one of the ride-timed ones below.
        if (!(model == 2 && m_NextAction.code == 257))
            m_fFrameTime = 64.0f;
        const int skill = m_Action.skill;
        if (IsRideTimedSkill(skill))
            m_fFrameTime = m_fRideFrameTime;
        CCharacter* horse = IsRiding() ? GetHorse() : nullptr;
        const int follow = HorseFollowMotion(skill, m_nMotion);
        if (horse != nullptr && follow >= 0)
            horse->SetMotion(follow);
    }
}

// Returns 0 when the motion starts and -1 when it is refused. The current m_Action influences
// refusal, skill rows and frame time, so it matters whether a caller stores a new action before or
// after this call.
int CCharacter::SetMotion(int a) {
    float T = 84.0f;
    if (m_nTableIndex == -1 || (m_bPC && m_pPcState == nullptr))
        return -1;
    // Once the own character's action is kDeath, only motion 21 gets through.
    if (m_bPC && m_nTableIndex == kOwnIndex && m_Action.code == CharAction::kDeath && a != 21)
        return -1;
    if (!m_bPC) {
        if (GetModelIndex() == 3) {
            m_fFrameTime = 150.0f;
            return -1;
        }
        // Movement is requested as 7; an NPC runs with 8 instead when byDisplay is 0 and its model
        // has that animation.
        if (a == 7 && m_LinkInfo.byDisplay == 0 &&
            g_Player_Manager.GetNpcMotionAni(GetModelIndex(), 8) >= 0) {
            a = 8;
            T = 68.0f;
        }
        // Action 447 holds the current motion, so a handler that wants a motion for it must call
        // SetMotion before storing the action.
        if (m_Action.code == 447)
            return -1;
    } else {
        a = ChoosePlayerMotion(a, T);
        if (a < 0)
            return -1;
    }

    // A refusal returns before the frame counters are touched, so a walk goes on unbroken from
    // cell to cell.
    if (!CanChangeMotion(a))
        return -1;

    m_fPrevFrac = m_fFrac = 0.0f;
    // One before the first frame: the next whole-frame step of a forward motion adds 1 and lands
    // on 0.
    m_nFrame = -1;
    m_fFrameTime = T;
    m_nMotion = a;
    m_nAniIdx = g_Player_Manager.GetMotionAni(this, a);
    m_bMotionSound = m_bMotionSound2 = 0;

    if (!m_bPC) {
        if (m_nAniIdx == 691)
            m_fFrameTime = 150.0f;
        else if (a == 3)
            m_fFrameTime = 300.0f;
        else if (a == 8)
            m_fFrameTime = 68.0f;
        else if (a == 22)
            m_fFrameTime = m_LinkInfo.link != 0 ? 64.0f : 84.0f;
        else
            m_fFrameTime = 84.0f;
    } else {
        AdjustPlayerFrameTime();
    }

    int frames = g_Player_Manager.GetMotionFrames(this, a);
    if (frames <= 0 && m_nAniIdx >= 0 && m_nAniIdx < Player_Manager::kAniCount)
        frames = g_Player_Manager.m_Anis[m_nAniIdx].m_nFrameCount;
    // This is an index, not a count: 20 frames give 19, or 18 for a player's animation 64. The
    // floor of 0 covers a motion without frames.
    m_nFrameLast = std::max(frames - ((m_bPC && m_nAniIdx == 64) ? 2 : 1), 0);
    // A backward motion starts on its last frame and counts down from there.
    if (!IsPlayingForward())
        m_nFrame = m_nFrameLast;
    return 0;
}
