/*
 * Runs the numbered effect sounds and the music on one device. Init builds the slots and their
 * attribute records, reads the attribute table and preloads the sounds marked for it; others are
 * loaded when first played. PlaySound hands a position to PlaySoundAt, which works out volume and
 * direction from the camera, writes the listener and plays the slot's clip. The slot count guards
 * the arrays: it is set after they are built and zeroed before they are freed. Playing music,
 * setting its volume and reading or resetting the current track happen under the music player's
 * lock.
 */
#include "sound/SoundSystem.h"

#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "pack/TextTable.h"
#include "sound/SoundClip.h"
#include "sound/SoundInputs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

constexpr int kModeInWorld = 2;
constexpr const char* kAttrFile = "sound\\ATTR.dat";
constexpr int kAttrFields = 7;
constexpr uint32_t kSlotBufferFlags = CSoundDevice::kBufferCtrl3D | CSoundDevice::kBufferCtrlVolume;

bool IsAttrSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits a line in place at blanks, tabs and line ends; the number of tokens.
int SplitAttrLine(char* pszLine, char* apszTokens[], int nMax) {
    int nCount = 0;
    char* p = pszLine;
    while (nCount < nMax) {
        while (IsAttrSeparator(*p))
            ++p;
        if (*p == '\0')
            break;
        apszTokens[nCount++] = p;
        while (*p != '\0' && !IsAttrSeparator(*p))
            ++p;
        // A token that runs to the end of the string is already terminated; stepping on from here
        // would pass the end.
        if (*p == '\0')
            break;
        *p++ = '\0';
    }
    return nCount;
}

} // namespace

CSoundSystem::CSoundSystem() = default;

CSoundSystem::~CSoundSystem() {
    Release();
}

// pszName must have room for 32 characters. Sound 7 becomes sound\0007.wav.
void CSoundSystem::WaveFileName(int nSound, char* pszName) {
    std::snprintf(pszName, 32, "sound\\%04d.wav", nSound);
}

// Gives null for a number out of range, which before Init is any number, as the count is then 0.
CSoundSlot* CSoundSystem::GetSlot(int nSound) {
    return nSound >= 0 && nSound < GetSlotCount() ? &m_pSlots[static_cast<size_t>(nSound)] : nullptr;
}

SoundAttr* CSoundSystem::GetAttr(int nSound) {
    return nSound >= 0 && nSound < GetSlotCount() ? &m_pAttrs[static_cast<size_t>(nSound)] : nullptr;
}

void CSoundSystem::FreeSlots() {
    // Zeroed first, so that range checks already refuse before the arrays go. The loop below must
    // therefore use kSoundCount and not the count.
    m_nSlotCount.store(0, std::memory_order_release);
    if (m_pSlots != nullptr) {
        for (int i = 0; i < kSoundCount; ++i)
            m_pSlots[static_cast<size_t>(i)].Release();
    }
    m_pSlots.reset();
    m_pAttrs.reset();
}

// The slots are freed before the device may be replaced, because their clips and listener pointers
// belong to the device that Initialize releases.
void CSoundSystem::Init() {
    // A second Init replaces the slots of the first.
    FreeSlots();
    {
        // A device the music opened already is kept, so that the music plays on.
        std::lock_guard lock(m_MusicPlayer.Lock());
        const plat::AudioDevice* pDevice = GetAudioDevice();
        // Initialize would destroy the device under the playing track. It is skipped only if a
        // device is open, the music has a track and the backend is still the one the environment
        // asks for; then just the format is set again.
        if (pDevice != nullptr && m_MusicPlayer.HasTrack() &&
            pDevice->Backend() == plat::AudioBackendFromEnvironment()) {
            SetPrimaryBufferFormat(2, 22050, 16);
        } else if (plat::Failed(Initialize(2, 22050, 16))) {
            // The slot count is still 0 here, so later plays return at once. Release sets the flag
            // back to 1.
            m_bEnabled = 0;
            return;
        }
    }
    m_pSlots = std::make_unique<CSoundSlot[]>(kSoundCount);
    m_pAttrs = std::make_unique<SoundAttr[]>(kSoundCount);
    // Release order keeps the building of the arrays ahead of the count for a thread that loads it
    // with acquire. The attributes must then be read before the preloading, which needs their
    // buffer counts and preload kinds.
    m_nSlotCount.store(kSoundCount, std::memory_order_release);
    LoadAttributes();
    PreloadSounds();
}

