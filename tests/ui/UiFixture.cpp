/*
 * Builds the input of the interface tests and puts the global client state into a known condition
 * around each of them. SetUp makes a temporary game folder, opens the error logs in it, installs a
 * null device and resets the interface; TearDown undoes this in an order that lets go of the
 * device's objects and the open files before the device and the folder disappear. Menu files and
 * images are built as byte strings, which a test can hand to UseArchive as members. Because the
 * state is global, tests with this fixture cannot run side by side in one process.
 */
#include "UiFixture.h"
#include "fixtures/TestPack.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "app/GameOptions.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/DiskPath.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildUI.h"

#include <cstring>
#include <fstream>

namespace uitest {
namespace {

void PutI32(std::string& s, int32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

} // namespace

MenuControl Ctl(int left, int top, int right, int bottom, float x, float y) {
    MenuControl c;
    c.m_rcSource[0] = left;
    c.m_rcSource[1] = top;
    c.m_rcSource[2] = right;
    c.m_rcSource[3] = bottom;
    c.m_fScaleX = c.m_fScaleY = 1.0f;
    c.m_fX = x;
    c.m_fY = y;
    return c;
}

std::string MenuFile(const std::vector<std::string>& textures, const std::vector<MenuControl>& controls,
                     int32_t textureCount, int32_t controlCount) {
    // The two counts come first, then 192 bytes for each texture, then the controls as they lie in
    // memory. A count that is not negative is written as given, so a test can make the header
    // disagree with what follows; a negative one stands for the true number.
    std::string s;
    PutI32(s, textureCount >= 0 ? textureCount : static_cast<int32_t>(textures.size()));
    PutI32(s, controlCount >= 0 ? controlCount : static_cast<int32_t>(controls.size()));
    for (const std::string& name : textures) {
        s.append(128, '\x5A'); // the skipped part of an entry
        std::string field = name.substr(0, 64);
        // Shorter names are padded with zeros. A name of 64 bytes or more fills the field and
        // leaves no terminator.
        field.resize(64, '\0');
        s += field;
    }
    for (const MenuControl& c : controls)
        s.append(reinterpret_cast<const char*>(&c), sizeof(c));
    return s;
}

std::string Tga(int width, int height, uint32_t argb) {
    std::string tga(18, '\0');
    tga[2] = 2;
    // Sizes are stored low byte first: a width of 300 becomes 0x2C, 0x01.
    tga[12] = static_cast<char>(width & 0xFF);
    tga[13] = static_cast<char>(width >> 8);
    tga[14] = static_cast<char>(height & 0xFF);
    tga[15] = static_cast<char>(height >> 8);
    tga[16] = 32;
    tga[17] = 0x28;
    for (int i = 0; i < width * height; ++i) {
        // Blue comes first and alpha last: 0xFF2050A0 is written as A0 50 20 FF.
        const char px[4] = {static_cast<char>(argb & 0xFF), static_cast<char>((argb >> 8) & 0xFF),
                            static_cast<char>((argb >> 16) & 0xFF), static_cast<char>(argb >> 24)};
        tga.append(px, 4);
    }
    return tga;
}

// Taking the messages also empties the queue; SetUp and TearDown call this for that effect alone.
std::vector<std::vector<uint8_t>> TakeSentMessages() {
    std::vector<std::vector<uint8_t>> out;
    // One slot serves all rounds, so each message is copied out before the next one overwrites it.
    static NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        std::vector<uint8_t> b(slot.data, slot.data + slot.nLength);
        g_StreamCipher.Decode(b.data(), static_cast<int>(b.size()));
        out.push_back(std::move(b));
    }
    return out;
}

void UiFixture::SetUp() {
    char tmpl[] = "/tmp/verholt-ui-XXXXXX";
    dir = ::mkdtemp(tmpl);
    m_savedFolder = plat::GameFolder();
    plat::SetGameFolder(dir.string());
    // The folder has to be set before this, since ErrorLines expects the log inside it.
    ASSERT_EQ(OpenErrorLogs(), 1);
    device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600});
    g_pDevice = device.get();
    m_nSavedScreen = g_App.m_nResolutionIndex;
    g_App.m_nResolutionIndex = 0;
    StoreFrameTime(1000000);
    CInterfaceManager& ui = g_InterfaceManager;
    // A static initialiser runs once per process, so the edit boxes are made at the first SetUp
    // and shared by all later tests.
    static const bool bBoxesMade = [] {
        g_InterfaceManager.CreateEditBoxWindows();
        return true;
    }();
    (void)bBoxesMade;
    for (int w = 0; w < CInterfaceManager::kWindowCount; ++w) {
        ui.m_pInterfaceMenu[w] = CInterfaceMenu();
    }
    ui.Reset();
    // Notices another test posted would show here.
    for (int channel = 0; channel <= 5; ++channel)
        ui.m_NoticePanel.ClearChannel(channel);
    ui.m_NoticePanel.ClearQueue();
    ui.m_ptMouse.x = ui.m_ptMouse.y = -1;
    ui.m_Status = {};
    ui.m_pSprite = device->CreateSprite();
    g_Pc.m_MyEntry.nIndex = 0;
    // Last, so that whatever the steps above sent is thrown away too and a test sees only its own
    // messages.
    TakeSentMessages();
    TakeObservedCalls();
}

void UiFixture::TearDown() {
    CInterfaceManager& ui = g_InterfaceManager;
    for (int w = 0; w < CInterfaceManager::kWindowCount; ++w)
        ui.m_pInterfaceMenu[w] = CInterfaceMenu();
    ui.Reset();
    ui.m_nTalkNpcKind[0] = ui.m_nTalkNpcKind[1] = -1;
    // The device is a member and lives until after TearDown, so what was made with it is released
    // here, while it still exists.
    ui.m_pSprite.reset();
    ui.m_pFont.reset();
    ui.m_hFont.reset();
    ui.m_pGuildUI.reset();
    ui.m_pGameOptions.reset();
    ui.m_DigitCounters.Release(); // its strips belong to the test's device
    TakeSentMessages();
    TakeObservedCalls();
    // The archive and the logs lie in the temporary folder and are closed before it is deleted.
    g_FileManager.CloseAll();
    CloseErrorLogs();
    g_pDevice = nullptr;
    g_App.m_nResolutionIndex = m_nSavedScreen;
    plat::SetGameFolder(m_savedFolder);
    std::error_code ec;
    // With an error code the call does not throw, so a folder that cannot be removed does not fail
    // the test.
    std::filesystem::remove_all(dir, ec);
}

void UiFixture::UseArchive(const Members& members) {
    fixtures::OpenPackArchive((dir / "main.cvf").string(), members);
}

std::vector<std::string> UiFixture::ErrorLines() {
    std::ifstream in(dir / "error.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

void UiFixture::SetScreenSize(int nSize) {
    // TearDown puts the earlier value back, so a test need not do so.
    g_App.m_nResolutionIndex = nSize;
}

} // namespace uitest
