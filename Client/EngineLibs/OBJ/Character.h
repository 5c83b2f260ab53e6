#pragma once

#include "EngineLibs/OBJ/CharAction.h"
#include "EngineLibs/OBJ/CharLinkInfo.h"
#include "EngineLibs/OBJ/CharMaterial.h"
#include "EngineLibs/OBJ/CharPcState.h"
#include "EngineLibs/OBJ/CharPosition.h"
#include "EngineLibs/OBJ/CharUniteEffect.h"
#include "EngineLibs/OBJ/PartFlag.h"
#include "EngineLibs/OBJ/ShadowRenderTarget.h"
#include "platform/GfxStates.h"
#include "platform/MathTypes.h"
#include "world/BoundingBox.h"

struct AniKey;
namespace plat {
class GfxVertexBuffer;
}

#include <cstdint>
#include <memory>

// A visible being of the world: another player, an NPC, a horse, and as
// CMyCharacter the own character. Characters live in fixed tables and are
// never copied or moved: other code keeps (m_bPC, m_nTableIndex) or a unique
// id. A free object has table index -1 and m_bActive 0.
class CCharacter {
public:
    static constexpr int kParts = 6;
    static constexpr int kBones = 256;
    static constexpr int kConditions = 10;
    static constexpr int kOwnIndex = 256;

    CCharacter();
    virtual ~CCharacter();
    CCharacter(const CCharacter&) = delete;
    CCharacter& operator=(const CCharacter&) = delete;

    // Every field to the free state (player, no table index, identity bones
    // and matrices); the owned records are dropped without freeing, so call
    // Destroy for a set-up character. 0.
    int Init();
    // Resets and frees the player state, frees the unite effect, then Init.
    int Destroy();
    // The element destructor of the character tables: Remove, then the
    // destructor's steps.
    void DestroyTableElement();
    // Empties the character for reuse; safe on an empty one.
    void Remove();
    // The set-up code's allocations: the player state (reset) and the unite
    // effect, each only when there is none.
    CharPcState& CreatePcState();
    CharUniteEffect& CreateUniteEffect();

    // Starts the motion for a requested kind (0 stand, 7 move, 21 die, 31
    // pose, 47 draw or sheathe, 174, action motions): the model's motion row,
    // frame time and frame range. 0 when started, -1 when refused.
    int SetMotion(int nMotion);
    // The model has an animation for the motion and it differs from the
    // current one or the motion is one that restarts.
    bool CanChangeMotion(int nMotion) const;
    // Milliseconds of the current motion / of a motion (an NPC's flag 1: the
    // second set of ten rows).
    float GetMotionTime() const;
    float GetMotionTimeOf(int nMotion, int nFlag) const;
    // Motion steps that one cell of movement takes.
    int GetMoveSteps() const;
    // State flag n (0..15, the state byte n + 1) of a player's state is set:
    // 0 player versus player, 1 resting, 4 weapon drawn, 9 the pose byte.
    static constexpr int kStateFlagCount = 16;
    bool HasStateFlag(int nFlag) const;
    bool HasConditionCode(int nCode) const;
    // A player (not model 2) on its horse.
    bool IsRiding() const;
    // The linked NPC (horse), null when none.
    CCharacter* GetHorse() const;
    // Subtype 0..5 of the held weapon's item model; 6 for any other and none.
    int GetWeaponSubtype() const;

