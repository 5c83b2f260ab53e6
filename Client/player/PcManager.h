#pragma once

#include "EngineLibs/OBJ/CharLinkInfo.h"
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/MyCharacter.h"
#include "platform/GfxTexture.h"
#include "platform/MathTypes.h"
#include "player/PcManagerServices.h"
#include "player/PcTableEntry.h"
#include "player/QuestRecord.h"
#include "ui/windows/ItemSlot.h"

#include <cstdint>
#include <memory>

class CPackFile;
struct CharacterRecord;
struct StateTarget;

// A mark drawn over a character until its end time.
struct OverheadMark {
    int32_t nNpcIndex = -1; // -1 a player
    int32_t nUnique = 0;
    uint32_t dwEndTime = 0; // frame clock
    int32_t nKind = -1;     // -1 free
};

// One of the operator's warp words.
struct WarpCommand {
    char szWord[32]; // zero-terminated, at most 31 characters
    uint16_t wMap;
    uint16_t wX;
    uint16_t wY;
};

// The race-rules block that three operator commands write.
struct RaceRules {
    static constexpr int kLines = 10;
    static constexpr int kLineSize = 64; // at most 63 bytes and the terminator
    char szLine[kLines][kLineSize] = {};
    int32_t nLines = 0;
    int32_t nStartTime = -1; // frame clock, -1 none
    int32_t nPage = -1;      // -1 none
};

// The player manager: the own character, the table of 256 other players with
// their character objects, the character-select characters and the small
// values about the own player that the whole client reads. Index 256 stands
// for the own character wherever a table index is taken; an index outside
// 0..256 finds nothing.
class CPcManager : public CPcManagerServices {
public:
    static constexpr int kMaxPcs = 256;
    static constexpr int kOwnIndex = 256;
    static constexpr int kCharacterTextureCount = 61;
    static constexpr int kPendingLinks = 16;
    static constexpr int kMapCount = 128;   // map numbers 0..127
    static constexpr int kMapNameSize = 32; // a name of at most 31 bytes

    CPcManager();
    ~CPcManager();
    CPcManager(const CPcManager&) = delete;
    CPcManager& operator=(const CPcManager&) = delete;

    // Counters, the own entry, the table and the selection fields to their
    // start state; true.
    bool Init();
    // The start state of the counters, the own entry, the table and the
    // selection fields (the argument is not used); true.
    bool ResetState(int nUnused);
    // Empties the 128 map names, the last first.
    void DestroyMapNames();
    // One entry to its empty state: ids, model index, cells and the horse
    // block -1, variant 100, body shown; name, class, looks, items, map and
    // unite time stay.
    static void InitPcEntry(PcTableEntry& entry);
    // All 256 table entries to their empty state.
    void ResetPcTable();
    // Empties all 256 character objects of the table.
    void ResetPcCharacters();
    // The body model 0..4 of a class and body choice (nClassStep does not count).
    static int GetClassBodyModel(int nJob, int nGender, int nClassStep);