void CSoundSystem::LoadAttributes() {
    const int nCount = GetSlotCount();
    if (nCount == 0)
        return;
    CPackFile* pFile = g_FileManager.OpenDataFile(kAttrFile);
    if (pFile == nullptr) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("cannot open \"%s\"", kAttrFile);
        return;
    }
    char szLine[kAttrLineSize + 1];
    int nRecord = 0;
    // A record belongs to the sound of its position in the table: the first line that is not a
    // comment is sound 0, the next sound 1. The number in the first column is parsed but not used,
    // so inserting a line shifts the sounds after it.
    while (nRecord < nCount && pFile->ReadLine(szLine, kAttrLineSize) != nullptr) {
        if (TextTableIsComment(szLine))
            continue;
        char* apszTokens[kAttrFields] = {};
        const int nTokens = SplitAttrLine(szLine, apszTokens, kAttrFields);
        // A blank line ends the table; it is not skipped as a comment is.
        if (nTokens == 0)
            break;
        // Missing columns count as 0: the line "5 4 1" gives 4 buffers, looping on and preload
        // kind 0. Values are cut to a byte, so 300 would be stored as 44.
        int anValue[kAttrFields] = {};
        for (int i = 0; i < nTokens; ++i)
            anValue[i] = TextTableNumber(apszTokens[i]);
        SoundAttr& attr = m_pAttrs[static_cast<size_t>(nRecord)];
        attr.byBufferCount = static_cast<uint8_t>(anValue[1]);
        attr.byLoop = anValue[2] != 0 ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            attr.abyUnused[i] = static_cast<uint8_t>(anValue[3 + i]);
        attr.byPreloadKind = static_cast<uint8_t>(anValue[6]);
        ++nRecord;
    }
    g_FileManager.CloseDataFile(pFile);
}

// The caller must have checked nSound. A sound whose buffer count is 0 always fails, since
// CreateSound refuses that count.
plat::HResult CSoundSystem::LoadSlot(int nSound) {
    CSoundSlot& slot = m_pSlots[static_cast<size_t>(nSound)];
    const int nBuffers = m_pAttrs[static_cast<size_t>(nSound)].byBufferCount;
    char szName[32];
    WaveFileName(nSound, szName);
    const plat::HResult hr = slot.Load(szName, kSlotBufferFlags, nBuffers);
    // A sound that cannot be loaded is tried again at later plays, so the flag holds the log to
    // one message per slot.
    if (plat::Failed(hr) && !slot.m_bLoadFailureLogged) {
        slot.m_bLoadFailureLogged = true;
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("sound %d: cannot load \"%s\" with %d buffers (0x%08X)", nSound, szName, nBuffers,
                       static_cast<unsigned>(hr));
    }
    return hr;
}

void CSoundSystem::PreloadSounds() {
    const int nCount = GetSlotCount();
    for (int n = 0; n < nCount; ++n) {
        // Slots after the first failed preload are not reached by this loop; PlaySoundAt
        // initialises them itself.
        m_pSlots[static_cast<size_t>(n)].Init(this);
        SoundAttr& attr = m_pAttrs[static_cast<size_t>(n)];
        if (attr.byPreloadKind != kPreloadAtStart)
            continue;
        // The first failure ends the preloading; the rest load on first play.
        if (plat::Failed(LoadSlot(n)))
            break;
        attr.byLoaded = 1;
        g_DebugConsole.Log("\n %d", n);
    }
}