    // The frame the current one blends toward (starts a motion at frame -1).
    int GetNextFrame();
    // Direction of frame stepping; action 403 holds its loop of frames 12..19.
    bool IsPlayingForward();
    // World matrix of a bone code's bone; nFrame -1 the current pose.
    bool GetBoneMatrix(int nCode, plat::Matrix4& mOut, int nFrame = -1) const;
    // The same, x lowered by 3 for skill 182.
    bool GetBoneMatrixAdjusted(int nCode, plat::Matrix4& mOut, int nSkill, int nFrame = -1) const;
    // The same with the attachment bones of NPC model nModelKind (bone codes
    // 0..3; the fixed codes 4..7 and other bones as they are).
    bool GetBoneMatrixOfModel(int nCode, plat::Matrix4& mOut, int nModelKind, int nFrame = -1) const;
    void GetMainHandMatrix(plat::Matrix4& mOut) const;
    void GetOffHandMatrix(plat::Matrix4& mOut) const;
    // Places a held item of slot s (4: the resting pose) into its hand matrix.
    void PoseHeldItem(int nSlot, bool bSheathed, int nFrame, int nNext);
    // The bone that poses the slot's held item (-1 none).
    int GetHeldItemBone(int nSlot, bool bSheathed) const;
    // The sheath matrix of an item on a body model (identity without a row).
    static plat::Matrix4 SheathMatrix(int nModelIndex, bool bMainSlot, int nType, int nSubtype);
    // The slot's item is carried on the body rather than held.
    bool IsHeldItemSheathed(int nSlot) const;
    // Stores the world matrix; with nFlag also the cell position.
    void SetWorldMatrix(const plat::Matrix4& mat, int nFlag);
    // Hair colour, hair mesh and face mesh; nIndex is the character's table
    // index (the slot on the select screen, the kind for the preview). False
    // when refused (model 2, colour 10 or above, the head covered, no mesh).
    bool SetPartColour(int nIndex, int nPart, int nColour);
    bool SetHairStyle(int nIndex, int nStyle, int nFlag);
    bool SetFaceStyle(int nIndex, int nStyle);

    // Equipment (CharacterEquip.cpp). Puts the item model of an item code on
    // a part or a hand: 0, or -1 for no code, a code without item model, a
    // hand item without player state, or outside the world after the change.
    int EquipItemModel(int nItemCode, int nUnused, uint8_t byUpgrade);
    // Takes the item's model off (the part gets its default): 0 or -1.
    int RemoveItemModel(int nItemCode);
    // The own character only when the interface holds the pair equipped.
    void UnequipItem(int nItemCode, int nSerial);
    // The item model of a code; 0 for no code or a code without item model
    // (which writes a debugger line).
    int CheckItemCode(int nItemCode);
    // Re-reads a part's mesh and texture (part 4 of a hair style: the style).
    void RefreshPart(int nPart);
    void RefreshPartTextures();
    // Another body kind of the same class: parts, model and motion anew.
    bool ChangeBodyKind(int nKind);
    // The appear fade of the parts' alpha: -1 finished, 0 waiting, 1 changed.
    int UpdatePartFade();
    // The weapon-trail anchors of a blade in a hand (0 main, 1 off hand).
    void ComputeTrailAnchors(int nHand, int nItemModel, float fFactor);

    // Drawing (CharacterRender.cpp).
    // scaling(m_vScale) x m_matWorld, following the unite effect or the
    // ground during the height skills.
    plat::Matrix4 GetRenderMatrix();
    // A summoned creature's matrix after its master; m[3][3] -1 when the
    // master is absent (not drawn).
    plat::Matrix4 GetSummonRenderMatrix();
    // The alpha the character is drawn with (fAlpha: the alpha so far).
    float GetDrawAlpha(float fAlpha) const;
    // The character into its shadow target, between two scenes.
    void RenderShadowPass();
    // Draws the character's body into its shadow target.
    void RenderShadowMap();
    // Projects the character's shadow onto the terrain.
    void RenderShadow();
    // The two steps after their entry tests: the body into the shadow
    // target, the shadow onto the terrain.
    void DrawShadowMap();
    void ProjectShadow();
    // The afterimages of a dash; true when drawn.
    bool RenderDashTrail(const CharMaterial& mtrl);
    // World transform of an unskinned NPC part (model 3) from its own keys.
    void DrawStaticNpc(int nMesh);
    // Characters drawn since the counter was last cleared.
    static uint32_t s_nDrawnCount;
    // Poses the character for this frame: bone matrices, skinned positions
    // into the shared buffers, the shadow camera, the held items. False
    // without animation.
    bool AnimateSkeleton();
    // Dust under a running horse, the horse-area marker and the glow tick;
    // at the start of every pose.
    void UpdateFrameEffects();
    // Draws the posed character; both arguments are ignored.
    void Render(int nMode, int nIndex);
    // Stands the character on a cell of the map (column, row).
    void PlaceAtCell(int nCellX, int nCellY);
    // Drops the queued and running actions. The own character also drops its
    // event action and local state, whatever the reference it is reset by.
    virtual void ResetActions();

