// The recorded camera paths of the login screens.
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "net/SessionMessages.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"

#include <cstdio>

namespace {

constexpr uint8_t kPathHold = 1;   // a character was chosen: only the time runs
constexpr uint8_t kPathNone = 255; // no path
constexpr uint8_t kPathIdle = 200; // from here on: idle

bool IsBackwards(uint8_t byId) {
    return byId >= 5 && byId <= 7;
}

} // namespace

bool CCamera::LoadAutoCameraPath(int nFile, AutoCameraPath& path) {
    char szPath[32];
    // The longest int takes 11 characters, which makes 27 bytes with the terminator, so the name
    // fits.
    std::snprintf(szPath, sizeof(szPath), "AutoCamera_%d.dat", nFile);
    CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
    bool bRead = false;
    if (pFile != nullptr) {
        // An empty file is refused before its data pointer is handed to the parser.
        bRead = pFile->m_nSize > 0 &&
                ReadAutoCameraPath(pFile->m_pData, static_cast<size_t>(pFile->m_nSize), path);
        g_FileManager.CloseDataFile(pFile);
    }
    // The range is checked first because bitset::test throws on a position outside it; such file
    // numbers fail without a log entry.
    if (!bRead && nFile >= 0 && nFile < static_cast<int>(m_PathFileLogged.size()) &&
        !m_PathFileLogged.test(static_cast<size_t>(nFile))) {
        m_PathFileLogged.set(static_cast<size_t>(nFile));
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("%s: %s", szPath, pFile == nullptr ? "missing" : "bad point count or short file");
    }
    return bRead;
}

void CCamera::TakeAutoPoint(int nIndex) {
    // An index outside the path leaves the camera as it is.
    if (nIndex < 0 || nIndex >= m_AutoPath.nCount)
        return;
    m_fYaw = m_AutoPath.fYaw[nIndex];
    m_fPitch = m_AutoPath.fPitch[nIndex];
    m_fDistance = m_AutoPath.fDistance[nIndex];
    // Both distances must agree, or the eye height would still come from the zoom goal of an
    // earlier view.
    m_fZoomGoal = m_fDistance;
    // Only the inputs of the view are set, so callers follow with UpdateView. That refreshes the
    // target first, and this one survives only where UpdateTargetPosition returns early, as in
    // character select.
    m_vTarget = {m_AutoPath.fTargetX[nIndex], m_AutoPath.fTargetY[nIndex], m_AutoPath.fTargetZ[nIndex]};
}

void CCamera::SendServerChoice() {
    GroupServSelectMsg msg = {};
    msg.header.wType = LCM_GROUPSERV_SELECT;
    msg.wServer = static_cast<uint16_t>(g_GuildManager.m_nServerGroup);
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
    g_DebugConsole.Log("\n SendMsg : LCM_GROUPSERV_SELECT : %d ", g_GuildManager.m_nServerGroup);
}

void CCamera::StartAutoCamera(uint8_t byPathId) {
    // Handled before the running-id test, so a repeated 1 stamps the time again.
    if (byPathId == kPathHold) {
        m_byAutoPathId = kPathHold;
        m_nAutoTime = static_cast<int>(g_dwFrameTime);
        return;
    }
    if (byPathId == m_byAutoPathId)
        return;
    // 5, 6 and 7 map to files 2, 3 and 4.
    const int nFile = IsBackwards(byPathId) ? byPathId - 3 : byPathId;
    // Read into a local copy, so that a failed load leaves the running path intact.
    AutoCameraPath path;
    const bool bRead = LoadAutoCameraPath(nFile, path);
    if (byPathId == 0) {
        // The server choice goes out even without the file: the client must
        // not wait on the server-select screen for a camera move.
        if (bRead) {
            m_AutoPath = path;
            TakeAutoPoint(path.nCount - 1);
            UpdateView();
        } else {
            g_DebugConsole.Log("\n AutoCamera_0.dat unusable: camera move skipped ");
        }
        m_nAutoTime = static_cast<int>(g_dwFrameTime);
        SendServerChoice();
        // With no id left running, another call with 0 passes the test above and sends the choice
        // again.
        m_byAutoPathId = kPathNone;
        return;
    }
    if (!bRead)
        return;
    m_AutoPath = path;
    m_byAutoPathId = byPathId;
    m_nAutoTime = static_cast<int>(g_dwFrameTime);
    // A backwards path starts at its last point and counts down.
    m_nAutoIndex = IsBackwards(byPathId) ? path.nCount - 1 : 0;
}

void CCamera::UpdateAutoCamera() {
    if (g_App.m_nGameMode == CClientApp::kModeWorld || m_byAutoPathId >= kPathIdle)
        return;
    // The hold keeps its start time: the select scene's fade runs on it.
    if (m_byAutoPathId == kPathHold)
        return;
    const int nElapsed = static_cast<int>(g_dwFrameTime) - m_nAutoTime;
    if (nElapsed < 0)
        return;
    const bool bBackwards = IsBackwards(m_byAutoPathId);
    const int nCount = m_AutoPath.nCount;
    if (nElapsed <= 1000) {
        const int nNext = bBackwards ? m_nAutoIndex - 1 : m_nAutoIndex + 1;
        // On the end point there is no neighbour to move to, and the camera stands still until the
        // second is over.
        if (nNext < 0 || nNext >= nCount || m_nAutoIndex < 0 || m_nAutoIndex >= nCount)
            return;
        // The share of the second gone by: index 3 after 250 ms lies a quarter of the way to its
        // neighbour. At exactly 1000 ms the neighbour itself is reached.
        const float f = static_cast<float>(nElapsed) / 1000.0f;
        const int i = m_nAutoIndex;
        const AutoCameraPath& p = m_AutoPath;
        m_fYaw = p.fYaw[i] + (p.fYaw[nNext] - p.fYaw[i]) * f;
        m_fPitch = p.fPitch[i] + (p.fPitch[nNext] - p.fPitch[i]) * f;
        m_fDistance = p.fDistance[i] + (p.fDistance[nNext] - p.fDistance[i]) * f;
        m_fZoomGoal = m_fDistance;
        m_vTarget = {p.fTargetX[i] + (p.fTargetX[nNext] - p.fTargetX[i]) * f,
                     p.fTargetY[i] + (p.fTargetY[nNext] - p.fTargetY[i]) * f,
                     p.fTargetZ[i] + (p.fTargetZ[nNext] - p.fTargetZ[i]) * f};
        UpdateView();
        return;
    }
    // A long frame can pass several points: 2300 ms moves the index by 2, and the next second is
    // counted from this frame.
    const int nSteps = nElapsed / 1000;
    if (m_byAutoPathId >= 2 && m_byAutoPathId <= 4)
        m_nAutoIndex += nSteps;
    else if (bBackwards)
        m_nAutoIndex -= nSteps;
    if (m_nAutoIndex < 0 || m_nAutoIndex >= nCount) {
        // Past the end the index is pulled back to the end point before it is used. Ids 2 to 7
        // stay set, so StartAutoCamera ignores a request for the same path.
        m_nAutoIndex = bBackwards ? 0 : nCount - 1;
        TakeAutoPoint(m_nAutoIndex);
        UpdateView();
        if (m_byAutoPathId == 0 || m_byAutoPathId > 7)
            m_byAutoPathId = kPathNone;
    }
    m_nAutoTime = static_cast<int>(g_dwFrameTime);
}