    // The 61 shared character textures from the pack; a missing member leaves
    // its slot empty.
    void LoadCharacterTextures();
    // Start-up tables: "Etc\\map.dat", "Etc\\GmWarpCommand.dat",
    // "\\interface\\item\\item_buff.dat", "\\leveltips.dat".
    // A missing file leaves its table as it was.
    void LoadMapTable();
    // "Etc\\GmWarpCommand.dat" into m_WarpCommand.
    void LoadGmWarpCommands();
    void LoadItemBuffTable();
    void LoadLevelTips();
    // The same readers over an open member; each empties its tables first.
    void ReadMapTable(CPackFile& file);
    static void ReadItemBuffTable(CPackFile& file);
    static void ReadLevelTips(CPackFile& file);
    void ReadWarpCommands(CPackFile& file);
    // Writes the map's name, a blank and map-entry text nRow (0 warp, 1
    // message 425) into the chat log as a system line and rebuilds the
    // accepted-quest list; nothing for a map outside 0..127.
    void OnSM_425(int nMap, int nRow);
    // Entering the world (PcManagerWorld.cpp). The own entry from the chosen
    // record; byPartLevel from the overlay items when bShowOverlayItems is set.
    static PcTableEntry EntryFromRecord(const CharacterRecord& record, uint8_t bShowOverlayItems);
    // The own character from the entry, once at world entry.
    void CreateMyCharacter(const PcTableEntry& entry);
    // The own character on the newly loaded map (map loader, world lock held).
    void PlaceMyCharacterOnMap(PcTableEntry entry);
    // Every table player removed (the warp and the world's end).
    void ClearAllPcs();
    // The warp's arrival into m_WarpEntry: the own entry with the cell and state byte.
    void SetMyWarpArrival(int nCell, uint8_t byState);
    // True when 0 <= nCell < width^2 of the loaded map.
    bool IsCellOnMap(int nCell) const;
    void ReleaseCharacterTextures();
    plat::GfxTexture* GetCharacterTexture(int n) const;
    // The pack path of character texture n (0..60).
    static void CharacterTexturePath(int n, char* pszOut, int nSize);

    // Sets one of the six state bytes of a player that the server switches.
    void SetPcStateByte(int nId, int nKind, int nOn);

    // Lookups by unique id, name and table index.
    int FindPcIndex(int nId) const;
    int FindPcIdByName(const char* pszName) const;
    int FindIdByName(const char* pszName) const;
    CCharacter* GetPcCharacter(int nId);
    int GetPcCell(int nId) const;
    // The player's entry (its name first); null when absent.
    const PcTableEntry* GetPcName(int nId) const;
    PcTableEntry* GetPcEntry(int nIndex);
    int GetPcGender(int nId) const;
    int GetPcVariantIndex(int nIndex) const;
    int GetPcUpgradeLevel(int nIndex, int nPart) const;
    void SetPcUpgradeLevel(int nIndex, int nPart, uint8_t byLevel);
    void SetPcMotionStage(int nIndex, uint8_t byValue);
    bool IsRidingHorse(int nIndex) const;
    plat::Matrix4 GetPcMatrix(int nId) const;
    bool GetPcHandMatrix(int nWhich, int nId, plat::Matrix4& out) const;
    int GetPcCellX(int nId) const;
    int GetPcCellY(int nId) const;
    // The own cell column and row: from the own entry in the world or when
    // forced, else from the camera's target point.
    int GetMyCellX(int nForce) const;
    int GetMyCellY(int nForce) const;
    plat::Vec3 GetPcBoxPoint(int nId, int nKind) const;
    float GetPcBoxRadius(int nId) const;
    float GetPcHeight(int nId) const;
    plat::Vec3 GetActorPointAtHeight(int nNpcIndex, int nId, float fFraction) const;
    // The map's name; an empty text for maps without one and outside 0..127.
    const char* GetMapName(int nMap) const;
    bool IsPcVisible(int nId) const;
    float GetPcDirection(int nId) const;
    // The skill's player target (0..255, 256 own), -1 when none or out of range.
    int GetSkillTargetPc() const;
    int GetMyUniqueId() const { return m_MyEntry.nUnique; }

    // Other players (PcManagerPlayers.cpp). A code-294 action aimed at the
    // player nId (-1 or the own id: the own character); uniq -1 when it
    // cannot be aimed at.
    void MakeTargetAction(CharAction& out, int nId);
    // A hit mark over the player (own or table) has shown: its hit reaction ends.
    void OnPcHitShown(int nId);