// PlaySoundAt does not ask this, so a direct call to it plays even outside the world mode or with
// the effect level at 0.
bool CSoundSystem::IsEffectSoundOn() const {
    return m_bEnabled == 1 && GetEffectSoundLevel() != 0 && g_App.m_nGameMode == kModeInWorld &&
           g_App.m_bQuitting == 0;
}

void CSoundSystem::PlaySound(int nSound, float x, float y, float z) {
    if (!IsEffectSoundOn())
        return;
    // Exactly the origin stands for a sound without a position, so a source there cannot be placed
    // through this method.
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        PlaySoundAt(nSound, nullptr);
        return;
    }
    const plat::Vec3 position = {x, y, z};
    PlaySoundAt(nSound, &position);
}

// The loss grows with the square of the distance, so doubling the distance makes it four times as
// large: a source 3 and 4 units off on two axes gives 25, one at 6 and 8 gives 100. Height counts
// here, though PlaySoundAt leaves it out of the direction.
int32_t CSoundSystem::DistanceAttenuation(const plat::Vec3& eye, const plat::Vec3& source) {
    const float dx = source.x - eye.x;
    const float dy = source.y - eye.y;
    const float dz = source.z - eye.z;
    const float fSquared = dx * dx + dy * dy + dz * dz;
    const double dAttenuation = static_cast<double>(fSquared) * kAttenuationPerSquaredUnit;
    // Written as a negation so that a NaN also ends at the minimum. Values too low for an int32_t
    // are caught here too, before the cast below.
    if (!(dAttenuation > kAttenuationMin))
        return kAttenuationMin;
    return std::min<int32_t>(static_cast<int32_t>(dAttenuation), 0);
}

void CSoundSystem::PlaySoundAt(int nSound, const plat::Vec3* pPosition) {
    if (nSound < 0 || nSound >= GetSlotCount())
        return;
    CSoundSlot& slot = m_pSlots[static_cast<size_t>(nSound)];
    SoundAttr& attr = m_pAttrs[static_cast<size_t>(nSound)];
    if (slot.m_pClip == nullptr) {
        // Needed before the load, since LoadSlot fails on a slot without a device. If the load
        // fails the clip stays null, and the next play tries again.
        slot.Init(this);
        if (plat::Failed(LoadSlot(nSound)))
            return;
        attr.byLoaded = 1;
    }

    plat::Vec3 eye;
    plat::Vec3 lookAt;
    GetSoundCamera(eye, lookAt);
    plat::AudioListener& listener = slot.m_ListenerParams;
    int32_t nAttenuation = 0;
    plat::Vec3 source = {0.0f, 0.0f, 0.0f};
    const plat::Vec3* pSource = nullptr;
    if (pPosition == nullptr) {
        listener.distanceFactor = kDistanceFactorNoPosition;
        listener.rolloffFactor = 0.0f;
        listener.position = {0.0f, 0.0f, 0.0f};
    } else if (pPosition->x == lookAt.x && pPosition->z == lookAt.z) {
        // The player's own sound: at the listener, at full volume.
        pSource = &source;
        // Only x and z were compared, so a sound straight above or below the look-at point counts
        // as well. The source stays at the origin, where the listener is.
        listener.distanceFactor = kDistanceFactorPositioned;
        listener.rolloffFactor = 0.0f;
        listener.position = {0.0f, 0.0f, 0.0f};
    } else {
        // Loudness is measured from the eye, but direction from the look-at point. The listener
        // sits at the origin, so the source is shifted instead: look-at (100, 0, 50) and a sound
        // at (130, 5, 90) give (30, 0, 40). The rolloff is 0 because the distance is already
        // accounted for in nAttenuation.
        nAttenuation = DistanceAttenuation(eye, *pPosition);
        source = {pPosition->x - lookAt.x, 0.0f, pPosition->z - lookAt.z};
        pSource = &source;
        listener.distanceFactor = kDistanceFactorPositioned;
        listener.rolloffFactor = 0.0f;
        listener.position = {0.0f, 0.0f, 0.0f};
        // The viewing direction without its height, so that left and right follow the camera's
        // heading and not its tilt.
        listener.front = {lookAt.x - eye.x, 0.0f, lookAt.z - eye.z};
    }
    slot.ApplyListener();

    // Added in 64 bits, so that an extreme volume setting cannot overflow before the clamp. A
    // volume of -500 and an attenuation of -1200 make -1700.
    const int64_t nVolume = int64_t{GetEffectSoundVolume()} + nAttenuation;
    slot.Play(attr.byLoop, pSource,
              static_cast<int32_t>(std::clamp<int64_t>(nVolume, plat::kVolumeMin, plat::kVolumeMax)));
}