    // Set-up (CharacterNonPlayer.cpp). An NPC of the map's table or another
    // player set up from its slot; true when it is in use.
    bool CreateNonPlayer();
    // The model's default part items with their meshes, textures and
    // materials (both set-ups).
    void SetupDefaultParts();
    // A player wears the equipment of its table entry.
    void EquipFromTableEntry();
    // A player that is already dead when it comes into view.
    void DieAtOnce();
    // Horse look and gear: from the NPC record, on the select screen, and
    // one look slot (0 look, 1..2 gear items) to a value.
    void SetupHorseGear();
    void SetupSelectHorseGear();
    void SetHorsePart(int nSlot, int nValue);

    // Events and the motion step (CharacterMotionStep.cpp). Stores an event
    // action and starts it by its code.
    void SetActionEvent(const CharAction& action);
    void ProcessActionEvent();
    // Advances the motion frame: -1, or 298 / 375 when a death or leaving
    // motion has ended.
    int UpdateMotionFrame();
    // The end-of-motion rules of the current action: 0, 1 or 375.
    int UpdateAction();
    // Moves between cells (nFraction: between whole frames).
    void StepMove(int nFraction);
    void SetStepCellFromTable();
    void UpdateAppearFade();

    // Placing and moving (CharacterMove.cpp).
    void SyncCellFromTable();
    // World x and z (an NPC's without its footprint shift).
    void GetPosXZ(float& fX, float& fZ) const;
    void FaceTo(float fX, float fZ);
    void SetYaw(float fAngle, int nFlag);
    void StartTurnTo(int nCellX, int nCellZ);
    void ComputeMoveStep(int nCellX, int nCellZ);
    void ComputeMoveStepBetween(int nX1, int nZ1, int nX0, int nZ0, float& fStepX, float& fStepZ) const;
    void SetHeightStep(int nFlag);
    void MoveStepFrame();
    void MoveStepFraction();

    // Riding and uniting (CharacterUnite.cpp).
    // Takes a link record: a kind that cannot unite gets unite 0; the linked
    // NPC learns its rider; a uniting character with unite 1 unites.
    void SetLinkInfo(const CharLinkInfo& link);
    void SetUnite(int nValue, int nPartnerId);
    // Mount (355: kind the horse's NPC slot, the ride cell, skill the side)
    // and dismount (351 toward the target cell) actions, passed by value.
    void StartMount(CharAction action);
    // The end of a mount from the horse's side: the rider stands where its
    // horse stands (the mount motion carried it there).
    void EndMount();
    void Dismount(CharAction action);
    // A united pair parts on a linear cell: both stand there again.
    void MoveUnitedPair(int nCell);
    // The rider of model 2 merges with its linked NPC and parts again.
    void BeginMerge();
    void EndMerge();
    void ShowHorseKindEffect();
    void HideHorseKindEffect();
    void ShowUniteEffect();
    void HideUniteEffect();
    // The companion: set up beside the partner, its three states and its
    // per-frame step (mat in: the current world matrix; out: the new one).
    void StartUniteEffect();
    void SetUniteState(int nState);
    // Action 407 (mode change) at the end of its motion: kinds 4 and 5 end it.
    void StepModeChangeAction(bool bEnded);
    void UpdateUniteEffect(plat::Matrix4& mat);
    // The point beside the partner (side 1 its left, else its right).
    plat::Vec3 ComputeUniteAnchor(int nSide) const;