    // Blows (PcManagerHits.cpp). A player strikes an NPC (309: the fields),
    // a player (345); a reaction or an effect on one character (403); 347
    // and 349 are received and ignored.
    void OnSM_309(int nKind, int nUnique, int nAttacker, int nMotion, int nDamage);
    void OnSM_345(const uint8_t* pMsg);
    void OnSM_347(const uint8_t* pMsg);
    void OnSM_349(const uint8_t* pMsg);
    void OnSM_403(const uint8_t* pMsg);
    // A player target record (word 1 not negative) follows its player: cell
    // and position anew; false when the player is gone, dead, not created or
    // no longer at the record's table index.
    bool RefreshPcTarget(CharAction& record) const;
    // Called by the own character's action code; it has no effect.
    void NoOpHook(uint8_t byFlag);
    // Removes another player and what hangs on it.
    void RemovePc(int nId);
    // A player's new name (at most 12 bytes) and its name tag; -1 the own character.
    void RenamePc(int nId, const char* pszName);
    // A player moves (257), appears (260), leaves (262), shows an emoticon
    // (393) or changes its display state or variant (398).
    void OnSM_257(const uint8_t* pMsg);
    void OnSM_260(const uint8_t* pMsg);
    void OnSM_262(const uint8_t* pMsg);
    void OnSM_393(const uint8_t* pMsg);
    void OnSM_398(const uint8_t* pMsg);

    // Skill checks and state codes (PcManagerSkills.cpp). May the own
    // character use the skill now: riding (1 allowed, 11 not while riding,
    // 12 only while riding), its weapons (1 or 0) and its state flags (1
    // allowed, 11..13 refused; the second argument is not used).
    int CheckSkillMount(int nSkill, int nRiding) const;
    int CheckSkillWeapon(int nSkill) const;
    int CheckSkillState(int nSkill, int nUnused) const;
    // The state-code list of a character (npc -1: a player by id): switch 1
    // adds the code, any other value removes it; the list stays packed to
    // the front. The own buff counters follow real adds and removes.
    void UpdateStateList(int nId, int nNpcKind, int nCode, int nSwitch);
    // 1 when the character's list holds the code, else 0.
    int HasStateCode(int nId, int nNpcKind, int nCode);
    // A state of the own character ended: its lasting skill stops.
    void OnMyStateEnded(int nCode);
    // One step of the automatic use over the six records of the automatic
    // play: the value the item was used with, -1 when none was used.
    int RunAutoBuffStep();
    // False only when the own weapon needs ammunition and there is none.
    bool HasAmmunitionIfNeeded() const;
    void RequestMode4IfAllowed();
    // Whether the own character may play automatically: every job but the
    // two first ones (0 and 1).
    bool IsAutoPlayAllowed() const;
    // The character a state list belongs to; null when absent or not set up.
    CCharacter* FindStateListOwner(int nId, int nNpcKind);

    // Character states (PcManagerStates.cpp): a condition, lasting skill,
    // summon, countdown or one-shot effect of a character switched on or
    // off (the whole 32-byte message); nothing for an absent character or
    // one whose object is not created.
    void OnSM_335(const uint8_t* pMsg);
    // The character of a state message (npc kind -1: a player by id); false
    // when absent or its object is not created.
    bool FindStateTarget(int nNpcKind, int nId, StateTarget& out);
    // The last countdown effect of category 3 (0 at first).
    int32_t m_nLastCountdown = 0;

    // Auras, deaths, the class change and ammunition (PcManagerDeaths.cpp).
    // The ten lasting aura effects of a character (kind: its NPC kind, -1 a player).
    void RemoveSkillAuras(int nId, int nKind);
    // A player's lasting skill aura on (switch 1) or off.
    void OnSM_410(int nId, uint8_t bySkill, uint8_t bySwitch);
    // A player dies: its death shows after its last hit's delay.
    void OnSM_312(int nId);
    // An NPC dies at once.
    void OnSM_321(int nKind, int nId);
    // The own new class (252, 254: refused).
    void OnSM_357(const uint8_t* pMsg);
    // The ammunition's new durability and upgrade level.
    void OnSM_417(uint8_t byDurability, uint8_t byLevel);
    // The first ammunition item among the 10 equipment records, null none.
    ItemRecord* FindAmmunition();
    // True when the own equipment holds ammunition that may be used.
    bool HasAmmunition() const;