void CSoundSystem::StopSound(int nSound) {
    if (nSound < 0 || nSound >= GetSlotCount())
        return;
    CSoundSlot& slot = m_pSlots[static_cast<size_t>(nSound)];
    if (m_pAttrs[static_cast<size_t>(nSound)].byLoaded && slot.m_pClip != nullptr)
        slot.Stop();
}

void CSoundSystem::StopAllSounds() {
    const int nCount = GetSlotCount();
    for (int n = 0; n < nCount; ++n) {
        CSoundSlot& slot = m_pSlots[static_cast<size_t>(n)];
        if (slot.m_pClip != nullptr)
            slot.Stop();
    }
}

void CSoundSystem::StampPlayTimes() {
    const int nCount = GetSlotCount();
    // Read once, so that the sounds stamped in this call share the same time.
    const int32_t nNow = static_cast<int32_t>(g_dwFrameTime);
    for (int n = 0; n < nCount; ++n)
        m_pAttrs[static_cast<size_t>(n)].nLastPlayTime.store(nNow, std::memory_order_relaxed);
}

void CSoundSystem::Release() {
    FreeSlots();
    m_bEnabled = 1;
    std::lock_guard lock(m_MusicPlayer.Lock());
    // MusicTrackOf returns only 0, 1 or 2, so -2 matches no track and the next PlayMusic starts
    // one even without bForce. The device itself is not released here.
    m_nCurrentTrack = -2;
}

// Maps 0 and 1 give track 1 in any mode. Another map, say 5, gives 2 while the world runs or a map
// loads, and 0 otherwise.
int CSoundSystem::MusicTrackOf(int nMap, int nGameMode) {
    if (nMap == 0 || nMap == 1)
        return 1;
    return nGameMode == CClientApp::kModeWorld || nGameMode == CClientApp::kModeMapLoading ? 2 : 0;
}

void CSoundSystem::PlayMusic(int bForce, int nMap) {
    // A music level of 0 only keeps a new track from starting; a track already playing is not
    // stopped here.
    if (std::atomic_ref<int16_t>(g_App.m_Settings.sMusicLevel).load() == 0)
        return;
    std::lock_guard lock(m_MusicPlayer.Lock());
    // Without a sound device there is no music (as there are no effect sounds).
    if (OpenMusicDevice() == nullptr)
        return;
    const int nTrack = MusicTrackOf(nMap, g_App.m_nGameMode);
    // The track already chosen plays on without a restart, for example between two maps that both
    // give track 2, unless bForce is set.
    if (!bForce && nTrack == m_nCurrentTrack)
        return;
    m_MusicPlayer.StopAndRewind();
    // Recorded whatever Play does with it, so a track that does not start is not tried again until
    // the track changes or bForce is set.
    m_nCurrentTrack = nTrack;
    m_MusicPlayer.Play(nTrack);
}

void CSoundSystem::ApplyMusicVolume() {
    std::lock_guard lock(m_MusicPlayer.Lock());
    if (!m_MusicPlayer.HasTrack())
        return;
    std::atomic_ref<int32_t> volume(g_App.m_Settings.nMusicVolume);
    // 0 is full volume, so a higher value is pulled down to it in the settings themselves and not
    // just for this call.
    if (volume.load() >= 0)
        volume.store(0);
    m_MusicPlayer.PutVolume(volume.load());
}

int CSoundSystem::GetCurrentTrack() {
    std::lock_guard lock(m_MusicPlayer.Lock());
    return m_nCurrentTrack;
}
