#pragma once

#include "platform/GfxTexture.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A texture read from a ".fnx_tex" or ".tex" file of the pack: loaded when it
// is first bound, released when it has not been used for a while. Records
// live in fixed arrays of their owners (characters, NPCs, map objects).
//
// Threads: the owner takes the busy byte (TryLock) around every load, bind,
// unload and purge of a record, so that only one thread works on it at a
// time; the flags and the last-use time may be read from any thread.
class CResTexture {
public:
    // Purge classes.
    static constexpr uint8_t kPurgeAfter30s = 0;
    static constexpr uint8_t kPurgeAfter60s = 1;
    static constexpr uint8_t kNeverPurged = 2;

    CResTexture() { Init(); }
    CResTexture(const CResTexture&) = delete;
    CResTexture& operator=(const CResTexture&) = delete;

    // The empty state: not loaded, last use now, file number -1, purge class 1.
    void Init();

    // The busy byte: set it when it is clear (one atomic step); true when
    // this call set it.
    bool TryLock() { return m_bBusy.exchange(1, std::memory_order_acquire) == 0; }
    void SetLock(uint8_t value) { m_bBusy.store(value, std::memory_order_release); }
    uint8_t GetLock() const { return m_bBusy.load(std::memory_order_acquire); }

    // Loads the texture from the pack path (true when loaded now or before).
    // A missing member fails quietly (and is looked for again next time); an
    // image that does not decode fails once with a line in "error.log" and
    // marks the record failed: later loads fail at once without opening the
    // file until the record is set up again (Init).
    bool Load(const char* pszPath);
    // Builds the path from the kind (low byte: 0 NPC, 1 player character,
    // 2 map object) and the file number, then loads it.
    bool LoadByKind(int nKind, int nFileNumber);
    // Makes the texture current on stage 0. In the world: false while it is
    // being loaded or not loaded yet (a load is tried at once, for the next
    // call); elsewhere the load happens here and the answer is true.
    bool Bind(int nKind, int nFileNumber);
    // Releases the texture (its card copy and its pixels), unless the client
    // is quitting, the texture is not loaded or it is being loaded.
    void Unload();
    // Unloads when the texture has not been used for its purge class's time.
    void Purge();
    // The texture, null when not loaded.
    plat::GfxTexture* GetTexture() const;
    // Makes the texture from an image held in memory with the image's own
    // format and a full mip chain; true when loaded or already loaded.
    bool LoadFromMemory(const void* pData, size_t nSize);

    // The path of a kind and file number into pszPath (nSize bytes); false
    // for a kind or number that has no file.
    static bool MakePath(int nKind, int nFileNumber, char* pszPath, size_t nSize);

    bool IsLoaded() const { return m_bLoaded.load(std::memory_order_acquire) != 0; }
    bool IsLoading() const { return m_bLoading.load(std::memory_order_acquire) != 0; }
    bool HasFailed() const { return m_bFailed.load(std::memory_order_acquire) != 0; }
    uint32_t GetLastUse() const { return m_dwLastUse.load(std::memory_order_relaxed); }
    void SetLastUse(uint32_t dwTime) { m_dwLastUse.store(dwTime, std::memory_order_relaxed); }

    int16_t m_nFileNumber = -1;
    uint8_t m_nPurgeClass = kPurgeAfter60s;

private:
    bool Create(const void* pData, size_t nSize, bool bGameOptions, const char* pszName);

    std::atomic<uint8_t> m_bBusy{0};
    std::atomic<uint8_t> m_bLoaded{0};
    std::atomic<uint8_t> m_bLoading{0};
    std::atomic<uint8_t> m_bFailed{0}; // the file did not decode
    std::atomic<uint32_t> m_dwLastUse{0};
    std::unique_ptr<plat::GfxTexture> m_pTexture;
};
