#pragma once

#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/PathFinder.h"

#include <cstdint>
#include <functional>

// The own character (and the characters of the select and creation screens):
// a character that turns the player's input into requests.
class CMyCharacter : public CCharacter {
public:
    CMyCharacter();
    ~CMyCharacter() override;

    // The automatic action tick of every world update (MyCharacterAuto.cpp):
    // works once per 100 ms while the automatic hunting mode is on.
    void UpdateAutoAction();
    // The cells of a square spiral around (nX, nZ): rings of 8, 16, 24 ...
    // cells, each going +x, +z, -x, -z; stops when the visitor answers true.
    static void VisitSpiral(int nX, int nZ, int nRings, const std::function<bool(int, int)>& visit);
    // The first monster of the spiral search inside the square around the
    // roaming point's home cell, its NPC slot; -1 none.
    int FindAutoTarget() const;
    // A walk event to a free cell near the roaming point's target; true when
    // one started.
    bool WalkToRoamPoint();
    // The two potion rules; true when a potion was chosen.
    bool UseAutoPotions();
    // Sets the character up from its record: mode 0 the own character, 1 a
    // select-screen character (table index = slot), 2 the creation preview.
    void CreatePlayer(int nMode);
    // The own equipment (the third list's items in place of their parts'
    // equipment while the alternative look is on) goes on.
    void EquipOwnSlots();
    // The equipment of select slot nSlot's record goes on, in modes 1 and 2
    // the slot being set up; nothing for an empty slot or while a character
    // is being created.
    void EquipSlotRecord(int nSlot);
    // The local state, the character emptied, the step search's pool freed.
    void Destroy();
    // The current, queued and event actions cleared, the local state reset,
    // motion 0 (revival, a new place).
    void ResetActions() override;
    // Combo, step and burst state to the start, the time stamps to now and
    // the diffuse colour of every part but the hair (part 4) to white.
    void ResetLocalState();

    // Events: stores the event and acts on it by its code.
    void SetActionEvent(const CharAction& action);
    void ProcessActionEvent();

    // Walking (MyCharacterWalk.cpp).
    // A ground click (257); true when a walk started.
    bool OnMoveRequest(const CharAction& ev);
    // A passable cell at or (nFlag 1) beside the target; the cell may change.
    bool FindPassableNear(int& nCellX, int& nCellZ, int nFlag) const;
    // Starts (or redirects) a walk toward the event's cell; true when walking.
    bool StartWalk(const CharAction& ev, int nFlag);
    // The waypoint search from one cell to cell [2]: cell [3] the next
    // waypoint, cell [2] the reachable destination; false when there is no
    // way (or the destination is off the map).
    bool FindPathToDestination(int nFromX, int nFromZ);
    // One path step per walking cycle: 1 taken, 0 nothing to do, -1 failed.
    int TakePathStep();
    // Where the walk goes after cell [1]: the place after this cycle and one
    // more cycle toward cell [3] (ComputeMoveStepBetween), as a neighbour of
    // cell [1].
    PathCell PredictNextCell(int nX1, int nZ1) const;
    // The next cell (from nFromX, nFromZ) against the queued request: 0 the
    // walk ends, 1 go on (the cell may become a step round an obstacle), -1
    // no way (both actions cleared).
    int TrimToRange(int& nNextX, int& nNextZ, int nFromX, int nFromZ, const CharAction& request);
    // The request's target covers a cell within nRange of the cell.
    bool IsTargetInRange(int nCellX, int nCellZ, int nRange, const CharAction& request) const;
    // Sends message 256 from one cell to another through the throttle; true
    // also when the throttle held it back.
    bool SendMove(int nFromX, int nFromZ, int nToX, int nToZ);
    // The move throttle: the last send is old enough for the link state.
    bool CanSendMove(uint32_t dwNow) const;
    // Pays back or uses a burst credit; true when the move may go.
    bool UseMoveBurst(bool bSlowEnough);
    // Death (312).
    bool OnDeathEvent(const CharAction& ev);
    // The head turns toward what the cursor hovers; message 392 on a change.
    void UpdateHeadTurn();

    // The motion step (MyCharacterMotion.cpp).
    void UpdateMotionFrame();
    void StepMove(int nFraction);
    // The end-of-cycle rules; false stops the frame's stepping.
    bool UpdateAction();
    void RenderShadowMap();
    void RenderShadow();