    // Actions (CharacterActions.cpp).
    // 0 while attacking (nFlag 1: also a queued attack), else -1.
    int IsAttacking(int nFlag) const;
    // The player may not start a new action.
    bool IsActionLocked(int nFlag, int nFlag2);
    void StartSlideAction(CharAction action);
    bool StartCastAction(CharAction action);
    bool StartSkillAction(CharAction action);
    // A reaction: on, pose byte 1 for kind 0 and 2 for kind 1 (other kinds
    // leave it), then action 403 with motion 31 unless dead; off, the current
    // action's first-phase byte to 0.
    void SetPoseFlag(int nKind, bool bOn);
    // State flag 9 (the pose byte) back to 0.
    void ClearPoseFlag();
    // The pose code, speed and byte of the skills that hold a pose (32, 82).
    void SetSkillPose();
    void SetStateFlag(int nKind, int nValue);
    // The emoticon shown over the character: the previous one keeps the
    // last, the start time is the frame clock.
    void SetEmoticon(int nIndex);
    // The per-frame step of the current action; true when it ended.
    bool ActionStep();
    bool LaunchProjectile(int nItemModel, int nUnused);
    bool UpdateIdle();
    // -1, 0, or 298 when the NPC is to be removed.
    int UpdateDeath();
    // Sounds and footstep particles at the motion's event frames.
    void PlayMotionEvents();
    // The hit reaction once a damage number has gone.
    void OnDamageTextDone();
    // The weapon trail behind the held blade (CharacterEffects.cpp).
    void UpdateWeaponTrail();
    // Both blades' history counts to -1: the next sample starts a new trail
    // (an attack or a skill begins). Nothing without a player state.
    void ResetTrailMarkers();
    // The unite transition of a body-model-2 player from its entry's unite
    // time: every part's alpha; -1 done (alpha 1), 0 hidden, 1 drawn.
    int UpdateUniteFade();
    // The direction 0..7 from cell 0 to cell 1 (m_nDir when they are equal);
    // the second takes linear cells over the map width.
    int GetDirToCell(int nX0, int nZ0, int nX1, int nZ1) const;
    int GetDirBetweenCells(int nTargetCell, int nStartCell) const;

    // Identity. A character whose table index is outside its table answers
    // -1 (0 for a byte, false for a test).
    // The model index into the character resources: on the select screen the
    // NPC kind, the preview's kind (index 256) or the select slot's model;
    // in the world the player entry's model, 2 for a live item, else the NPC kind.
    int GetModelIndex() const;
    int GetUniqueId() const;
    // The job of a player, -1 for an NPC.
    int GetJob() const;
    // -1 for a player; 2 for a live item, else the NPC kind.
    int GetNpcModelIndex() const;
    // 0 for NPC models 0..2, 1 for 3..4, -1 otherwise.
    int GetNpcBodyClass() const;
    // 100 for model 2, 101 for jobs 35, 36, 50 and 51, else 0.
    int GetUniteKind() const;
    // Model 2 riding its link.
    bool IsUniteLinked() const;
    // The mode byte of the entry (1 drawn faint); an NPC's state byte, the
    // own mode for the NPC that the own character is linked with.
    uint8_t GetMode() const;
    // The ground-mark byte of a player's entry; 0 for an NPC.
    uint8_t GetMarkKind() const;
    // In the world, for any character but the own: both cell distances to
    // the own cell at most nLimit. True outside the world and for the own.
    bool IsNearOwn(int nLimit) const;
    // A player (with its state) whose resting flag (state flag 1) is clear.
    bool IsPlayerNotResting() const;
    // The model's bounding-box corners.
    plat::Vec3 GetBoundMax() const;
    plat::Vec3 GetBoundMin() const;
    // The item model held in hand n (0 main, 1 off hand, 2..3), -1 none or
    // without a player state.
    int GetHeldItem(int n) const {
        return m_pPcState != nullptr && n >= 0 && n < 4 ? m_pPcState->held[n] : -1;
    }
    // The yaw of a facing direction 0..7 (0 for any other).
    static float GetDirYaw(int nDir);
    // World matrices of the first and second held item (the hand matrices
    // of the last pose).
    plat::Matrix4 GetFirstAttachMatrix() const;
    plat::Matrix4 GetSecondAttachMatrix() const;

