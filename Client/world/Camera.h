#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"
#include "world/AutoCameraPath.h"

#include <bitset>
#include <cstdint>
#include <thread>

namespace plat {
class GfxDevice;
}

// The camera of the world and the login scenes: follows a character (or a
// recorded path) at a yaw, pitch and distance, keeps the eye inside the map
// and above the terrain, shakes on request, builds the view and projection
// and answers frustum tests. Angles in radians, distances in world units (a
// cell is 8, a terrain block 16).
//
// The device transforms are set only on the thread that made the camera
// (the main thread); called elsewhere (the map loader) the camera computes
// its matrices and leaves them for the main thread, which sets them with
// ApplyPendingTransforms before it next draws the world.
class CCamera {
public:
    CCamera();

    // Steps the automatic camera paths of the login scenes (not in the
    // world): between two points the six values are interpolated, after a
    // whole second the point index moves on; at the end of the path the
    // camera keeps the end point.
    void UpdateAutoCamera();

    // Starts a recorded camera path: 1 only stamps the time (a character was
    // chosen); 0 takes the last point of file 0 at once and sends the server
    // choice (even without the file), then no path runs; 2 to 4 play their
    // file forwards, 5 to 7 play files 2 to 4 backwards. The running id or a
    // missing file starts nothing.
    void StartAutoCamera(uint8_t byPathId);
    // Reads "AutoCamera_<nFile>.dat"; false (logged once per file) when it is
    // missing or bad.
    bool LoadAutoCameraPath(int nFile, AutoCameraPath& path);

    uint8_t m_byAutoPathId = 255; // 255 none, 200 and above idle
    int m_nAutoTime = 0;          // start time of the path, ms
    int m_nAutoIndex = 0;         // the current point of the path
    AutoCameraPath m_AutoPath;    // the path that runs

    // The input step of one update (the frame time in seconds): sets the
    // step factors and lets the input velocities die down.
    void BeginInputFrame(float fSeconds);
    // Zooms and turns by the input velocities; after a change the view is
    // rebuilt and the map's visible area follows.
    void ApplyInputMotion();
    // Changes the distance within its limits; 1 when it changed.
    int Zoom(float fChange);
    // Changes the yaw (bYaw) or the pitch; the rotation-allowed byte.
    uint8_t Rotate(float fYawChange, float fPitchChange, bool bYaw);
    // The distance limits of the current state.
    float MinDistance() const;
    float MaxDistance() const;

    float m_fZoomStep = 0.0f;   // zoom step factor of the frame
    float m_fRotateStep = 0.0f; // rotation step factor of the frame
    float m_fZoomVelocity = 0.0f;
    float m_fYawVelocity = 0.0f;
    float m_fPitchVelocity = 0.0f;

    // The view: set up at a cell, the angles and distance, the matrices
    // from them, and the default angles of the world.
    plat::HResult InitView(plat::GfxDevice* pDevice, int nCellX, int nCellY);
    void SetView(float fYaw, float fPitch, float fDistance);
    void SetProjection();
    void UpdateView();
    void SetDefaultView();
    // Flips the far view and rebuilds the stored projection (not set on the
    // device; the next UpdateView builds the usual one again).
    void ToggleFarView();
    // The target from the followed player or NPC (kept when it is absent).
    void UpdateTargetPosition();
    // Shortens the distance so that the eye stays 64 units inside the map.
    void ClampToMapEdge();
    // The terrain height under a world point, interpolated on the terrain
    // block's triangle that holds it.
    static float TerrainHeightAt(float fX, float fZ);
    // Main thread: sets the world, view and projection that a call on
    // another thread computed. Nothing when none waits.
    void ApplyPendingTransforms();

    // Shake: a delay (ms) before it starts and its duration (ms); the
    // per-frame step from the world render.
    void StartShake(float fDelayMs, int nDurationMs);
    void UpdateShake();
    // The shake term of the eye and look-at height (0 when none runs).
    float ShakeOffset() const;

    // Frustum tests against the planes of the last UpdateView: a box is
    // visible unless all its corners lie outside one plane.
    bool IsCubeInFrustum(float fX, float fY, float fZ, float fHalf) const;
    bool IsBoxInFrustum(float fX, float fY, float fZ, float fHalfX, float fHalfY, float fHalfZ) const;
    bool IsBoxInFrustumMinMax(float fMinX, float fMinY, float fMinZ, float fSizeX, float fSizeY,
                              float fSizeZ) const;

    // Operations the game itself does not call (CameraQueries.cpp).
    // The view straight from the vectors (no offset), kept in the view copy;
    // the world and view are set on the device.
    void SetViewFromVectors(const plat::Vec3& vEye, const plat::Vec3& vLookAt, const plat::Vec3& vUp);
    // The view from the stored vectors with the view offset, set on the device.
    void RebuildViewFromVectors();
    // Whether pitch and distance lie within the limits UpdateView holds them to.
    bool IsWithinLimits() const;
    // A point inside all six planes (on a plane counts as outside).
    bool IsPointInFrustum(float fX, float fY, float fZ) const;
    // A rectangle of the x-z plane at height fY, by its minimum corner and
    // extents: visible unless its four corners lie outside one of planes 0
    // to 4.
    bool IsRectInFrustum(float fMinX, float fMinZ, float fSizeX, float fSizeZ, float fY) const;
    // The view-space point under a screen position (pixels of the creation
    // size) at the camera distance.
    plat::Vec3 ScreenToViewPoint(int nX, int nY) const;
    // Forgets the loaded path; no path runs afterwards.
    void ClearAutoCameraPath();
    // Walks the cells from the own character's look-at point to the eye into
    // the view-line list and tests the line against the terrain triangles
    // raised by 4: the hit distance from the character (-1 none) and the
    // blocked flag. True when the line is blocked.
    bool TestViewLine();

