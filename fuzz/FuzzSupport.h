#pragma once

// Helpers shared by the fuzz targets: default libFuzzer flags a target needs
// (added in LLVMFuzzerInitialize unless the command line gives them) and a
// fresh session and interface for every input.
#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/DiskPath.h"
#include "platform/IpcNames.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

// The sanitizer runtime's count of the heap bytes in use (declared in
// <sanitizer/allocator_interface.h>, which not every compiler ships).
extern "C" size_t __sanitizer_get_current_allocated_bytes();

namespace fuzz {

// Adds each "-name=value" flag whose name the command line does not set.
inline void AddDefaultFlags(int* argc, char*** argv, std::initializer_list<const char*> flags) {
    static std::deque<std::string> storage;
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    for (const char* flag : flags) {
        const char* eq = std::strchr(flag, '=');
        const size_t nameLength = eq != nullptr ? static_cast<size_t>(eq - flag) + 1 : std::strlen(flag);
        bool given = false;
        for (int i = 1; i < *argc; ++i)
            given = given || std::strncmp((*argv)[i], flag, nameLength) == 0;
        if (!given) {
            storage.emplace_back(flag);
            args.push_back(storage.back().data());
        }
    }
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}

// An object brought back to the state of a fresh one: its destructor frees
// what an input made, then the bytes of a fresh object, taken once at the
// same address, are copied over it. Far cheaper than constructing it afresh
// when the constructor does much work (the interface's 18,000 menu
// controls under the sanitizers' checks). Taken only when a construction
// keeps no heap memory and no descriptor (which a copy would share after
// the destructor freed them); otherwise constructed afresh every time.
template <typename T> class FreshObject {
public:
    FreshObject(T& object, const char* pszName) : m_object(object) {
        // A construction that keeps memory or a descriptor shows it every
        // time, another thread's allocation at that moment only now and then.
        for (int attempt = 0; attempt < 3 && !m_bBytes; ++attempt) {
            std::destroy_at(&m_object);
            const size_t heap = __sanitizer_get_current_allocated_bytes();
            const int fd = LowestFreeDescriptor();
            std::construct_at(&m_object);
            m_bBytes = heap == __sanitizer_get_current_allocated_bytes() && fd == LowestFreeDescriptor();
        }
        std::memcpy(m_fresh.get(), static_cast<const void*>(&m_object), sizeof(T));
        if (!m_bBytes)
            std::fprintf(stderr, "%s keeps heap memory or a descriptor: constructed afresh every input\n",
                         pszName);
    }
    // The object as a fresh one.
    void Restore() {
        std::destroy_at(&m_object);
        if (m_bBytes)
            std::memcpy(static_cast<void*>(&m_object), m_fresh.get(), sizeof(T));
        else
            std::construct_at(&m_object);
    }

private:
    static int LowestFreeDescriptor() {
        const int fd = ::dup(STDERR_FILENO);
        if (fd >= 0)
            ::close(fd);
        return fd;
    }
    T& m_object;
    std::unique_ptr<unsigned char[]> m_fresh = std::make_unique<unsigned char[]>(sizeof(T));
    bool m_bBytes = false;
};

// g_Session, g_InterfaceManager and g_GuildManager as the program starts
// them, so that no input leaks state into the next. None holds a connection
// or a thread in the fuzz targets. The session holds a descriptor (its
// network thread's wake-up) and is constructed afresh; the others are
// copied back.
inline void ResetSessionAndInterface() {
    std::destroy_at(&g_Session);
    std::construct_at(&g_Session);
    static auto* s_pInterface = new FreshObject<CInterfaceManager>(g_InterfaceManager, "g_InterfaceManager");
    s_pInterface->Restore();
    static auto* s_pGuilds = new FreshObject<CGuildManager>(g_GuildManager, "g_GuildManager");
    s_pGuilds->Restore();
}

// With VERHOLT_FUZZ_DIGEST set in the environment, a target prints after
// each input a digest of what the input did and left behind (a session
// target: the windows' controls and shown flags and the messages it sent;
// particle_system: its frames' particles and draws). Run over the seeds in
// two orders (fuzz/CheckReset.cmake), each seed must give the same digest
// whatever ran before it: an input that depends on the one before would make
// a crash found in a run irreproducible from its input alone.
class StateDigest {
public:
    static bool Wanted() {
        static const bool s_bWanted = std::getenv("VERHOLT_FUZZ_DIGEST") != nullptr;
        return s_bWanted;
    }
    void Add(const void* pData, size_t nSize) {
        const auto* p = static_cast<const unsigned char*>(pData);
        for (size_t i = 0; i < nSize; ++i)
            m_nHash = (m_nHash ^ p[i]) * 1099511628211ull;
    }
    void AddInterface() {
        for (int n = 0; n < CInterfaceManager::kWindowCount; ++n) {
            const CInterfaceMenu& menu = *g_InterfaceManager.Menu(n);
            const uint8_t shown = menu.m_bShown;
            Add(&shown, 1);
            Add(menu.m_Controls, sizeof(menu.m_Controls));
        }
    }
    void Print() const {
        std::fprintf(stderr, "state digest %016llx\n", static_cast<unsigned long long>(m_nHash));
    }

private:
    uint64_t m_nHash = 14695981039346656037ull;
};

// g_FileManager without archives and language-conversion rules.
inline void ResetFileManager() {
    g_FileManager.CloseAll();
    std::destroy_at(&g_FileManager);
    std::construct_at(&g_FileManager);
}

// A folder of this process for the files a target writes, made once, on
// the memory file system (/dev/shm) where there is one: the client flushes
// each file it rewrites to the disk (fsync), which on a disk costs more than
// the rest of an input.
inline const std::string& ScratchFolder() {
    // Never destroyed: the exit handler that removes the folder still reads it.
    static const std::string* folder = [] {
        std::error_code ec;
        std::string base = std::filesystem::temp_directory_path(ec).string();
        if (ec)
            base = "/tmp";
        if (::access("/dev/shm", W_OK | X_OK) == 0 && std::filesystem::is_directory("/dev/shm", ec))
            base = "/dev/shm";
        std::string tmpl = base + "/verholt-fuzz-XXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr)
            std::abort();
        auto* made = new std::string(tmpl);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return made;
    }();
    return *folder;
}

// The game folder (where the client writes the remembered login, guild
// marks, the quick bar and the loading log) in this process's scratch
// folder; ClearGameFolder empties it, so that no file one input wrote is
// read by the next.
inline const std::string& UseScratchGameFolder() {
    static const std::string* s_pFolder = [] {
        auto* folder = new std::string(ScratchFolder() + "/game");
        std::error_code ec;
        std::filesystem::create_directories(*folder, ec);
        if (ec || folder->size() >= sizeof(g_App.m_szGameDir))
            std::abort();
        return folder;
    }();
    plat::SetGameFolder(*s_pFolder);
    std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", s_pFolder->c_str());
    return *s_pFolder;
}

inline void ClearGameFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(UseScratchGameFolder(), ec))
        std::filesystem::remove_all(entry.path(), ec);
}