    uint8_t m_bPC = 1;      // 1 player character, 0 NPC
    int m_nTableIndex = -1; // slot of m_PcTable or the map's NPC table, 256 own
    uint8_t m_nDir = 1;     // facing direction 0..7
    uint8_t m_bMotionSound = 0;
    uint8_t m_bMotionSound2 = 0;
    std::unique_ptr<CharPcState> m_pPcState; // players only, null when none
    CharLinkInfo m_LinkInfo;
    CharPosition m_Pos;
    CharAction m_Action;
    CharAction m_NextAction;
    CharAction m_EventAction;
    int32_t m_nCondition[kConditions]; // active condition codes, 0 empty, packed to the front
    uint8_t m_StatusBytes[64];         // byte k: stat k + 4 raised
    uint8_t m_bDrawn = 0;              // world transform set this frame
    uint8_t m_bySpare = 1;
    float m_fWalkFrameTime = 84.0f; // milliseconds per frame of the moving motions
    float m_fRunFrameTime = 50.0f;
    float m_fRideFrameTime = 30.0f;
    // Item model of each part (an NPC: its NPC item number), -1 none.
    int32_t m_nPartItem[kParts];
    int32_t m_nPartMesh[kParts];
    int32_t m_nPartTex[kParts];
    CharMaterial m_PartMtrl[kParts];
    CPartFlag m_PartFlag[kParts];
    // Made once when shadow maps are on; kept when the character is emptied.
    ShadowRenderTarget m_Shadow;
    plat::Matrix4 m_matShadowProj;
    plat::Matrix4 m_matShadowViewProj;
    plat::Matrix4 m_matShadowView;
    float m_vScale[3];
    uint8_t m_bBoneDone[kBones];
    // Bone b's matrix of this pose; it holds a value only while
    // m_bBoneDone[b] is set (the pose writes it then). Rows on 16-byte boundaries: skinning loads them whole,
    // none across a cache line.
    alignas(16) plat::Matrix4 m_matBone[kBones];
    // Of the last pose: the parts whose posed positions another character
    // in the same pose put into the ring this frame (one bit each), where,
    // the ring's start count then, and the characters pass of the pose.
    uint32_t m_nSharedParts = 0;
    uint32_t m_nSharedFirst[kParts] = {};
    uint32_t m_nSharedRingStart = 0;
    uint32_t m_nSharedPass = 0;
    int32_t m_PoseKey[4] = {-1, -1, -1, 0}; // animation, frame, next frame, fraction's bits
    // The last pose is skinned by the device: every bone of it is blended,
    // no part posed on the processor.
    uint8_t m_bGpuPose = 0;
    int32_t m_nAniIdx = -1; // current animation table index
    int32_t m_nAniSpare = -1;
    int m_nMotion = 0;
    int32_t m_nFrame = -1; // current frame, -1 not started
    int32_t m_nFrameLast = 0;
    float m_fPrevFrac = 0.0f;
    float m_fFrameTime = 0.3f; // milliseconds per frame of the motion
    float m_fFrac = 0.0f;      // blend toward the next frame, 0..1
    // The world point (x, height, z) the current move step heads for: the
    // step never carries the character past it.
    float m_fStepEnd[3] = {};
    uint32_t m_dwFrameStart = 0;
    int32_t m_nEmoticon = -1;
    int32_t m_nPrevEmoticon = -1;
    uint32_t m_dwEmoticonStart = 0;
    uint32_t m_dwIdleTime = 0;
    plat::Matrix4 m_matWorld;
    plat::Matrix4 m_matHand[3]; // main hand, off hand, resting pose
    float m_fCamDist = 0.0f;
    float m_fOwnDist = 0.0f;                         // horizontal distance from the own character
    uint8_t m_bInView = 0;                           // set each time by the visibility test
    uint8_t m_bActive = 0;                           // set up and in use
    std::unique_ptr<CharUniteEffect> m_pUniteEffect; // null when none
    float m_fUniteClock = 0.0f;
    int32_t m_nUniteSpare = 0;
    CBoundingBox m_Box; // the debug line box, unbuilt until asked for
    // The model index the set-up code chose, -1 none; the queries compute
    // theirs from the tables.
    int m_nModelIndex = -1;
    float m_fHeading = 0.0f; // radians