    // Attacks and skills (PcManagerAttacks.cpp). The current skill, the
    // basic action on the selected NPC or the own horse, the current skill
    // on a party member shown by a control of window 7 or 14. Each hands the
    // own character an action; none sends a message itself.
    void UseSkill();
    // A right release over the main bar (window 5) uses the quick slot under
    // the mouse as its hotkey does; other windows and places do nothing.
    void UseQuickSlot(int nWindow, int nControl);
    void AttackTarget();
    // The basic attack on an NPC slot or a table player (-1 none), as a
    // click on it starts it; false when neither can be aimed at.
    bool StrikeAtTarget(int nNpc, int nPc);
    void UseSkillOnPartyMember(int nWindow, int nControl);
    // A player's hit on an NPC; a character starts a skill motion toward a target.
    void OnSM_294(int nAttacker, int nNpcId, int nDamage, int nMotion, int nCell, uint8_t byCritical);
    void OnSM_341(int nActorKind, int nActorId, int nTargetKind, int nTargetId);
    // Skill use (PcManagerSkillUse.cpp) and its playback
    // (PcManagerSkillPlay.cpp). The server confirms a skill use: the low
    // nibble of the result byte is the outcome (0 and 4 play, others reset
    // the caster), the high nibble a variant; for a leap skill the target
    // kind is the landing cell.
    void OnSM_377(uint8_t byResult, int nSkill, int nCasterKind, int nCasterId, int nTargetKind,
                  int nTargetId);
    // Shows a skill of a player (caster kind -1) or an NPC's skill action:
    // effects, particles, shakes and summons; for the own caster also the
    // skill timers and the name strip. Nothing when the caster or the
    // target is absent; the variant is not used.
    void PlaySkillAction(int nSkill, int nCasterKind, int nCasterId, int nTargetKind, int nTargetId,
                         int nVariant);
    // The leap skills, whose target is a cell: 5, 15, 32, 50, 82, 262, 361, 403.
    static bool IsLeapSkill(int nSkill);
    // An action without a usable target (word 3 -1) that stands on the own
    // cell, so that the own character's request code walks nowhere for it.
    CharAction NoTargetAction();
    // The target record of a table player by index; uniq -1 for an empty entry.
    void MakeTableTargetAction(CharAction& out, int nIndex);
    // The automatic use's rotation index 0..5.
    int32_t m_nAutoBuffIndex = 0;

    // Horses (PcManagerHorses.cpp). Taming a free horse, mounting (nCell -1:
    // the horse's own cell), the dismount request and its answer, a horse's
    // death under its rider. A rider absent from the table is asked for.
    void OnSM_TAMING_HORSE(uint16_t wResult, int nRiderId, int nFreeKind, int nHorseId);
    void OnSM_HORSE_RIDE(uint16_t wResult, int nRiderId, int nHorseKind, int nHorseId, int nCell);
    void RequestDismount();
    void OnSM_351(uint16_t wResult, int nRiderId, int nCell, int nNewKind, int nNewId);
    void OnSM_374(uint16_t /*wUnused*/) {}
    void OnHorseKilled(int nResult, int nRiderId);
    // The mount pose from the rider's step direction d (0..7) and the
    // horse's direction h: the horse's yaw A, the rider's yaw B, the new
    // direction C of both and the case (0, 1: the rider walks into the
    // mount on side 1 or 0; 2: on the horse at once, B unchanged).
    struct MountPose {
        float fHorseYaw;
        float fRiderYaw;
        int nDir;
        int nCase;
    };
    static MountPose ComputeMountPose(int nStepDir, int nHorseDir);

