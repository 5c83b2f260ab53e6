/*
 * Builds test input as bytes in memory or as a real archive on disk, and puts the global interface
 * manager back to a known state. The archive is written and closed first, then opened again
 * through g_FileManager, so loaders read it by their normal path. Both globals are shared by the
 * tests, which is why the destructor closes the archives and the reset covers every value the
 * message tests change.
 */
#include "TextTablesFixture.h"

#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/TextEncoding.h"
#include "ui/InterfaceManager.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace texttest {

std::string Cp(const char* utf8) {
    return plat::Cp949FromUtf8(utf8);
}

// The extra byte keeps the request above zero for an empty member, where malloc could return null.
// It is not counted in m_nSize.
std::unique_ptr<CPackFile> Member(const std::string& bytes) {
    auto file = std::make_unique<CPackFile>();
    file->m_pData = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
    std::memcpy(file->m_pData, bytes.data(), bytes.size());
    file->m_nSize = static_cast<int32_t>(bytes.size());
    return file;
}

TempArchive::TempArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array. If it
    // fails, m_bOk stays false.
    char tmpl[] = "/tmp/verholt-texts-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr)
        return;
    m_dir = tmpl;
    const std::string path = m_dir + "/main.cvf";
    bool ok = true;
    {
        // The inner scope destroys the writing archive before the file manager opens the same
        // path.
        CPackArchive archive;
        ok = archive.Create(path.c_str()) == 1 && archive.Open(path.c_str()) == 1;
        for (const auto& [name, data] : members) {
            ok = ok && archive.ChangeDir("/") == 1;
            size_t start = 0;
            // Folders are made one level at a time: "a\b\c" makes and enters a, then b, and adds c
            // there. Hence the return to the root for each member.
            for (size_t sep = name.find('\\'); ok && sep != std::string::npos; sep = name.find('\\', start)) {
                const std::string dir = name.substr(start, sep - start);
                ok = archive.MakeDir(dir.c_str()) == 1 && archive.ChangeDir(dir.c_str()) == 1;
                start = sep + 1;
            }
            ok = ok &&
                 archive.AddData(name.substr(start).c_str(), data.data(), static_cast<int>(data.size())) == 1;
        }
    }
    m_bOk = ok && g_FileManager.OpenMainArchive(path.c_str()) == 1 &&
            g_FileManager.OpenFolderArchives(path.c_str()) == 1;
}

TempArchive::~TempArchive() {
    g_FileManager.CloseAll();
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do. An empty m_dir means no folder was made.
    std::error_code ec;
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir, ec);
}

void ResetInterfaceTexts() {
    CInterfaceManager& ui = g_InterfaceManager;
    std::memset(ui.m_SysMsgTable, 0, sizeof(ui.m_SysMsgTable));
    std::memset(&ui.m_InterfaceStrTable, 0, sizeof(ui.m_InterfaceStrTable));
    ui.ResetMapEntryState();
    for (int n = 0; n < CNoticePanel::kChannelCount; ++n)
        ui.m_NoticePanel.ClearChannel(n);
    // A queued text would surface in a later test, so the queue is drained through channel 0 until
    // its head is empty.
    while (ui.m_NoticePanel.QueuedText(0)[0] != '\0') {
        ui.m_NoticePanel.ShowNextQueued();
        ui.m_NoticePanel.ClearChannel(0);
    }
    ui.m_NoticePanel.SetScreen(800, 600, 0);
    ui.m_NoticePanel.SetMouse(0, 0);
    ui.m_NoticePanel.SetDrawing(nullptr, nullptr);
    ui.SetMessageBoxShown(false);
    ui.SetMessageBoxControlHidden(-1, false);
    ui.CloseWindow(18);
    ui.m_nMessageBoxAction = 0;
    ui.m_nLastServerMsg = CInterfaceTextTables::kNoServerMsg;
    ui.m_nCharmFee = 0;
    ui.m_nShopBuySerial = 0;
    ui.m_FriendWhere = {};
    std::memset(ui.m_GuildMembers, 0, sizeof(ui.m_GuildMembers));
    // 255 stands for no member chosen, since 0 would pick the first one.
    ui.m_nGuildSelected = 255;
    ui.m_nGuildTop = 0;
    std::memset(ui.m_BillingEntries, 0, sizeof(ui.m_BillingEntries));
    ui.m_nBillingSelected = 0;
    ui.m_nBillingRow = 0;
    ui.m_PendingItemUse = {};
    ui.m_pfnMessageObserver = nullptr;
}

// Both sizes fit one byte, so the high size bytes of the header stay 0. Pixels go out lowest byte
// first: 0xFF102030 becomes 30 20 10 FF, the blue, green, red, alpha order of TGA.
std::string FramePicture(uint32_t argb) {
    constexpr int kW = 63, kH = 34;
    std::string tga(18, '\0');
    tga[2] = 2; // uncompressed true colour
    tga[12] = static_cast<char>(kW);
    tga[14] = static_cast<char>(kH);
    tga[16] = 32;
    tga[17] = 0x28; // top-down, 8 alpha bits
    for (int i = 0; i < kW * kH; ++i)
        for (int b = 0; b < 4; ++b)
            tga.push_back(static_cast<char>(argb >> (8 * b) & 0xFF));
    return tga;
}

} // namespace texttest