    // Requests (MyCharacterAttack.cpp).
    // An attack (294) or a skill (376) on the event's target; true when it
    // starts here, false when refused, queued or walking into range.
    bool RequestAttack(const CharAction& ev, int nFlag);
    // An attack that starts plays its motion and is sent by the target's kind.
    bool OnAttackRequest(const CharAction& ev, int nFlag);
    // A skill request: message 376 (dash skills with their landing cell).
    bool RequestSkill(const CharAction& ev);
    // A click on a dropped item (288).
    bool OnPickUpRequest(const CharAction& ev);
    // A click on a horse (354); the cell to mount it from.
    bool OnRideRequest(const CharAction& ev);
    bool FindRideCell(int nHorseSlot, int& nCellX, int& nCellZ) const;
    // What the attack motion depends on.
    struct AttackMotionInput {
        int model = 0;
        bool drawn = false;
        bool riding = false;
        int mainSubtype = -1; // the main-hand item's subtype, -1 none
        int offType = -1;     // the off-hand item's type and subtype, -1 none
        int offSubtype = -1;
        int combo = 0;
        int currentMotion = 0;
    };
    // The attack motion, -1 none.
    static int ChooseAttackMotion(const AttackMotionInput& in);
    AttackMotionInput AttackMotionNow() const;
    void PlayAttackMotion();
    void PlayMountedAttackMotion();
    // Skills 5, 15, 32, 50, 82, 262, 361 and 403 dash to their target.
    static bool IsDashSkill(int nSkill);
    // Cells of reach of a dash skill by level (-1 refused); cells it leaps.
    static int GetDashRange(int nSkill, int nLevel);
    static int GetDashCells(int nSkill, int nLevel);
    // Where a dash of n cells toward (away from, skills 50 and 82) the
    // target lands: before the first cell that is blocked or off the map.
    PathCell FindDashLanding(int nSkill, int nCells, int nTargetX, int nTargetZ) const;
    // The request's target is present (nSlot: the NPC slot or player index).
    bool TargetExists(const CharAction& ev, int& nSlot) const;
    // The reach of an attack or skill request in cells, -1 refused.
    int GetRequestRange(const CharAction& ev) const;
    // The current attack's target record follows its target (cell and
    // position), each motion step; false when the target is gone or dead.
    bool RefreshActionTarget();
    // The end of an attack motion: the combo goes on or the attack ends.
    void ContinueAttack();
    // A walk queued behind an item use (403) uses the item instead.
    void UseQueuedItem();
    // Starts a queued pick-up, attack, ride or skill request.
    void StartQueuedAction(const CharAction& queued);

    uint8_t m_bySpareLocal = 0;
    uint8_t m_bStepPending = 0; // a sent move waits to be walked
    uint8_t m_bStepTaken = 1;   // the path step of this walking cycle is taken
    int16_t m_nComboCount = 0;  // attack combo 0..3
    // The last try and send of skill 100, of a move and of an attack on an NPC.
    uint32_t m_dwSkillTry = 0;
    uint32_t m_dwSkillSent = 0;
    uint32_t m_dwMoveTry = 0;
    uint32_t m_dwMoveSent = 0;
    uint32_t m_dwAttackTry = 0;
    uint32_t m_dwAttackSent = 0;
    uint8_t m_nMoveBurst = 0; // move sends allowed ahead of the throttle, 0..3
    int32_t m_nSkillCode = 0; // the skill of the last skill request
    int32_t m_nLocalSpare = 0;
    // The automatic action: the last 100 ms tick, the stuck, roam and
    // quick-slot counters and the NPC the search skips (-1 none).
    uint32_t m_dwAutoTick = 0;
    int32_t m_nAutoStuck = 0;
    int32_t m_nAutoRoam = 0;
    int32_t m_nAutoSlot = 0;
    int32_t m_nAutoSkipUnique = -1;
    // Active states of the own buff codes (A: 33, 156, 174; B: 173; C: 125,
    // 175, 176; D: 104); changed only by real adds and removes of the
    // state-code list.
    uint8_t m_byBuffCountA = 0;
    uint8_t m_byBuffCountB = 0;
    uint8_t m_byBuffCountC = 0;
    uint8_t m_byBuffCountD = 0;

private:
    // The end of a walking cycle (257).
    void UpdateWalkArrival();
    // The queued request starts when it may.
    void StartQueuedRequest(bool bEnded);
    // The step cells and the world position to cell [1].
    void PlaceAtStepCell();
    // Destroy's steps without the report (the destructor's).
    void Release();
};