    // Uniting (PcManagerUnite.cpp). The own character asks the player at
    // m_wSkillTargetPc to unite (Ctrl-click), or leaves its unite.
    void RequestUnite();
    // A player asks the own character to unite (323); a pair unites (325;
    // -1, -1: the request came to nothing) and parts at a cell (327).
    void OnSM_323(int nId);
    void OnSM_325(int nA, int nB);
    void OnSM_327(int nA, int nB, int nCell);
    // A rider's link mode: the request (kind 0 value 0 the second mode, kind
    // 1 value 255 back to riding; at most one a second) and the server's change.
    void SendCM_456(uint8_t byKind, uint8_t byValue);
    void OnSM_456(const uint8_t* pMsg);

    // Mode switches (PcManagerModes.cpp). A request of the own character
    // (game mode 2 only): sent, queued behind a walk or refused by the
    // current action and the mode's own rule.
    void RequestModeChange(int nMode);
    // The server's answer for any player (+8 id, +12 mode, +13 flag).
    void OnModeChange(const uint8_t* pMsg);

    // Drawing and visibility (PcManagerDraw.cpp).
    void UpdatePcMotions();
    void UpdatePcVisibility();
    void UpdateOnePcVisibility(int nIndex);
    void RenderCharacters();
    void RenderPcShadows();
    // The world point fDist in front of a player / an NPC, turned by fAngle.
    void GetPointInFront(plat::Vec3& out, int nId, float fDist, float fAngle) const;
    void GetNpcPointInFront(plat::Vec3& out, int nId, int nKind, float fDist, float fAngle) const;
    // Over-head marks: a mark of a kind over a player (nNpcIndex -1) or an
    // NPC slot for 4000 ms, the removal of a character's marks and the
    // per-frame draw with the interface sprite.
    void AddOverheadMark(int nNpcIndex, int nId, int nKind);
    // A player's emoticon (SM_393): cell nIndex of the sheet over its head
    // for as long as a mark lasts.
    void ShowEmoticonMark(int nId, int nIndex);
    void RemoveOverheadMarks(int nNpcIndex, int nId);
    void DrawOverheadMarks();
    uint16_t m_nVisiblePcCount = 0; // other players that passed the view test

    // Quests (PcManagerQuests.cpp). A state of the character record or of
    // an accept answer into the next accepted slot (nothing with three).
    void SetQuestSlot(const uint8_t* pState);
    // Accepted slot nIndex goes; the later ones move up.
    void RemoveQuestSlot(int nIndex);
    // Records 0..2 cleared, no quest accepted or shown (leaving the world).
    void ClearAcceptedQuests();
    // The first accepted slot holding the quest, -1 none.
    int FindQuestSlot(int nQuest) const;
    void OnSP_Quest(const uint8_t* pMsg);
    // The reward notice of answer reasons 1..6 for the quest.
    void ShowQuestReward(int nReason, int nQuest);
    // May the quest of working record 3 be offered: 0 or 100 when it may
    // (100: its reward item is already owned), else the failed kind or 14.
    int CheckQuestCondition(int nKind);
    // The n-th repeatable quest of the own level is to be asked for.
    bool PickNextRepeatQuest(int n);
    void RequestPickedQuest();
    // Level change (kind 0), notice text and display options.
    void OnSM_313(int nId, int nLevel, int nValue, uint8_t byKind);
    void OnSM_419(const uint8_t* pMsg);
    void OnSM_364(const uint8_t* pMsg);
    void SendCM_364(uint8_t bySubCommand, int nA, int nB);