    // The process-wide skinned positions of part slot n (7680 x 3 floats)
    // and the dynamic position buffer the parts share (null before the
    // first pose or without a device; the same for every part): a part is
    // drawn with its mesh's own vertex buffer (normals, texture coordinates)
    // as stream 0 and its posed positions (3 floats a vertex) from the
    // shared buffer.
    static constexpr int kMaxPartVertices = 7680;
    static float* SkinnedPositions(int nPart);
    static plat::GfxVertexBuffer* SharedPartBuffer(int nPart);
    // The vertex buffer of a posed part's mesh (its vertex copy, made on the
    // device once); null without a device or a copy.
    static plat::GfxVertexBuffer* PartMeshBuffer(int nMesh);
    // The shared buffer is a ring of kPartRingVertices positions: the
    // posed vertices of one draw (or of one character's parts) take the
    // next nVertices of it (the first vertex returned), so that the device
    // copies only them and the draws before keep theirs; the ring starts at
    // its front when they do not fit. Each new start gives the buffer a new
    // store on the card, which costs the driver far more than the copy: the
    // ring holds a few crowded frames' parts (512 characters of a few
    // hundred vertices each part) so that it starts anew once in a few
    // frames. nPart says whose last place the vertices are.
    static constexpr uint32_t kPartRingVertices = 32 * kMaxPartVertices;
    static uint32_t TakePartRing(int nPart, uint32_t nVertices);
    // The first vertex of the part's last draw in its ring.
    static uint32_t LastPartRingVertex(int nPart);
    // Copies the posed positions of the parts whose bit is set (part n with
    // nVertices[n] vertices) into the ring as one block, part after part, so
    // that a character's positions go to the card in one copy; each part's
    // place is its last one (LastPartRingVertex). False, nothing taken,
    // without a ring or when the block is larger than the ring.
    static bool StagePartPositions(uint32_t nPartBits, const uint32_t* nVertices);
    // Characters in the same pose (animation, frames and fraction) in one
    // characters pass (between OpenPoseShare and ClosePoseShare) share
    // their bones, and on the GL backend the posed positions
    // of alike part meshes in the ring: the positions of the parts just
    // staged are offered to the others (ShareStagedParts); a part met again
    // takes the offered place (TakeSharedParts, false when the ring started
    // anew since, so that the part is posed and staged itself).
    static void OpenPoseShare();
    static void ClosePoseShare();
    void ShareStagedParts(uint32_t nPartBits);
    bool TakeSharedParts(uint32_t nPartBits);
    // Drops the shared buffer and the mesh buffers made for parts (the device
    // goes); the next pose and draw make them anew on the device of that
    // time.
    static void ReleaseSharedPartBuffers();
    // While open (the characters pass), a posed part drawn from the ring
    // that needs only its texture, material and world waits, and the kept
    // parts are drawn together, sorted by texture and mesh, at the close,
    // before the ring starts anew, before a shadow pass or before parts kept
    // under other settings. Closed, every part is drawn at once. The pose
    // share opens and closes with it.
    static void OpenPartQueue();
    static void ClosePartQueue();
    static void FlushPartQueue();
    // Whether poses are skinned by the device (GfxDevice::SkinsOnGpu) where
    // nothing reads their posed positions (no shadow map measures them);
    // s_bGpuSkinning off keeps every pose on the processor.
    static bool SkinsOnGpu();
    static bool s_bGpuSkinning;
    // A part mesh's vertex for skinning by the device, with its bone number
    // as a float (-1 for a vertex without one).
    struct SkinVertex {
        plat::MeshVertex vertex;
        float bone;
    };
    // Where a part mesh's vertices and indices are in the buffers of the
    // meshes skinned by the device (added on first use); null without a
    // device or for a mesh that does not fit or names vertices it lacks.
    struct SkinPlace {
        uint32_t nFirstVertex = 0;
        uint32_t nVertices = 0; // 0: not in the buffers
        uint32_t nFirstIndex = 0;
        uint32_t nFaces = 0;
        bool bRefused = false;
    };
    static const SkinPlace* PartSkinPlace(int nMesh);
    // Makes the buffers anew where meshes joined and sets them as the
    // stream and indices, the place's first vertex the base.
    static bool SetSkinStore(const SkinPlace& place);
    // The bones of the last pose (AniBoneCount of its animation).
    uint32_t PoseBoneCount() const;

private:
    int ChoosePlayerMotion(int nKind, float& fFrameTime);
    void AdjustPlayerFrameTime();
    void SkinPart(int nPart, int nFrame, int nNext, bool bShadow, float& fMaxX, float& fMaxY);
    void SkinWornItem(int nSlot, int nFrame, int nNext);
    // The slerp-and-lerp matrix of a bone between two keys of the animation.
    // Stepping direction and the frame after nFrame, without changing the frame.
    bool PlaysForward() const;
    int NextFrameOf(int nFrame, bool bForward) const;
    bool BlendBone(int nAni, int nBone, int nFrame, int nNext, float t, plat::Matrix4& mOut) const;
    // The keys of a bone at nFrame (returned) and nNext (k1), each clamped to
    // the bone's keys; nullptr when the animation has no keys of the bone.
    const AniKey* BoneKeys(int nAni, int nBone, int nFrame, int nNext, const AniKey*& k1) const;
    // m_matBone of the listed bones of the current animation by m_fFrac.
    void BlendBones(const uint8_t* pBones, int nCount, int nFrame, int nNext);
    // The world matrix of one bone of the animation; nFrame -1 the current pose.
    bool BoneWorldMatrix(int nBone, plat::Matrix4& mOut, int nFrame) const;
    // Rendering steps (CharacterRender.cpp).
    void DrawPart(int nPart, int nModel, const CharMaterial& mtrl, float fAlpha, bool bStaged = false);
    // Keeps the part's draw for the part queue (its texture bound, the
    // material and world set); false when it is drawn now. On the device
    // (bGpu) it is skinned with the pose's bones, or, unskinned, placed by
    // the world alone.
    bool QueuePartDraw(int nPart, int nKind, int nTexture, const CharMaterial& mtrl, bool bGpu,
                       bool bSkinned = true);
    // bStaged: the part's positions are in the ring already
    // (StagePartPositions), at its last place.
    bool DrawPartVertices(int nPart, int nModel, bool bStaged = false);
    // The posed vertices the part's draw reads from the ring; 0 when the
    // part is not drawn from it.
    int PosedPartVertexCount(int nPart, int nModel) const;
    // The shown parts posed on the processor (posed: those drawn from the
    // ring, with their vertex counts), staged or shared in the ring and drawn.
    void RenderRingParts(int parts, int model, uint32_t shown, uint32_t posed, const uint32_t* vertices,
                         const CharMaterial& mtrl, float alpha);
    // A part skinned by the device with the current world transform, its
    // passes round it; where the device refuses, posed here and drawn from
    // the ring.
    bool DrawGpuPart(int nPart, int nModel, const CharMaterial& mtrl);
    // False when a sheathed worn item has no twin: the character ends there.
    bool DrawHeldItems(float fAlpha);
    // Part mesh and texture anew, without the hair-style rule.
    void ReadPartResources(int nPart);
    bool IsHeadCovered(int nIndex, int nFlag) const;
    int DefaultPartItem(int nType, int nSubtype, int nItem) const;
    // Hand rules of EquipItemModel; false when refused.
    bool EquipHands(int nModel, int nType, int nSubtype);
    void EquipPartByType(int nModel, int nType, int nSubtype);
};

// The yaw that faces along a horizontal vector (x, z): radians, 0 for x = 0.
float VectorHeading(float fX, float fZ);
