/*
 * Plays one background music track at a time on a device that the owning sound object opens. Play
 * goes through PrepareMedia, which drops the old track, takes the device, opens the file into
 * m_pTrack and sets its volume, and then through RunMedia to Run. The methods that work on the
 * track take one recursive lock, so they can call one another while holding it. The first failure
 * text is kept under that lock, and a posted message tells the main thread to fetch it with
 * TakeNotice.
 */
#include "sound/MusicPlayer.h"

#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "platform/MessageQueue.h"
#include "sound/SoundDevice.h"

#include <atomic>

CMusicPlayer::CMusicPlayer(CSoundDevice& owner) : m_Owner(owner) {}

CMusicPlayer::~CMusicPlayer() {
    std::lock_guard lock(m_Lock);
    Stop();
    ReleaseGraph();
}

// Must run with m_Lock held, because m_strNotice is shared with TakeNotice. When "RenderFile
// Error" is followed by "PrepareMedia Error.", both are logged but only the first becomes the
// notice.
void CMusicPlayer::Fail(const char* pszText) {
    ErrorLogPrintf("%s", pszText);
    if (m_bNoticeSent)
        return;
    m_bNoticeSent = true;
    m_strNotice = pszText;
    plat::PostMessage(CClientApp::kMsgMusicNotice, 0, 0);
}

std::string CMusicPlayer::TakeNotice() {
    std::lock_guard lock(m_Lock);
    std::string text;
    // The swap empties the member, so a second call returns an empty text.
    text.swap(m_strNotice);
    return text;
}

void CMusicPlayer::Play(int nTrack) {
    std::lock_guard lock(m_Lock);
    if (plat::Failed(PrepareMedia(nTrack)))
        return;
    RunMedia();
}

plat::HResult CMusicPlayer::PrepareMedia(int nTrack) {
    std::lock_guard lock(m_Lock);
    // A new track may tell of its failure again.
    m_bNoticeSent = false;
    ReleaseGraph();
    plat::HResult hr = CreateGraph();
    if (plat::Failed(hr))
        return hr;
    // The old track is already closed here, so a number outside 0 to 3 still ends the music.
    if (nTrack < 0 || nTrack >= kTrackCount)
        return plat::kInvalidArg;
    // The game folder's file: a relative path is resolved there.
    hr = RenderFile(kTrackFiles[nTrack]);
    if (plat::Failed(hr)) {
        Fail("PrepareMedia Error.");
        return hr;
    }
    // A new track starts at the player's chosen volume.
    const int32_t nVolume = std::atomic_ref<int32_t>(g_App.m_Settings.nMusicVolume).load();
    // Values above 0 are capped: 300 gives 0, while -600 stays -600. A failure is reported, but
    // the track still counts as prepared.
    hr = m_pTrack->SetVolume(nVolume < 0 ? nVolume : 0);
    if (hr == kNotImplemented)
        Fail("E_NOTIMPL Error.");
    else if (hr == plat::kFail)
        Fail("E_FAIL Error.");
    else if (hr == plat::kInvalidArg)
        Fail("E_INVALIDARG Error.");
    return plat::kOk;
}

plat::HResult CMusicPlayer::RunMedia() {
    std::lock_guard lock(m_Lock);
    const plat::HResult hr = Run();
    if (plat::Failed(hr))
        Fail("RunMedia Error");
    return hr;
}

plat::HResult CMusicPlayer::CreateGraph() {
    std::lock_guard lock(m_Lock);
    m_pGraph = m_Owner.OpenMusicDevice();
    if (m_pGraph == nullptr) {
        Fail("m_pGB CoCreateInstance Error");
        return plat::kFail;
    }
    return plat::kOk;
}

void CMusicPlayer::ReleaseGraph() {
    std::lock_guard lock(m_Lock);
    // Has to come before the reset: without a track Stop returns early and m_nRunState would keep
    // the old track's state.
    Stop();
    // The track's thread and stream end here, before the device may close.
    m_pTrack.reset();
    m_pGraph = nullptr;
}

plat::HResult CMusicPlayer::RenderFile(const char* pszPath) {
    std::lock_guard lock(m_Lock);
    if (m_pGraph == nullptr) {
        Fail("m_pGB Error");
        return kNoInterface;
    }
    const plat::HResult hr =
        m_pGraph->OpenMusic(pszPath != nullptr ? pszPath : "", CClientApp::kMsgMusicEvent, m_pTrack);
    if (plat::Failed(hr)) {
        Fail("RenderFile Error");
        return hr;
    }
    return plat::kOk;
}

plat::HResult CMusicPlayer::Run() {
    std::lock_guard lock(m_Lock);
    if (m_pTrack == nullptr)
        return kNoInterface;
    const plat::HResult hr = m_pTrack->Run();
    if (plat::Failed(hr)) {
        Fail("Run Error");
        return hr;
    }
    m_nRunState = kStateRunning;
    return hr;
}

plat::HResult CMusicPlayer::Stop() {
    std::lock_guard lock(m_Lock);
    if (m_pTrack == nullptr)
        return kNoInterface;
    if (m_nRunState == kStateStopped)
        return plat::kOk;
    const plat::HResult hr = m_pTrack->Stop();
    if (plat::Failed(hr)) {
        Fail("Stop Error.");
        return hr;
    }
    m_nRunState = kStateStopped;
    return hr;
}

void CMusicPlayer::StopAndRewind() {
    std::lock_guard lock(m_Lock);
    Stop();
    if (m_pTrack != nullptr)
        m_pTrack->Rewind();
}

void CMusicPlayer::OnGraphEvent() {
    std::lock_guard lock(m_Lock);
    if (m_pTrack == nullptr)
        return;
    int nCode = 0;
    while (m_pTrack->TakeEvent(nCode)) {
        if (nCode != plat::MusicTrack::kEventComplete)
            continue;
        // A rewind that succeeds is enough to go on; only when it fails is the track stopped and
        // run again.
        if (plat::Failed(m_pTrack->Rewind())) {
            Stop();
            Run();
        }
    }
}

plat::HResult CMusicPlayer::PutVolume(int32_t nVolume) {
    std::lock_guard lock(m_Lock);
    if (m_pTrack == nullptr)
        return kNoInterface;
    return m_pTrack->SetVolume(nVolume);
}