    // Item changes and notices (PcManagerItems.cpp). Items taken off (422),
    // the server's value check (423), the item notice with its inventory
    // change (424), an item worn (283) or taken off by the player (281),
    // used up (285) or lost from the equipment (404), small own values
    // (406) and the answer to an operator request (418).
    void OnSM_422(int nId, int nItemCode, int nSerial, int nAttributes);
    void OnSM_423(int nId, int nA, int nB);
    void OnSM_424(int nId, int nCodeOrKind, int nSerialOrAmount, uint8_t byGained, uint8_t byPosition,
                  int nAttributes);
    void OnSM_283(const uint8_t* pMsg);
    void OnSM_281(int nId, int nItemCode, int nValue);
    void OnSM_285(int nItemCode, int nSerial);
    void OnSM_404(int nItemCode, int nSerial);
    void OnSM_406(const uint8_t* pMsg);
    void OnSM_418(uint8_t byResult);
    // An item comes to the own character: its look and sound; false for
    // money (code 1), which changes nothing.
    bool ApplyMyItemChange(int nItemCode, int nSerial, uint8_t byAttribute);
    // Uses a consumable of a kind (2, 3, 219, 220) by CM_319 when the own
    // character may and holds one; nValue 0 sends nothing.
    void UseItemByKind(int nKind, int nValue, int nForce);
    // The item-serial check of the account's characters (PcManagerSerials.cpp):
    // items held in more than one place are dropped from the select
    // characters' hands and reported by CM_132; 1.
    int CheckItemSerials();
    // "PCLOG.txt" in the game folder: the player table and the link fields
    // of the 256 character objects; nothing when it cannot be opened.
    void WritePcLog();

    // Per-frame steps of the world.
    void UpdateFrame();
    void OnWorldFirstFrame(uint8_t byStored);
    void ProcessPendingRemovals();
    void DrawOverlays();

    PcTableEntry m_MyEntry;
    PcTableEntry m_WarpEntry;
    PcTableEntry m_PcTable[kMaxPcs];
    ItemRecord m_MyItem0[10] = {};
    ItemRecord m_MyItem1[8] = {};
    ItemRecord m_MyItem2[8] = {};
    ItemRecord m_MyItem3[145] = {};
    CMyCharacter m_MyCharacter;
    int32_t m_nMyGridCell = -1;
    CCharacter m_PcCharacter[kMaxPcs];
    int32_t m_nPcCount = 0;
    uint8_t m_SelectSlotUsed[3] = {};
    int32_t m_SelectBodyModel[3] = {};
    CMyCharacter m_SelectCharacter[3];
    CMyCharacter m_PreviewCharacter;
    int32_t m_nPreviewKind = -1;
    uint8_t m_bySelectedSlot = 255; // the chosen select slot, 255 none
    int16_t m_nSelectedPc = -1;     // the select slot whose character is chosen, -1 none