// Window sockets and shared memory in a namespace of this process, so that
// a run meets no real program; its socket folder is removed at exit.
inline void UseOwnIpcNamespace() {
    plat::SetIpcNamespace("fuzz-" + std::to_string(::getpid()));
    static const std::string* folder = new std::string(plat::IpcFolder());
    std::atexit([] {
        std::error_code ignored;
        if (!folder->empty())
            std::filesystem::remove_all(*folder, ignored);
    });
}

// The bytes deflated as the archive stores a member, by one small
// compressor kept for the run: zlib's default one allocates and clears a
// quarter megabyte on every call, most of an input's time.
inline bool SmallDeflate(std::string_view data, std::vector<uint8_t>& out) {
    static z_stream* s_pStream = [] {
        auto* z = new z_stream{};
        if (deflateInit2(z, 1, Z_DEFLATED, 9, 1, Z_DEFAULT_STRATEGY) != Z_OK)
            std::abort();
        return z;
    }();
    if (deflateReset(s_pStream) != Z_OK)
        return false;
    out.resize(deflateBound(s_pStream, static_cast<uLong>(data.size())));
    s_pStream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s_pStream->avail_in = static_cast<uInt>(data.size());
    s_pStream->next_out = out.data();
    s_pStream->avail_out = static_cast<uInt>(out.size());
    if (deflate(s_pStream, Z_FINISH) != Z_STREAM_END)
        return false;
    out.resize(s_pStream->total_out);
    return true;
}

// Writes a fresh archive holding the members (paths with '\\' between
// folders) and opens it as the game's data: the main archive and, unless
// bFolders is false (no member is read through one), the folder archives.
// False when it could not be written.
inline bool OpenGameData(std::initializer_list<std::pair<std::string_view, std::string_view>> members,
                         bool bFolders = true) {
    ResetFileManager();
    const std::string path = ScratchFolder() + "/main.cvf";
    {
        CPackArchive archive;
        if (archive.Create(path.c_str()) != 1 || archive.Open(path.c_str()) != 1)
            return false;
        for (const auto& [name, data] : members) {
            bool ok = archive.ChangeDir("/") == 1;
            size_t start = 0;
            for (size_t sep = name.find('\\'); ok && sep != std::string_view::npos;
                 sep = name.find('\\', start)) {
                const std::string folder(name.substr(start, sep - start));
                if (archive.ChangeDir(folder.c_str()) != 1)
                    ok = archive.MakeDir(folder.c_str()) == 1 && archive.ChangeDir(folder.c_str()) == 1;
                start = sep + 1;
            }
            const std::string file(name.substr(start));
            if (!ok)
                return false;
            if (data.empty())
                continue; // as AddData: an empty member is not stored
            static std::vector<uint8_t> packed;
            if (!SmallDeflate(data, packed) ||
                archive.AddRawData(file.c_str(), packed.data(), static_cast<int>(packed.size()),
                                   static_cast<int>(data.size())) != 1)
                return false;
        }
    }
    return g_FileManager.OpenMainArchive(path.c_str()) == 1 &&
           (!bFolders || g_FileManager.OpenFolderArchives(path.c_str()) == 1);
}

} // namespace fuzz