    static constexpr int kViewLineCells = 256;
    int m_ViewLineCells[kViewLineCells][2]; // cell x, z; -1 pairs after the last
    int m_bViewLineBlocked = 0;
    float m_fTerrainHitDistance = -1.0f;

    plat::Matrix4 m_matWorld = plat::Matrix4::Identity();
    plat::Matrix4 m_matView = plat::Matrix4::Identity();
    plat::Matrix4 m_matProj = plat::Matrix4::Identity();
    plat::Matrix4 m_matViewCopy = plat::Matrix4::Identity();
    plat::Vec3 m_vEye = {0.0f, 0.0f, 0.0f};
    plat::Vec3 m_vLookAt = {0.0f, 0.0f, 0.0f};
    plat::Vec3 m_vUp = {0.0f, 1.0f, 0.0f};
    plat::Matrix4 m_matSpare = plat::Matrix4::Identity();
    // Multiplied into every built view from the left (the own character's
    // motions 351 and 355 move its translation).
    plat::Matrix4 m_matViewOffset = plat::Matrix4::Identity();

    // The glide of the own rider's mount and dismount: the view moves from
    // one point to another in equal steps, one a frame (at least one step).
    void StartGlide(const plat::Vec3& vFrom, const plat::Vec3& vTo, int nFrames);
    // One frame of the glide: the view offset moves by one step; false when
    // no glide runs.
    bool StepGlide();
    // Ends the glide; the view offset becomes the identity again.
    void ResetGlide();
    // How far the glide has moved the view so far.
    plat::Vec3 GlideShift() const;
    plat::Vec3 m_vGlideStep = {0.0f, 0.0f, 0.0f}; // per-frame x, height and z
    int m_nGlideFrames = 0;                       // steps still to go

    plat::Vec3 m_vTarget = {0.0f, 0.0f, 0.0f}; // the point the camera looks at
    float m_fYaw = 0.0f;
    float m_fPitch = -0.3f;
    float m_fDistance = 80.0f;
    float m_fTargetGround = 0.0f;                 // terrain height under the target
    plat::Vec3 m_vEyeOffset = {0.0f, 0.0f, 0.0f}; // eye relative to the target
    int m_nFollowId = -1;                         // -1 the own character
    int m_nFollowNpcKind = -1;                    // -1: the followed actor is a player
    float m_fZoomGoal = 80.0f;                    // the distance the eye height is built from
    float m_fLookDownAngle = 0.0f;
    int m_nViewCellX = 0;
    int m_nViewCellY = 0;

    plat::Matrix4 m_matInvView = plat::Matrix4::Identity();
    plat::Matrix4 m_matBillboard = plat::Matrix4::Identity(); // about y by -yaw
    plat::Vec3 m_vLookDir = {0.0f, 0.0f, 1.0f};               // look-at - eye
    uint8_t m_byRotateAllowed = 1;
    // Set by a turn of the yaw; the object pass clears it when it sorts.
    uint8_t m_bDirectionChanged = 0;

    // 0 right, 1 left, 2 bottom, 3 top, 4 far, 5 near: a, b, c, d with
    // (a, b, c) of length 1; inside is positive.
    float m_Planes[6][4] = {};

    float m_fShakeDelay = 0.0f; // ms still to wait
    int m_nShakeFrameTime = 0;  // the last shake update, ms
    int m_nShakeClock = 0;      // the last shake view step, ms
    float m_fShakePhase = 0.0f; // seconds, 0 when no shake runs
    uint8_t m_byShakeState = 0; // 0 none, 1 waiting for its delay, 2 running
    int m_nShakeEnd = 0;        // ms

    static constexpr int kShakeSound = 177;

private:
    // Puts the camera on point nIndex of the running path.
    void TakeAutoPoint(int nIndex);
    void SendServerChoice();
    // Step 3 of the view: eye, look-at and view from the target and the
    // angles; fEyeLift is the height term (zoom goal or distance).
    void BuildView(float fEyeLift, float fShake);
    // Lifts the eye over the terrain at the same horizontal distance.
    void KeepAboveTerrain();
    // Step 3's clamps; bWorldLimits takes the world's limits in any state.
    void ClampAngles(bool bWorldLimits);
    // Sets the world, view and projection on the device, or leaves them for
    // the main thread.
    void SetTransforms(plat::GfxDevice* pDevice);
    void SetViewTransform();
    bool OnOwnerThread() const;

    std::bitset<256> m_PathFileLogged; // files whose fault was logged
    std::thread::id m_OwnerThread;
    uint8_t m_bTransformsPending = 0;
};

extern CCamera g_Camera;
// The far view of the keyboard's toggle.
extern uint8_t g_bFarView;
