#pragma once

#include "EngineLibs/OBJ/CharAction.h"
#include "EngineLibs/OBJ/CharLinkInfo.h"
#include "EngineLibs/OBJ/CharPcState.h"
#include "EngineLibs/OBJ/CharUniteEffect.h"
#include "EngineLibs/OBJ/ShadowRenderTarget.h"
#include "platform/MathTypes.h"

#include <cstdint>

// A visible being of the world: another player, an NPC, a horse, and as
// CMyCharacter the own character.
// TODO: the character object (model, animation, equipment, actions); until
// then it holds its records, its world matrix and the motion number only.
class CCharacter {
public:
    // Starts motion nMotion (a row of the model's motion table); 0.
    int SetMotion(int nMotion);
    // Empties the character for reuse; safe on an empty one.
    void Remove();
    // Every field to its empty state (player, no table index, no parts); the
    // shadow target is kept.
    void Init();
    // Stores the world matrix; with nFlag also the cell position.
    void SetWorldMatrix(const plat::Matrix4& mat, int nFlag);
    // Hair colour, hair mesh and face mesh; nIndex is the character's table
    // index (the slot on the select screen, the kind for the preview).
    void SetPartColour(int nIndex, int nPart, int nColour);
    void SetHairStyle(int nIndex, int nStyle, int nFlag);
    void SetFaceStyle(int nIndex, int nStyle);
    // The per-frame bone matrices and drawing (mode 1 select screen, 2 preview).
    void AnimateSkeleton();
    void Render(int nMode, int nIndex);
    // The unite effect above the partner.
    void StartUniteEffect();
    // Stands the character on a cell of the map (column, row).
    void PlaceAtCell(int nCellX, int nCellY);
    // Drops the queued and running actions.
    void ResetActions();
    // Puts the horse's saddle and gear on (a horse character).
    void DressHorse();

    // The body model index (nIndex of a player's entry), -1 none.
    int GetModelIndex() const { return m_nModelIndex; }
    // Body model 2 united with its partner.
    bool IsUniteLinked() const { return m_nModelIndex == 2 && m_LinkInfo.link != 0; }
    // The model's bounding-box corners.
    plat::Vec3 GetBoundMax() const;
    plat::Vec3 GetBoundMin() const;
    // World matrices of the first and second attached item model.
    plat::Matrix4 GetFirstAttachMatrix() const;
    plat::Matrix4 GetSecondAttachMatrix() const;

    uint8_t m_bPC = 1;      // 1 player character, 0 NPC
    int m_nTableIndex = -1; // slot of m_PcTable or the map's NPC table, 256 own
    // Item model of each part (an NPC: its NPC item number), -1 none.
    int32_t m_nPartItem[6] = {-1, -1, -1, -1, -1, -1};
    int32_t m_nAniIdx = -1; // current animation table index
    int32_t m_nFrame = -1;  // current frame, -1 not started
    float m_fFrac = 0.0f;   // blend toward the next frame, 0..1
    CharAction m_Action = {};
    int m_nMotion = 0;
    int m_nModelIndex = -1;
    CharPcState m_PcState;
    CharLinkInfo m_LinkInfo;
    CharUniteEffect* m_pUniteEffect = nullptr; // null when none
    float m_fHeading = 0.0f;                   // radians
    plat::Matrix4 m_matWorld = plat::Matrix4::Identity();
    uint8_t m_bInView = 0;   // set each frame by the visibility test
    uint8_t m_bActive = 0;   // set up and in use
    float m_fOwnDist = 0.0f; // horizontal distance from the own character
    // Made once when shadow maps are on; kept when the character is emptied.
    ShadowRenderTarget m_Shadow;
};