    // The character-select and creation screens (the records are
    // g_Session.m_CharInfo; select slot k shows record k).
    static constexpr int kSelectSlots = 3;
    // The first free select slot 0..2, -1 when all are used.
    int FirstFreeSelectSlot() const;
    // Builds the select character of the first free slot from that slot's record.
    void AddSelectCharacter();
    // 1: empties all three slots; 0: the slot marked for deletion.
    void ClearSelectCharacters(int nAll);
    // True when the left button's release over the world used the held item
    // on the own horse (then the interface does not take it).
    bool OnWorldRelease();
    // Picks by the model boxes (PcManagerPick.cpp). The player under the
    // cursor: its table index, -1 when none or the own character (then
    // m_wSkillTargetPc is 256); sets m_wSkillTargetPc and the cursor.
    int PickPlayerUnderMouse();
    int PickPlayerAlong(const plat::Vec3& vStart, const plat::Vec3& vDir);
    // The own or the other player may be attacked (either side's
    // player-versus-player flag, or the target's level 30 or more).
    bool CanAttackPlayer(int nIndex) const;
    // The select slot under the cursor, -1 none; a hit chooses the slot.
    int PickSelectCharacter();
    int PickSelectCharacterAlong(const plat::Vec3& vStart, const plat::Vec3& vDir);
    // The upright sides of the character's model box meet the ray in front of
    // its start; pT (when given) takes how deep along the ray it stands
    // (CMapBase::PickDepth).
    static bool IsCharacterUnderRay(const CCharacter& chr, const plat::Vec3& vStart, const plat::Vec3& vDir,
                                    float* pT = nullptr);
    // A left press on the world (PcManagerWorldInput.cpp); nFree 1 when the
    // interface did not take it. True when the click was used: holding the
    // button then acts again on every update.
    bool OnWorldClick(int nFree);
    bool OnGroundClick();
    bool OnPlayerClick();
    bool OnNpcClick();
    // The held item used on the own horse under the cursor; true when used.
    bool UseHeldItemOnHorse();
    // No selected target (gauge 100).
    void ClearTarget();
    // A typed chat line that is no whisper (PcManagerChat.cpp): the
    // operator-mode request, the operator commands, the player commands,
    // else chat on the channel of the chosen chat tab.
    void DoChatCommand(const char* pszLine);
    // True when the line asks for operator mode with the access code (the
    // request is sent).
    bool RequestOperatorMode(const char* pszLine);
    // In operator mode: true when an operator command or a warp word took
    // the line (PcManagerOperator.cpp); false when the mode is off, the word
    // is none of them or an argument is missing or malformed.
    bool DoOperatorCommand(const char* pszLine);
    // Index 0..127 of the warp record whose word is the command word
    // without its slash (bytes compared exactly), -1 none. The list ends at
    // the first record with map or x 0.
    int FindWarpCommand(const char* pszWord) const;
    // "racerule.txt" of the game folder into m_RaceRules; false when missing.
    bool ReadRaceRules();
    // A received chat line of nSpeakerId: plays the greeting or taunt
    // motion of a keyword; false when the line is to be dropped (a line
    // beginning with '/', or a speaker not known yet, who is asked for).
    bool PlayChatEmote(int nSpeakerId, const char* pszText);
    void RenderSelectCharacters();
    // An appearance word (face bits 0..4, hair style 5..9, hair colour
    // 10..14) on select slot nKey in game mode 5, else on the own character
    // or the table player of unique id nKey.
    void ApplyStyleWord(uint32_t dwWord, int nKey);
    // nId -1 the creation preview, the own id, or a table player.
    void SetPcAppearance(int nColour, int nHairStyle, int nFace, int nId);
    // Shows a kind as the creation preview, -1 none (the object stays).
    void SetPreviewCharacter(int nKind);
    void TurnPreviewCharacter(int nDegrees);
    void RenderPreviewCharacter();
    // The three select characters (and their horses) dressed again after the
    // costume check boxes changed.
    void DressSelectCharacters();
    void DressSelectHorses();
    // The four item lists of a character record into m_MyItem.
    void SetMyItems(const uint8_t* pInventory, const uint8_t* pEquipment, const uint8_t* pSecond,
                    const uint8_t* pThird);
    uint8_t m_bSelectDrawnOnce = 0;        // the select render ran once
    uint8_t m_bSelectShowCostume = 0;      // the select scene shows appearance items
    uint8_t m_bSelectShowHorseCostume = 0; // and the horses' appearance items
    int32_t m_nUnitePartner = -1;          // unique id of the unite partner, -1 none
    // The NPC slot the server highlighted (-1 none) and its duration byte.
    int32_t m_nHighlightedNpc = -1;
    uint8_t m_byHighlightDuration = 0;
    OverheadMark m_OverheadMark[256];
    static constexpr int kQuestRecords = 5; // three accepted quests, two being read
    static constexpr int kAcceptedQuests = 3;
    QuestRecord m_QuestRecord[kQuestRecords];
    uint8_t m_nQuestCount = 0;         // accepted quests, records 0..count-1
    uint8_t m_nQuestShown = 0;         // the record the quest window shows
    uint8_t m_nQuestLastReason = 0;    // the reason of the last accept answer
    uint8_t m_bRepeatQuestPending = 0; // m_wRepeatQuest is to be asked for
    uint16_t m_wRepeatQuest = 0;
    char m_MapName[kMapCount][kMapNameSize] = {}; // "Etc\\map.dat", empty for no name
    static constexpr int kWarpCommands = 128;
    WarpCommand m_WarpCommand[kWarpCommands] = {};
    RaceRules m_RaceRules;
    // Tick count of the last NPC search sent (valid once one was sent).
    uint32_t m_dwNpcSearchTime = 0;
    uint8_t m_bNpcSearchSent = 0;
    int32_t m_PendingLinkId[kPendingLinks];
    CharLinkInfo m_PendingLink[kPendingLinks];
    std::unique_ptr<plat::GfxTexture> m_CharacterTexture[kCharacterTextureCount];
    uint8_t m_bTargetIsPc = 0;
    uint8_t m_bTargetMarked = 0;
    int32_t m_nTargetIndex = -1;
    uint8_t m_nTargetGauge = 100;
    int32_t m_nRememberedTarget[2] = {-1, -1}; // -1 none
    plat::Matrix4 m_ShadowBlock[5] = {};
    uint8_t m_bOperatorMode = 0;
    uint8_t m_nChatFilter = 0;
    uint8_t m_bShowOverlayItems = 1;
    uint8_t m_bShowHorseOverlay = 1;
    int32_t m_nMapWidth = 512;   // map width in cells
    uint8_t m_bDebugDisplay = 0; // shows the occupancy overlay; the operator's "/타일" flips it
    uint8_t m_bInputBlocked = 0; // the pickers under the mouse answer nothing
    // Keep the map from putting the own character's guild-dungeon mark,
    // or its default mark, under it.
    uint8_t m_bNoOwnDungeonMark = 0;
    uint8_t m_bNoOwnGroundMark = 0;
    int16_t m_wSkillTargetPc = -1;
    // How deep along the pick ray the character of the last player pick stands
    // (-1 when it found none).
    float m_fPickedPcDist = 0.0f;
    int32_t m_bBonusStatFlag = 0;    // message 432 with -100: bonus stats 1..3 get 30 more
    uint8_t m_byWorldFirstFrame = 0; // handed to the first-frame step of each login

private:
    // Places the own character on the cell; one error-log line and no move
    // when the cell is not on the map.
    bool PlaceMyCharacterAtCell(int nCell);
    // Index 0..255 of the present player with that id; -1 for -1 or absent.
    int FindPresent(int nId) const;
    bool IsOwnId(int nId) const { return nId == -1 || nId == m_MyEntry.nUnique; }
    // The own unique id itself (-1 is nobody).
    bool IsMe(int nId) const { return nId != -1 && nId == m_MyEntry.nUnique; }
    // The own character or the present player's object; null when absent.
    const CCharacter* FindCharacter(int nId) const;
    // An arriving player's unite link: with the own character, with a
    // partner present and waiting, or kept until the partner arrives.
    void LinkUnitePartner(int nIndex, const CharLinkInfo& link);
    // The own caster's timers and name strip after a skill (not skill 100).
    void StartOwnSkillTimers(int nSkill);
    // A leap moves the caster (and its unite partner) to the cell; false
    // when the caster is no present player.
    bool MoveLeapCaster(int nCasterId, int nCell, CharAction& record);
    void PlayNpcSkillAction(int nCasterKind, int nCasterId, int nTargetKind, int nTargetId);
    // The particle systems, billboards, balloon and over-head marks of a character.
    void DropPlayerVisuals(int nId);
    // Billboards 16..19 on a character.
    static void AddStandardBillboards(const CCharacter& chr);
};

extern CPcManager g_Pc;
// Frame-clock time of the own character's last blow in a fight with a
// player (also its unite partner's); 0 after the own death.
extern uint32_t g_dwPlayerCombatTime;

// Sends CP_Quest (type 434, 12 bytes).
void SendCP_Quest(uint8_t byCommand, uint8_t byClass, uint16_t wIndex);
