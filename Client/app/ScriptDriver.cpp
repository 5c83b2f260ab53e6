#include "app/ScriptDriver.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/FrameTime.h"
#include "app/MousePickRay.h"
#include "app/Screenshot.h"
#include "platform/Clock.h"
#include "platform/DrawnFrame.h"
#include "platform/Input.h"
#include "platform/MathOps.h"
#include "platform/MessageQueue.h"
#include "platform/SyntheticInput.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/ControlHelp.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string_view>

namespace {

// The own character's and the players' walk.
constexpr int kWalkAction = 257;

// The debug-console texts since the start, the oldest dropped past the limit.
struct ScriptLog {
    static constexpr size_t kLimit = 4u << 20;
    std::mutex lock;
    std::string text;
    size_t nDropped = 0; // bytes dropped from the front
};

ScriptLog& KeptLog() {
    static ScriptLog s_log;
    return s_log;
}

// Finds the text at or after position nFrom (counted from the start of the
// run); the position after it, or 0 when it is not there yet.
size_t FindLogText(const std::string& wanted, size_t nFrom) {
    ScriptLog& log = KeptLog();
    std::lock_guard guard(log.lock);
    const size_t from = nFrom > log.nDropped ? nFrom - log.nDropped : 0;
    const size_t at = log.text.find(wanted, from);
    return at == std::string::npos ? 0 : log.nDropped + at + wanted.size();
}

// True when a line of the chat's view log holds the text.
bool ChatViewHolds(const std::string& wanted) {
    for (int slot = 0; slot < CChatManager::kLogSize; ++slot) {
        const ChatLine& line = g_ChatManager.ViewLine(slot);
        if (line.type != -1 && std::string_view(line.text).find(wanted) != std::string_view::npos)
            return true;
    }
    return false;
}

// The item containers a "wait item" step reads and their position counts.
struct ItemPlace {
    const char* pszName;
    int nPositions;
};
constexpr ItemPlace kItemPlaces[] = {
    {"inventory", 3 * CInventoryPage::kSlotCount},
    {"equip1", CEquipGroup::kSlotCount},
    {"equip2", 8},
    {"equip3", 8},
    {"warehouse", 4 * CWarehousePage::kSlotCount},
    {"trade", CTradeGrid::kSlotCount},
    {"partner", CTradeGrid::kSlotCount},
};

// The serial of the item at a position of a container; 0 when none lies
// there (a grid cell that is free, an equipment slot without a code).
int SerialAt(int nPlace, int nPosition) {
    const CInterfaceManager& ui = g_InterfaceManager;
    const auto inGrid = [nPosition](const auto& pages) {
        const auto& page = pages[nPosition / pages[0].kSlotCount];
        const GridCell& cell = page.cells[nPosition % pages[0].kSlotCount];
        if (cell.occupied != 1 || cell.ownerSlot < 0 || cell.ownerSlot >= pages[0].kSlotCount)
            return 0;
        return page.slots[cell.ownerSlot].m_Item.nSerial;
    };
    if (nPlace == 0)
        return inGrid(ui.m_Inventory);
    if (nPlace == 4)
        return inGrid(ui.m_Warehouse);
    if (nPlace == 5)
        return inGrid(&ui.m_TradeOwn);
    if (nPlace == 6)
        return inGrid(&ui.m_TradePartner);
    const ItemRecord& item = ui.m_Equipment[nPlace - 1].slots[nPosition].m_Item;
    return item.nItemCode != 0 ? item.nSerial : 0;
}

// Two pixels differ when a colour channel is more than this apart (the
// drivers' rounding of blended sprites stays well below it).
constexpr int kChannelTolerance = 40;

bool PixelsDiffer(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        if (d > kChannelTolerance || d < -kChannelTolerance)
            return true;
    }
    return false;
}

// Whether the text's rectangle has its centre inside the rectangle.
bool CentreInside(const plat::GfxRect& text, const plat::GfxRect& r) {
    const int x = (text.left + text.right) / 2, y = (text.top + text.bottom) / 2;
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Whether the last drawn frame drew a text holding the wanted one (code
// page 949), inside window nWindow's drawn rectangle when nWindow >= 0.
bool DrawnTextHolds(const std::string& wanted, int nWindow) {
    plat::GfxRect window{};
    if (nWindow >= 0 && !plat::DrawnFrame::FindWindow(nWindow, window))
        return false;
    for (const plat::DrawnText& t : plat::DrawnFrame::Texts())
        if (t.text.find(wanted) != std::string::npos && (nWindow < 0 || CentreInside(t.rect, window)))
            return true;
    return false;
}

// The texts of the last drawn frame as a failure names them (UTF-8, the
// first ones, each cut short), those inside window nWindow when it is >= 0.
std::string DrawnTextList(int nWindow) {
    plat::GfxRect window{};
    if (nWindow >= 0 && !plat::DrawnFrame::FindWindow(nWindow, window))
        return "window " + std::to_string(nWindow) + " not drawn";
    std::string list = "the last frame drew";
    int n = 0;
    for (const plat::DrawnText& t : plat::DrawnFrame::Texts()) {
        if (nWindow >= 0 && !CentreInside(t.rect, window))
            continue;
        if (++n > 60) {
            list += " ...";
            break;
        }
        list += " \"" + plat::Utf8FromCp949(t.text.substr(0, 40)) + "\"";
    }
    return n == 0 ? list + " no text" : list;
}

// The windows the last drawn frame drew, as a failure names them.
std::string DrawnWindowList() {
    std::string list = "the last frame drew windows";
    for (const plat::DrawnWindow& w : plat::DrawnFrame::Windows()) {
        char entry[64];
        std::snprintf(entry, sizeof(entry), " %d (%d,%d %dx%d)", w.nWindow, w.rect.left, w.rect.top,
                      w.rect.right - w.rect.left, w.rect.bottom - w.rect.top);
        list += entry;
    }
    return list;
}

bool ParseInt(const std::string& word, int& value) {
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || v < -1000000000L || v > 1000000000L)
        return false;
    value = static_cast<int>(v);
    return true;
}

// An item serial: any 32-bit int.
bool ParseSerial(const std::string& word, int& value) {
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The rest of the line after the first nWords words and their blanks.
std::string RestAfter(const std::string& line, int nWords) {
    size_t at = 0;
    for (int i = 0; i < nWords; ++i) {
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos)
            return {};
    }
    at = line.find_first_not_of(" \t", at);
    return at == std::string::npos ? std::string() : line.substr(at);
}

// Where the centre of a map cell shows on the screen (back-buffer pixels);
// false when it lies behind the eye.
bool CellScreenPoint(int nCellX, int nCellZ, int& x, int& y) {
    const plat::Vec3 p = {static_cast<float>(nCellX) * 8.0f + 4.0f, g_Map.GetTerrainHeight(nCellX, nCellZ),
                          static_cast<float>(nCellZ) * 8.0f + 4.0f};
    const plat::Vec4 clip = plat::Transform(p, plat::Multiply(g_Camera.m_matView, g_Camera.m_matProj));
    if (!(clip.w > 0.0f))
        return false;
    const float w = static_cast<float>(g_App.CreationWidth());
    const float h = static_cast<float>(g_App.CreationHeight());
    x = static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * w);
    y = static_cast<int>((1.0f - clip.y / clip.w) * 0.5f * h);
    return true;
}

// A window's control found at a point takes a click there; as the hover
// step does, the chat log's frame and another screen's windows do not.
bool IsCoveringWindow(int nWindow, int nControl) {
    if ((nWindow == 4 && nControl <= 2) ||
        (nWindow >= 0 && nWindow < 4 && nWindow != g_InterfaceManager.m_nScreenMode))
        return false;
    return nWindow >= 0;
}

// Why a left click on the cell's screen point would not walk to the cell
// (empty when it would): the point lies off the screen, a window takes the
// click, or the terrain pick there finds another cell or none (the cell
// hides behind a hill or a house). The map's pick state is kept as it was.
std::string WhyPointMissesCell(int nCellX, int nCellZ, int x, int y) {
    char why[160];
    if (x < 0 || y < 0 || x >= g_App.CreationWidth() || y >= g_App.CreationHeight()) {
        std::snprintf(why, sizeof(why), "cell off the screen (at %d,%d)", x, y);
        return why;
    }
    int nWindow = -1, nControl = -1;
    g_InterfaceManager.FindHover(x, y, nWindow, nControl);
    if (IsCoveringWindow(nWindow, nControl)) {
        std::snprintf(why, sizeof(why), "cell covered by window %d (at %d,%d)", nWindow, x, y);
        return why;
    }
    CMap& map = g_Map;
    const int savedX = map.m_nPickedCellX, savedZ = map.m_nPickedCellZ;
    const uint8_t savedFound = map.m_bPickFound;
    const float savedBest = map.m_fPickBest;
    const plat::Vec3 savedStart = map.m_vPickStart, savedDir = map.m_vPickDir;
    plat::Vec3 vStart = {}, vDir = {};
    GetPickRayAt(x, y, vStart, vDir);
    map.PickTerrainAlong(vStart, vDir);
    const bool bFound = map.m_bPickFound != 0;
    const int pickedX = map.m_nPickedCellX, pickedZ = map.m_nPickedCellZ;
    map.m_nPickedCellX = savedX;
    map.m_nPickedCellZ = savedZ;
    map.m_bPickFound = savedFound;
    map.m_fPickBest = savedBest;
    map.m_vPickStart = savedStart;
    map.m_vPickDir = savedDir;
    if (!bFound) {
        std::snprintf(why, sizeof(why), "no terrain picked at %d,%d", x, y);
        return why;
    }
    if (pickedX != nCellX || pickedZ != nCellZ) {
        std::snprintf(why, sizeof(why), "cell hidden: a click at %d,%d picks cell %d %d", x, y, pickedX,
                      pickedZ);
        return why;
    }
    return {};
}

// Where the point halfway up an NPC (nKind >= 0) or a player (nKind -1)
// shows on the screen; false when it is not in the world or lies behind the
// eye or off the screen.
bool ActorMiddlePoint(int nKind, int nId, int& x, int& y) {
    plat::Matrix4 world;
    plat::Vec3 middle{};
    if (nKind >= 0) {
        // The middle of its model box, turned and moved with it: an NPC of
        // two by two cells stands on the corner of its cell.
        const int slot = g_Map.FindNpc(nKind, nId);
        if (slot < 0 || slot >= CMapBase::kNpcSlots)
            return false;
        const CCharacter& chr = g_Map.m_NpcTable[slot];
        if (chr.m_bActive == 0 || chr.m_bInView == 0)
            return false;
        world = chr.m_matWorld;
        const plat::Vec3 lo = g_Player_Manager.GetBoundMin(&chr), hi = g_Player_Manager.GetBoundMax(&chr);
        middle = plat::Vec3{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    } else {
        const int index = g_Pc.FindPcIndex(nId);
        if (index < 0 || index >= CPcManager::kMaxPcs || !g_Pc.IsPcVisible(nId))
            return false;
        world = g_Pc.GetPcMatrix(nId);
        middle.y = (g_Pc.GetPcBoxPoint(nId, 0).y + g_Pc.GetPcBoxPoint(nId, 1).y) * 0.5f;
    }
    const plat::Matrix4 m = plat::Multiply(plat::Multiply(world, g_Camera.m_matView), g_Camera.m_matProj);
    const plat::Vec4 clip = plat::Transform(middle, m);
    if (!(clip.w > 0.0f))
        return false;
    x = static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(g_App.CreationWidth()));
    y = static_cast<int>((1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(g_App.CreationHeight()));
    return x >= 0 && y >= 0 && x < g_App.CreationWidth() && y < g_App.CreationHeight();
}

// Where to click NPC nId of kind nKind: the middle of its body, or, where
// another NPC's body stands before that point, the first of a few other
// points of its body that the game's pick gives to it. False while it is not
// on the screen; covered names the NPC picked at the middle when no point of
// the body is free.
bool NpcClickPoint(int nKind, int nId, int& x, int& y, std::string& covered) {
    covered.clear();
    if (!ActorMiddlePoint(nKind, nId, x, y))
        return false;
    const int slot = g_Map.FindNpc(nKind, nId);
    const CCharacter& chr = g_Map.m_NpcTable[slot];
    const plat::Vec3 lo = g_Player_Manager.GetBoundMin(&chr), hi = g_Player_Manager.GetBoundMax(&chr);
    const plat::Matrix4 m =
        plat::Multiply(plat::Multiply(chr.m_matWorld, g_Camera.m_matView), g_Camera.m_matProj);
    // The game's pick leaves the hovered NPC and the cursor as they were.
    const int savedHovered = g_Map.m_nHoveredNpc;
    const uint8_t savedCursor = g_App.m_nSoftCursorKind;
    constexpr float kAcross[] = {0.5f, 0.25f, 0.75f}, kUp[] = {0.5f, 0.3f, 0.7f};
    int picked = -1;
    bool bFound = false;
    for (int n = 0; n < 9 && !bFound; ++n) {
        const float fx = kAcross[n % 3], fy = kUp[n / 3];
        const plat::Vec3 at{lo.x + (hi.x - lo.x) * fx, lo.y + (hi.y - lo.y) * fy, (lo.z + hi.z) * 0.5f};
        const plat::Vec4 clip = plat::Transform(at, m);
        if (!(clip.w > 0.0f))
            continue;
        const int px =
            static_cast<int>((clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(g_App.CreationWidth()));
        const int py =
            static_cast<int>((1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(g_App.CreationHeight()));
        if (px < 0 || py < 0 || px >= g_App.CreationWidth() || py >= g_App.CreationHeight())
            continue;
        plat::Vec3 vStart{}, vDir{};
        GetPickRayAt(px, py, vStart, vDir);
        const int hit = g_Map.PickNpcAlong(vStart, vDir);
        if (n == 0)
            picked = hit;
        if (hit == slot) {
            x = px;
            y = py;
            bFound = true;
        }
    }
    g_Map.m_nHoveredNpc = savedHovered;
    g_App.m_nSoftCursorKind = savedCursor;
    if (!bFound && picked >= 0 && picked < CMapBase::kNpcSlots)
        covered = "covered by NPC " + std::to_string(g_Map.m_NpcInfo[picked].uniq) + " of kind " +
                  std::to_string(g_Map.m_NpcInfo[picked].idx);
    return true;
}

} // namespace

void ScriptLogText(const char* pszText) {
    ScriptLog& log = KeptLog();
    std::lock_guard guard(log.lock);
    log.text += pszText;
    if (log.text.size() > ScriptLog::kLimit) {
        const size_t drop = log.text.size() - ScriptLog::kLimit / 2;
        log.text.erase(0, drop);
        log.nDropped += drop;
    }
}

bool CScriptDriver::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "script \"" + path + "\" can not be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!Parse(text.str(), error)) {
        error = "script \"" + path + "\": " + error;
        return false;
    }
    g_DebugConsole.SetTextObserver(ScriptLogText);
    const size_t slash = path.rfind('/');
    m_strFolder = slash == std::string::npos ? "." : path.substr(0, slash);
    // The drawn-frame waits read what the frames drew: kept only for a
    // script that has one.
    plat::DrawnFrame::SetOn(std::any_of(m_Steps.begin(), m_Steps.end(), [](const ScriptStep& step) {
        return step.kind == ScriptStep::Kind::WaitDrawn || step.kind == ScriptStep::Kind::WaitUndrawn ||
               step.kind == ScriptStep::Kind::WaitShown;
    }));
    return true;
}

bool CScriptDriver::Parse(const std::string& text, std::string& error) {
    using Kind = ScriptStep::Kind;
    m_Steps.clear();
    std::istringstream in(text);
    int nLine = 0;
    for (std::string line; std::getline(in, line);) {
        ++nLine;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string verb, what;
        words >> verb;
        if (verb.empty() || verb[0] == '#')
            continue;
        ScriptStep step{Kind::Shot, nLine, 0, 0, 0, 0, 0, {}, line};
        bool bOk = true;
        std::string a, b;
        if (verb == "wait") {
            words >> what;
            if (what == "log") {
                step.kind = Kind::WaitLog;
                step.text = RestAfter(line, 2);
                bOk = !step.text.empty();
            } else if (what == "chat") {
                step.kind = Kind::WaitChat;
                step.text = plat::Cp949FromUtf8(RestAfter(line, 2));
                bOk = !step.text.empty();
            } else if (what == "item") {
                std::string place;
                words >> place >> a >> b;
                step.kind = Kind::WaitItem;
                step.c = -1;
                for (int i = 0; i < static_cast<int>(std::size(kItemPlaces)); ++i)
                    if (place == kItemPlaces[i].pszName)
                        step.c = i;
                bOk = step.c >= 0 && ParseInt(a, step.a) && ParseSerial(b, step.b) && step.a >= 0 &&
                      step.a < kItemPlaces[step.c].nPositions;
            } else if (what == "stat" || what == "goods") {
                // The own status value I (0..6) is V; the cash shop's goods list holds N.
                step.kind = what == "stat" ? Kind::WaitStat : Kind::WaitGoods;
                if (what == "stat") {
                    words >> a >> b;
                    bOk = ParseInt(a, step.a) && ParseInt(b, step.b) && step.a >= 0 && step.a < 7;
                } else {
                    words >> a;
                    bOk = ParseInt(a, step.a) && step.a >= 0;
                }
            } else if (what == "listed" || what == "quick") {
                words >> a;
                step.kind = what == "listed" ? Kind::WaitListed : Kind::WaitQuick;
                bOk = ParseInt(a, step.a);
            } else if (what == "drop") {
                words >> a;
                step.kind = Kind::WaitDrop;
                bOk = ParseSerial(a, step.a) && step.a != 0;
            } else if (what == "banner") {
                step.kind = Kind::WaitBanner;
                step.text = plat::Cp949FromUtf8(RestAfter(line, 2));
                bOk = !step.text.empty();
            } else if (what == "drawn" || what == "undrawn") {
                step.kind = what == "drawn" ? Kind::WaitDrawn : Kind::WaitUndrawn;
                step.a = -1;
                step.text = plat::Cp949FromUtf8(RestAfter(line, 2));
                bOk = !step.text.empty();
            } else if (what == "drawnin") {
                // A text drawn inside window N's drawn rectangle.
                words >> a;
                step.kind = Kind::WaitDrawn;
                step.text = plat::Cp949FromUtf8(RestAfter(line, 3));
                bOk = ParseInt(a, step.a) && step.a >= 0 && step.a < CInterfaceManager::kWindowCount &&
                      !step.text.empty();
            } else if (what == "shown") {
                words >> a >> b;
                step.kind = Kind::WaitShown;
                step.b = 1;
                bOk = ParseInt(a, step.a) && step.a >= 0 && step.a < CInterfaceManager::kWindowCount &&
                      (b.empty() || (ParseInt(b, step.b) && (step.b == 0 || step.b == 1)));
            } else if (what == "changed") {
                words >> a;
                step.kind = Kind::WaitChanged;
                bOk = ParseInt(a, step.a) && step.a > 0;
            } else if (what == "region") {
                // X Y W H FILE TOL: a region of the screen against a picture file.
                std::string c, d, tol;
                words >> a >> b >> c >> d >> step.text >> tol;
                step.kind = Kind::WaitRegion;
                bOk = ParseInt(a, step.a) && ParseInt(b, step.b) && ParseInt(c, step.c) &&
                      ParseInt(d, step.d) && ParseInt(tol, step.e) && step.a >= 0 && step.b >= 0 &&
                      step.c > 0 && step.d > 0 && step.c <= 4096 && step.d <= 4096 && step.e >= 0 &&
                      !step.text.empty();
            } else if (what == "help") {
                step.kind = Kind::WaitHelp;
            } else if (what == "notice") {
                step.kind = Kind::WaitNotice;
                step.text = plat::Cp949FromUtf8(RestAfter(line, 2));
                bOk = !step.text.empty();
            } else if (what == "quest") {
                // The own accepted quest Q has progress state S (0: not held).
                words >> a >> b;
                step.kind = Kind::WaitQuest;
                bOk = ParseInt(a, step.a) && ParseInt(b, step.b) && step.a > 0 && step.a <= UINT16_MAX &&
                      step.b >= 0 && step.b <= UINT8_MAX;
            } else if (what == "durability") {
                words >> a >> b;
                step.kind = Kind::WaitDurability;
                bOk = ParseInt(a, step.a) && ParseInt(b, step.b) && step.a >= 0 &&
                      step.a < kItemPlaces[0].nPositions;
            } else if (what == "held") {
                // The item on the mouse has code CODE (0: no item is on it).
                words >> a;
                step.kind = Kind::WaitHeld;
                bOk = ParseSerial(a, step.a);
            } else if (what == "money") {
                // The own money is N (0..4294967295).
                words >> a;
                step.kind = Kind::WaitMoney;
                char* end = nullptr;
                const long long v = std::strtoll(a.c_str(), &end, 10);
                bOk = !a.empty() && *end == '\0' && v >= 0 && v <= UINT32_MAX;
                step.b = static_cast<int>(static_cast<uint32_t>(bOk ? v : 0));
            } else if (what == "booster") {
                std::string c;
                words >> a >> b >> c;
                step.kind = Kind::WaitBooster;
                bOk = ParseInt(a, step.a) && ParseSerial(b, step.b) && ParseSerial(c, step.c) &&
                      step.a >= 0 && step.a <= 1;
            } else if (what == "crowd") {
                words >> a >> b;
                step.kind = Kind::WaitCrowd;
                bOk = ParseInt(a, step.a) && ParseInt(b, step.b) && step.a >= 0 && step.b >= 0;
            } else if (what == "action") {
                words >> a >> b;
                step.kind = Kind::WaitAction;
                step.b = -1;
                bOk = ParseInt(a, step.a) && (b.empty() || (ParseInt(b, step.b) && step.b >= 0));
            } else if (what == "strip") {
                step.kind = Kind::WaitStrip;
            } else if (what == "sign") {
                // A private-shop sign of the owner is shown (b 1) or gone (b 0).
                words >> a >> b;
                step.kind = Kind::WaitSign;
                step.b = 1;
                bOk = ParseInt(a, step.a) &&
                      (b.empty() || (ParseInt(b, step.b) && (step.b == 0 || step.b == 1)));
            } else if (what == "window") {
                // Window N is shown (b 1) or not (b 0).
                words >> a >> b;
                step.kind = Kind::WaitWindow;
                step.b = 1;
                bOk = ParseInt(a, step.a) &&
                      (b.empty() || (ParseInt(b, step.b) && (step.b == 0 || step.b == 1)));
            } else if (what == "riding") {
                words >> a;
                step.kind = Kind::WaitRiding;
                bOk = ParseInt(a, step.a) && (step.a == 0 || step.a == 1);
            } else if (what == "pc" || what == "emoticon") {
                words >> a >> b;
                step.kind = what == "pc" ? Kind::WaitPc : Kind::WaitEmoticon;
                bOk = ParseInt(a, step.a) && ParseInt(b, step.b);
            } else if (what == "move" || what == "at" || what == "skill") {
                words >> a >> b;
                step.kind = what == "move" ? Kind::WaitMove : what == "at" ? Kind::WaitAt : Kind::WaitSkill;
                bOk = ParseInt(a, step.a) && ParseInt(b, step.b);
            } else {
                words >> a;
                step.kind = what == "screen" ? Kind::WaitScreen
                            : what == "mode" ? Kind::WaitMode
                                             : Kind::WaitFade;
                bOk = (what == "screen" || what == "mode" || what == "fade") && ParseInt(a, step.a);
            }
        } else if (verb == "timeout" || verb == "frames") {
            words >> a;
            step.kind = verb == "timeout" ? Kind::Timeout : Kind::Frames;
            bOk = ParseInt(a, step.a) && step.a >= 0;
        } else if (verb == "click" || verb == "hover") {
            words >> a >> b;
            step.kind = verb == "click" ? Kind::Click : Kind::Hover;
            bOk = ParseInt(a, step.a) && ParseInt(b, step.b) && step.a >= 0 &&
                  step.a < CInterfaceManager::kWindowCount && step.b >= 0 &&
                  step.b < CInterfaceMenu::kMaxControls;
        } else if (verb == "wpoint" || verb == "wrpoint") {
            // A click at a place of window c: its control 0's place moved by (a, b).
            std::string n;
            words >> n >> a >> b;
            step.kind = verb == "wrpoint" ? Kind::WindowRightPoint : Kind::WindowPoint;
            bOk = ParseInt(n, step.c) && ParseInt(a, step.a) && ParseInt(b, step.b) && step.c >= 0 &&
                  step.c < CInterfaceManager::kWindowCount;
        } else if (verb == "wmove" || verb == "wdown" || verb == "wrdown" || verb == "wup" ||
                   verb == "wrup") {
            // The mouse moved to a place of window c, or a button pressed or
            // released there (held in between: a drag).
            std::string n;
            words >> n >> a >> b;
            step.kind = verb == "wmove"    ? Kind::WindowMove
                        : verb == "wdown"  ? Kind::WindowDown
                        : verb == "wrdown" ? Kind::WindowRightDown
                        : verb == "wup"    ? Kind::WindowUp
                                           : Kind::WindowRightUp;
            bOk = ParseInt(n, step.c) && ParseInt(a, step.a) && ParseInt(b, step.b) && step.c >= 0 &&
                  step.c < CInterfaceManager::kWindowCount;
        } else if (verb == "npc" || verb == "npchover") {
            words >> a >> b;
            step.kind = verb == "npc" ? Kind::Npc : Kind::NpcHover;
            bOk = ParseInt(a, step.a) && ParseInt(b, step.b) && step.a >= 0;
        } else if (verb == "pc") {
            words >> a;
            step.kind = Kind::Pc;
            step.a = -1;
            bOk = ParseInt(a, step.b);
        } else if (verb == "keep") {
            // N DX DY W H: a region at window N's place (N -1: the screen's corner).
            std::string n, c, d;
            words >> n >> a >> b >> c >> d;
            step.kind = Kind::Keep;
            bOk = ParseInt(n, step.e) && ParseInt(a, step.a) && ParseInt(b, step.b) && ParseInt(c, step.c) &&
                  ParseInt(d, step.d) && step.e >= -1 && step.e < CInterfaceManager::kWindowCount &&
                  step.c > 0 && step.d > 0 && step.c <= 4096 && step.d <= 4096;
        } else if (verb == "sign") {
            words >> a;
            step.kind = Kind::Sign;
            bOk = ParseInt(a, step.a);
        } else if (verb == "point" || verb == "cell") {
            words >> a >> b;
            step.kind = verb == "point" ? Kind::Point : Kind::Cell;
            bOk = ParseInt(a, step.a) && ParseInt(b, step.b) && step.a >= 0 && step.b >= 0;
        } else if (verb == "type") {
            step.kind = Kind::Type;
            step.text = RestAfter(line, 1);
            bOk = !step.text.empty();
        } else if (verb == "key") {
            words >> step.text;
            step.kind = Kind::Key;
            bOk = plat::IsKeyName(step.text);
        } else if (verb == "hold") {
            // The rest of the line: key names hold blanks ("Left Ctrl").
            step.text = RestAfter(line, 1);
            step.kind = Kind::Hold;
            bOk = plat::IsKeyName(step.text);
        } else if (verb == "shot") {
            step.kind = Kind::Shot;
        } else if (verb == "close") {
            step.kind = Kind::Close;
        } else if (verb == "ask") {
            words >> a;
            step.kind = Kind::Ask;
            bOk = ParseInt(a, step.a) && step.a >= 0;
        } else if (verb == "open") {
            words >> a;
            step.kind = Kind::Open;
            bOk = ParseInt(a, step.a) && step.a >= 0 && step.a < CInterfaceManager::kWindowCount;
        } else if (verb == "use") {
            words >> a;
            step.kind = Kind::Use;
            bOk = ParseInt(a, step.a) && step.a >= 0;
        } else if (verb == "mark") {
            words >> step.text;
            step.kind = Kind::Mark;
            bOk = !step.text.empty();
        } else {
            bOk = false;
        }
        if (!bOk) {
            error = "line " + std::to_string(nLine) + " is not a step: " + line;
            return false;
        }
        m_Steps.push_back(std::move(step));
    }
    m_nNext = 0;
    m_nPhase = 0;
    m_bStepStarted = false;
    return true;
}

void CScriptDriver::Step(CClientApp& app) {
    if (m_bFailed)
        return;
    if (!m_bFocusSent) {
        // A headless window never gets the keyboard focus by itself.
        m_bFocusSent = plat::PushFocusGained();
        return;
    }
    // Steps that finish at once run in the same update; those with phases
    // go on in the next.
    while (m_nNext < m_Steps.size() && !m_bFailed) {
        const ScriptStep& step = m_Steps[m_nNext];
        if (!m_bStepStarted) {
            m_bStepStarted = true;
            m_nPhase = 0;
            m_bWindowSettled = false;
            m_StepStart = std::chrono::steady_clock::now();
        }
        if (!Run(app, step)) {
            // A pointer step in play, and the frames a script lets pass for
            // the screen to settle, see every update drawn (paced draws).
            if ((m_nPhase > 0 && IsPointerStep(step.kind)) || step.kind == ScriptStep::Kind::Frames)
                app.RequestDraw();
            return;
        }
        ++m_nNext;
        m_bStepStarted = false;
        if (m_nNext == m_Steps.size())
            std::fprintf(stderr, "script: done\n");
    }
}

bool CScriptDriver::IsPointerStep(ScriptStep::Kind kind) {
    using Kind = ScriptStep::Kind;
    switch (kind) {
    case Kind::Click:
    case Kind::Hover:
    case Kind::Point:
    case Kind::Sign:
    case Kind::Cell:
    case Kind::Npc:
    case Kind::NpcHover:
    case Kind::Pc:
    case Kind::WindowPoint:
    case Kind::WindowRightPoint:
    case Kind::WindowMove:
    case Kind::WindowDown:
    case Kind::WindowRightDown:
    case Kind::WindowUp:
    case Kind::WindowRightUp:
        return true;
    default:
        return false;
    }
}

bool CScriptDriver::Run(CClientApp& app, const ScriptStep& step) {
    using Kind = ScriptStep::Kind;
    CInterfaceManager& ui = g_InterfaceManager;
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_StepStart)
            .count();
    const auto waitFor = [&](bool bReached) {
        if (bReached)
            return true;
        if (waited > m_nTimeoutMs)
            Fail(app, step, "not reached", true);
        return false;
    };
    // A pointer step starts on a frame drawn in this update: windows place
    // themselves, and the hover follows the pointer, as they draw. With
    // paced draws (VERHOLT_DRAW_EVERY) it asks for one.
    const auto drawnNow = [&] {
        if (app.DrewThisUpdate())
            return true;
        app.RequestDraw();
        return waitFor(false);
    };
    // The window must be up before its places can be hit, and drawn once: a
    // window just opened is placed by its first frame.
    const auto windowSettled = [&](int nWindow) {
        if (m_nPhase != 0)
            return true;
        if (!waitFor(ui.IsWindowShown(nWindow)))
            return false;
        if (!m_bWindowSettled) {
            m_bWindowSettled = true;
            app.RequestDraw();
            return false;
        }
        return drawnNow();
    };
    // While the map-name banner holds the mouse, a player's click does
    // nothing: a click waits for it as a player would.
    const bool bClick = step.kind == Kind::Click || step.kind == Kind::Point || step.kind == Kind::Cell ||
                        step.kind == Kind::Sign || step.kind == Kind::Npc || step.kind == Kind::Pc ||
                        step.kind == Kind::WindowPoint || step.kind == Kind::WindowRightPoint ||
                        step.kind == Kind::WindowDown || step.kind == Kind::WindowRightDown;
    if (bClick && m_nPhase == 0 && ui.IsMapNameBannerDue())
        return waitFor(false);
    switch (step.kind) {
    case Kind::Timeout:
        m_nTimeoutMs = step.a;
        return true;
    case Kind::WaitScreen:
        return waitFor(ui.m_nScreenMode == step.a);
    case Kind::WaitMode:
        return waitFor(app.m_nGameMode == step.a);
    case Kind::WaitFade:
        return waitFor(ui.m_nSelectFadeFrame >= step.a);
    case Kind::WaitWindow:
        return waitFor(ui.IsWindowShown(step.a) == (step.b == 1));
    case Kind::WaitLog: {
        const size_t after = FindLogText(step.text, m_nLogCursor);
        if (after != 0)
            m_nLogCursor = after;
        return waitFor(after != 0);
    }
    case Kind::WaitChat:
        return waitFor(ChatViewHolds(step.text));
    case Kind::WaitSkill: {
        // Level 0: the skill is not learned (forgotten or never learned).
        const bool bLearned = g_SkillManager.IsSkillLearned(step.a);
        return waitFor(step.b == 0 ? !bLearned : bLearned && g_SkillManager.GetSkillLevel(step.a) == step.b);
    }
    case Kind::WaitItem:
        return waitFor(SerialAt(step.c, step.a) == step.b);
    case Kind::WaitStat:
        return waitFor(ui.m_StatusValues[step.a] == step.b);
    case Kind::WaitGoods:
        return waitFor(ui.m_ListWindows.nRecordCount >= step.a);
    case Kind::WaitMoney:
        return waitFor(ui.m_Status.dwMoney == static_cast<uint32_t>(step.b));
    case Kind::WaitListed: {
        // The skill window's list of learned skills holds the code.
        const CSkillManager& sm = g_SkillManager;
        const int count = std::clamp<int>(sm.m_nLearnedCount, 0, CSkillManager::kLearnedListSize);
        return waitFor(std::find(sm.m_LearnedList, sm.m_LearnedList + count, step.a) !=
                       sm.m_LearnedList + count);
    }
    case Kind::WaitQuick: {
        // A quick slot of any bar and page holds the code.
        const auto& slots = g_SkillManager.m_QuickSlots;
        const int32_t* first = &slots[0][0][0];
        const int32_t* last = first + sizeof(slots) / sizeof(slots[0][0][0]);
        return waitFor(std::find(first, last, step.a) != last);
    }
    case Kind::WaitDrop:
        return waitFor(std::any_of(std::begin(g_Map.m_DroppedItems), std::end(g_Map.m_DroppedItems),
                                   [&](const DroppedItem& d) { return d.nItemCode == step.a; }));
    case Kind::WaitBanner: {
        // The band at full height with its text.
        const auto& banner = ui.m_BannerText;
        const std::string_view shown(banner.szText, strnlen(banner.szText, sizeof(banner.szText)));
        return waitFor(banner.fBandTime > 1.5f && banner.fBandTime <= 11.5f && banner.fTime > 0.0f &&
                       shown.find(step.text) != std::string_view::npos);
    }
    case Kind::WaitHelp:
        return waitFor(g_ControlHelp.CurrentEntry() >= 0);
    case Kind::WaitNotice: {
        const NoticeChannel& notice = ui.m_NoticePanel.Channel(0);
        const std::string_view shown(notice.szText, strnlen(notice.szText, sizeof(notice.szText)));
        return waitFor(notice.bActive != 0 && shown.find(step.text) != std::string_view::npos);
    }
    case Kind::WaitBooster:
        return waitFor(ui.m_BoosterSlots.slots[step.a].m_Item.nItemCode == step.b &&
                       ui.m_nBoosterCounter[step.a] == step.c &&
                       (step.a == 0 ? ui.m_DigitCounters.m_A : ui.m_DigitCounters.m_B).TargetValue() ==
                           step.c);
    case Kind::WaitDrawn:
    case Kind::WaitUndrawn: {
        // Read on the frames drawn in an update; a failure lists what the last one drew.
        const bool bReached =
            app.DrewThisUpdate() && DrawnTextHolds(step.text, step.a) == (step.kind == Kind::WaitDrawn);
        return WaitDrawn(app, step, bReached, waited, bReached ? std::string() : DrawnTextList(step.a));
    }
    case Kind::WaitShown: {
        plat::GfxRect rect{};
        const bool bReached =
            app.DrewThisUpdate() && plat::DrawnFrame::FindWindow(step.a, rect) == (step.b == 1);
        return WaitDrawn(app, step, bReached, waited, bReached ? std::string() : DrawnWindowList());
    }
    case Kind::Keep: {
        // The region from the next drawn frame, read back once its scene is drawn.
        if (m_nPhase == 0) {
            if (step.e >= 0 && !windowSettled(step.e))
                return false;
            m_nKeptX = step.a;
            m_nKeptY = step.b;
            if (step.e >= 0) {
                const MenuControl& origin = ui.m_pInterfaceMenu[step.e].m_Controls[0];
                m_nKeptX += static_cast<int>(origin.m_fX);
                m_nKeptY += static_cast<int>(origin.m_fY);
            }
            m_nKeptW = step.c;
            m_nKeptH = step.d;
            m_Kept.clear();
            m_nPhase = 1;
            app.RequestFramePixels();
            app.RequestDraw();
            return false;
        }
        const int fw = app.CreationWidth(), fh = app.CreationHeight();
        const std::vector<uint32_t>& frame = app.FramePixels();
        if (app.FramePixelsUpdate() != app.UpdateCount() || fw <= 0 || fh <= 0 ||
            frame.size() != static_cast<size_t>(fw) * static_cast<size_t>(fh)) {
            app.RequestFramePixels();
            return waitFor(false);
        }
        m_Kept.assign(static_cast<size_t>(m_nKeptW) * static_cast<size_t>(m_nKeptH), 0);
        for (int y = 0; y < m_nKeptH; ++y)
            for (int x = 0; x < m_nKeptW; ++x) {
                const int fx = m_nKeptX + x, fy = m_nKeptY + y;
                if (fx >= 0 && fy >= 0 && fx < fw && fy < fh)
                    m_Kept[static_cast<size_t>(y * m_nKeptW + x)] = frame[static_cast<size_t>(fy * fw + fx)];
            }
        return true;
    }
    case Kind::WaitChanged: {
        if (m_Kept.empty()) {
            Fail(app, step, "no region kept before");
            return false;
        }
        std::string detail;
        const int nDiffer = CountRegionDiff(app, step, detail);
        return WaitDrawn(app, step, nDiffer >= step.a, waited, detail);
    }
    case Kind::WaitRegion: {
        const std::string file = step.text[0] == '/' ? step.text : m_strFolder + "/" + step.text;
        const char* update = std::getenv("VERHOLT_UPDATE_GOLDEN");
        const bool bUpdate = update != nullptr && std::strcmp(update, "1") == 0;
        if (m_nPhase == 0) {
            m_nPhase = 1;
            m_Reference.clear();
            if (!bUpdate && (!ReadBmpFile(file, m_Reference, m_nReferenceW, m_nReferenceH) ||
                             m_nReferenceW != step.c || m_nReferenceH != step.d)) {
                Fail(app, step, "no picture of the region's size in the file");
                return false;
            }
            app.RequestFramePixels();
            return false;
        }
        if (bUpdate) {
            // The region of the next drawn frame becomes the picture.
            const int fw = app.CreationWidth(), fh = app.CreationHeight();
            const std::vector<uint32_t>& frame = app.FramePixels();
            if (app.FramePixelsUpdate() != app.UpdateCount() ||
                frame.size() != static_cast<size_t>(fw) * static_cast<size_t>(fh) || step.a + step.c > fw ||
                step.b + step.d > fh) {
                app.RequestFramePixels();
                return waitFor(false);
            }
            std::vector<uint32_t> region(static_cast<size_t>(step.c) * static_cast<size_t>(step.d));
            for (int y = 0; y < step.d; ++y)
                for (int x = 0; x < step.c; ++x)
                    region[static_cast<size_t>(y * step.c + x)] =
                        frame[static_cast<size_t>((step.b + y) * fw + step.a + x)];
            if (!WriteBmpFile(file, region, step.c, step.d))
                Fail(app, step, "the picture file cannot be written");
            return true;
        }
        std::string detail;
        const int nDiffer = CountRegionDiff(app, step, detail);
        return WaitDrawn(app, step, nDiffer >= 0 && nDiffer <= step.e, waited, detail);
    }
    case Kind::WaitCrowd: {
        int nPlayers = 0;
        for (const CCharacter& chr : g_Pc.m_PcCharacter)
            nPlayers += chr.m_bActive != 0;
        int nNpcs = 0;
        for (int i = 0; i < CMapBase::kNpcSlots; ++i)
            nNpcs += g_Map.m_NpcTable[i].m_bActive != 0;
        return waitFor(nPlayers >= step.a && nNpcs >= step.b);
    }
    case Kind::Click:
    case Kind::Hover: {
        if (!windowSettled(step.a))
            return false;
        CInterfaceMenu& menu = ui.m_pInterfaceMenu[step.a];
        menu.CalcControlRect(step.b);
        const MenuControl& control = menu.m_Controls[step.b];
        int x = (control.m_rcScreen[0] + control.m_rcScreen[2]) / 2;
        int y = (control.m_rcScreen[1] + control.m_rcScreen[3]) / 2;
        if (step.kind == Kind::Click)
            return PlayClick(x, y);
        // Only the mouse moves there; the next update has seen it.
        if (m_nPhase++ != 1) {
            plat::CursorSpaceToWindow(x, y);
            plat::PushMouseMove(x, y);
            return false;
        }
        return true;
    }
    case Kind::Point:
        if (m_nPhase == 0 && !drawnNow())
            return false;
        return PlayClick(step.a, step.b);
    case Kind::WaitSign:
        return waitFor((g_ChatManager.FindShopSign(step.a) >= 0) == (step.b == 1));
    case Kind::Sign: {
        // Once the owner's sign is shown over his head on the screen: a
        // right click on its middle (the world's right release visits shops).
        if (m_nPhase == 0) {
            ScreenPos head;
            const bool bShown = g_ChatManager.FindShopSign(step.a) >= 0 && g_Pc.IsPcVisible(step.a);
            if (bShown)
                g_ChatManager.GetActorScreenPos(head, step.a, -1, 1);
            if (!waitFor(bShown && head.y > 50) || !drawnNow())
                return false;
            m_nCellX = head.x;
            m_nCellY = head.y - 50;
        }
        return PlayClick(m_nCellX, m_nCellY, true);
    }
    case Kind::Npc:
    case Kind::NpcHover:
    case Kind::Pc: {
        // Once the actor shows on a drawn frame: the point halfway up its
        // body, which no window may cover.
        if (m_nPhase == 0) {
            int x = 0, y = 0;
            std::string covered;
            const bool bShown = step.kind == Kind::Pc ? ActorMiddlePoint(step.a, step.b, x, y)
                                                      : NpcClickPoint(step.a, step.b, x, y, covered);
            if (!waitFor(bShown) || !drawnNow())
                return false;
            // Another body before it may walk away: waited for, as a player would.
            if (!covered.empty()) {
                if (waited > m_nTimeoutMs)
                    Fail(app, step, covered.c_str(), true);
                return false;
            }
            int nWindow = -1, nControl = -1;
            ui.FindHover(x, y, nWindow, nControl);
            if ((nWindow == 4 && nControl <= 2) ||
                (nWindow >= 0 && nWindow < 4 && nWindow != ui.m_nScreenMode))
                nWindow = -1;
            if (nWindow >= 0) {
                char why[96];
                std::snprintf(why, sizeof(why), "covered by window %d (at %d,%d)", nWindow, x, y);
                Fail(app, step, why);
                return false;
            }
            m_nCellX = x;
            m_nCellY = y;
        }
        if (step.kind != Kind::NpcHover)
            return PlayClick(m_nCellX, m_nCellY);
        if (m_nPhase++ != 1) {
            int x = m_nCellX, y = m_nCellY;
            plat::CursorSpaceToWindow(x, y);
            plat::PushMouseMove(x, y);
            return false;
        }
        return true;
    }
    case Kind::WindowPoint:
    case Kind::WindowRightPoint: {
        const int nWindow = step.c;
        if (!windowSettled(nWindow))
            return false;
        const MenuControl& origin = ui.m_pInterfaceMenu[nWindow].m_Controls[0];
        return PlayClick(static_cast<int>(origin.m_fX) + step.a, static_cast<int>(origin.m_fY) + step.b,
                         step.kind == Kind::WindowRightPoint);
    }
    case Kind::WindowMove:
    case Kind::WindowDown:
    case Kind::WindowRightDown:
    case Kind::WindowUp:
    case Kind::WindowRightUp: {
        const int nWindow = step.c;
        if (!windowSettled(nWindow))
            return false;
        const MenuControl& origin = ui.m_pInterfaceMenu[nWindow].m_Controls[0];
        return PlayButton(static_cast<int>(origin.m_fX) + step.a, static_cast<int>(origin.m_fY) + step.b,
                          step.kind);
    }
    case Kind::WaitDurability: {
        const CInventoryPage& page = ui.m_Inventory[step.a / CInventoryPage::kSlotCount];
        const GridCell& cell = page.cells[step.a % CInventoryPage::kSlotCount];
        const bool bHeld =
            cell.occupied == 1 && cell.ownerSlot >= 0 && cell.ownerSlot < CInventoryPage::kSlotCount;
        return waitFor(bHeld && page.slots[cell.ownerSlot].m_Item.nDurability == step.b);
    }
    case Kind::WaitHeld:
        return waitFor(step.a == 0 ? ui.m_bItemHeld == 0
                                   : ui.m_bItemHeld != 0 && ui.m_HeldItem.m_Item.nItemCode == step.a);
    case Kind::Cell: {
        // A click that would not reach the cell fails at once, saying why.
        int x = 0, y = 0;
        if (m_nPhase == 0) {
            if (!drawnNow())
                return false;
            const std::string why = CellClickProblem(step.a, step.b, x, y);
            if (!why.empty()) {
                Fail(app, step, why.c_str());
                return false;
            }
            m_nCellX = x;
            m_nCellY = y;
        }
        return PlayClick(m_nCellX, m_nCellY);
    }
    case Kind::WaitMove: {
        // The click's move request made the cell the walk's destination, or
        // the character already stands there.
        const CharPosition& pos = g_Pc.m_MyCharacter.m_Pos;
        const auto at = [&step](const auto& cell) { return cell.cellX == step.a && cell.cellZ == step.b; };
        return waitFor(at(pos.cell[2]) || at(pos.cell[0]));
    }
    case Kind::WaitAt: {
        // No step left, and the server's last answer put it there.
        const CharPosition& pos = g_Pc.m_MyCharacter.m_Pos;
        const auto at = [&step](const auto& cell) { return cell.cellX == step.a && cell.cellZ == step.b; };
        const int w = g_Pc.m_nMapWidth;
        return waitFor(at(pos.cell[0]) && at(pos.cell[1]) && at(pos.cell[2]) && w > 0 &&
                       g_Pc.m_nMyGridCell == step.b * w + step.a);
    }
    case Kind::WaitAction: {
        // The own character, or the table player of that id.
        const CCharacter* chr = &g_Pc.m_MyCharacter;
        if (step.b >= 0) {
            const int index = g_Pc.FindPcIndex(step.b);
            chr = index >= 0 && index < CPcManager::kMaxPcs ? &g_Pc.m_PcCharacter[index] : nullptr;
        }
        const bool bReached = chr != nullptr && chr->m_Action.code == step.a;
        if (bReached && step.b >= 0)
            std::fprintf(stderr, "script: action %d of %d due in %d ms\n", step.a, step.b,
                         static_cast<int>(chr->m_Action.time - static_cast<float>(LoadFrameTime())));
        return waitFor(bReached);
    }
    case Kind::Hold:
        if (m_nPhase++ == 0) {
            if (!plat::PushKey(step.text, true))
                Fail(app, step, "key not delivered");
            m_strHeldKey = step.text;
            return false;
        }
        return true;
    case Kind::Type:
        if (m_nPhase++ == 0) {
            plat::PushText(step.text);
            return false;
        }
        return true;
    case Kind::Key:
        switch (m_nPhase++) {
        case 0:
            if (!plat::PushKey(step.text, true))
                Fail(app, step, "key not delivered");
            return false;
        case 1:
            plat::PushKey(step.text, false);
            return false;
        default:
            return true;
        }
    case Kind::Shot:
        // Done once a rendered frame has taken it: two shots in a row never
        // merge into one while no scene is drawn (the loading screens).
        if (m_nPhase++ == 0) {
            app.m_bScreenshotRequested = 1;
            return false;
        }
        return app.m_bScreenshotRequested == 0;
    case Kind::Frames:
        return m_nPhase++ >= step.a;
    case Kind::Close:
        plat::PostMessage(plat::kMsgClose, 0, 0);
        return true;
    case Kind::Mark:
        std::fprintf(stderr, "script: mark %s %u updates %u cpu %llu %llu rss %llu threads %s\n",
                     step.text.c_str(), plat::TickCount(), app.UpdateCount(),
                     static_cast<unsigned long long>(plat::ThreadCpuMicroseconds() / 1000),
                     static_cast<unsigned long long>(plat::ProcessCpuMicroseconds() / 1000),
                     static_cast<unsigned long long>(plat::ResidentKilobytes()),
                     plat::ThreadCpuByName().c_str());
        return true;
    case Kind::Ask:
        g_InterfaceManager.ShowSystemMessage(step.a);
        return true;
    case Kind::Open:
        g_InterfaceManager.OpenWindow(step.a);
        return true;
    case Kind::Use: {
        // The skill at the own character, as the skill input hands it over.
        CharAction action{};
        g_Pc.MakeTargetAction(action, -1);
        action.code = 376;
        action.skill = step.a;
        g_Pc.m_MyCharacter.SetActionEvent(action);
        return true;
    }
    case Kind::WaitStrip:
        return waitFor(ui.m_SkillNameStrip.m_Slot[0].fLife >= 0.0f);
    case Kind::WaitPc: {
        // The player stands on the cell in the table and in the occupancy
        // grid, and his body has ended its walk there.
        const int i = g_Pc.FindPcIndex(step.a), w = g_Pc.m_nMapWidth;
        const bool known = i >= 0 && i < CPcManager::kMaxPcs && g_Pc.m_PcTable[i].nCell == step.b && w > 0 &&
                           step.b >= 0 && step.b % w < CMapBase::kGridSide &&
                           step.b / w < CMapBase::kGridSide;
        return waitFor(known && g_Map.m_OccupancyGrid[step.b % w][step.b / w].IsOccupiedBy(0, step.a) &&
                       g_Pc.m_PcCharacter[i].m_Action.code != kWalkAction);
    }
    case Kind::WaitQuest: {
        int nState = 0;
        for (int i = 0; i < g_Pc.m_nQuestCount && i < CPcManager::kAcceptedQuests; ++i)
            if (g_Pc.m_QuestRecord[i].QuestNumber() == step.a)
                nState = g_Pc.m_QuestRecord[i].ProgressState();
        return waitFor(nState == step.b);
    }
    case Kind::WaitRiding: {
        // On the horse (1) or on foot (0), and free for the next action.
        CMyCharacter& me = g_Pc.m_MyCharacter;
        const bool bRides = me.m_LinkInfo.link == 1 && g_Pc.m_MyEntry.byHorseState == 1;
        return waitFor(bRides == (step.a == 1) && me.m_Action.code != 257 && !me.IsActionLocked(1, 0));
    }
    case Kind::WaitEmoticon: {
        const int i = g_Pc.FindPcIndex(step.a);
        return waitFor(i >= 0 && i < CPcManager::kMaxPcs && g_Pc.m_PcCharacter[i].m_nEmoticon == step.b);
    }
    }
    return true;
}

std::string CScriptDriver::CellClickProblem(int nCellX, int nCellZ, int& x, int& y) {
    if (!CellScreenPoint(nCellX, nCellZ, x, y))
        return "cell behind the eye";
    return WhyPointMissesCell(nCellX, nCellZ, x, y);
}

bool CScriptDriver::PlayClick(int x, int y, bool bRight) {
    plat::CursorSpaceToWindow(x, y);
    // One event an update; the update after the release has taken the click
    // before the next step's events arrive.
    switch (m_nPhase++) {
    case 0:
        plat::PushMouseMove(x, y);
        return false;
    case 1:
        plat::PushMouseButton(true, x, y, bRight);
        return false;
    case 2:
        plat::PushMouseButton(false, x, y, bRight);
        return false;
    case 3:
        // A key held for this click goes up once the click is taken.
        if (m_strHeldKey.empty())
            return true;
        plat::PushKey(m_strHeldKey, false);
        m_strHeldKey.clear();
        return false;
    default:
        return true;
    }
}

bool CScriptDriver::PlayButton(int x, int y, ScriptStep::Kind kind) {
    plat::CursorSpaceToWindow(x, y);
    // The move, then the button: one event an update.
    switch (m_nPhase++) {
    case 0:
        plat::PushMouseMove(x, y);
        return false;
    case 1:
        if (kind == ScriptStep::Kind::WindowMove)
            return true;
        plat::PushMouseButton(
            kind == ScriptStep::Kind::WindowDown || kind == ScriptStep::Kind::WindowRightDown, x, y,
            kind == ScriptStep::Kind::WindowRightDown || kind == ScriptStep::Kind::WindowRightUp);
        return false;
    default:
        return true;
    }
}

void CScriptDriver::Fail(CClientApp& app, const ScriptStep& step, const char* pszWhy, bool bTimedOut,
                         const std::string& detail) {
    m_bFailed = true;
    std::string why = pszWhy;
    if (bTimedOut)
        why += " in " + std::to_string(m_nTimeoutMs) + " ms";
    if (!detail.empty())
        why += " (" + detail + ")";
    std::fprintf(stderr, "script: line %d: %s: %s\n", step.nLine, step.source.c_str(), why.c_str());
    // What the screen showed when it failed.
    if (app.Device() != nullptr) {
        app.m_bScreenshotRequested = 1;
        app.Render3DEnvironment();
    }
    app.m_nFailExitCode = kExitScriptFailed;
    app.Shutdown();
}

void CScriptDriver::ReportUnfinished() const {
    if (m_bFailed || IsDone())
        return;
    const ScriptStep& step = m_Steps[m_nNext];
    std::fprintf(stderr, "script: line %d: %s: not reached before the client ended\n", step.nLine,
                 step.source.c_str());
}

bool CScriptDriver::WaitDrawn(CClientApp& app, const ScriptStep& step, bool bReached, long long nWaitedMs,
                              const std::string& detail) {
    if (bReached)
        return true;
    if (nWaitedMs > m_nTimeoutMs)
        Fail(app, step, "not reached", true, detail);
    return false;
}

int CScriptDriver::CountRegionDiff(CClientApp& app, const ScriptStep& step, std::string& detail) {
    using Kind = ScriptStep::Kind;
    if (app.FramePixelsUpdate() != app.UpdateCount()) {
        app.RequestFramePixels();
        return -1;
    }
    const std::vector<uint32_t>& frame = app.FramePixels();
    const int fw = app.CreationWidth(), fh = app.CreationHeight();
    if (fw <= 0 || fh <= 0 || frame.size() != static_cast<size_t>(fw) * static_cast<size_t>(fh))
        return -1;
    const bool bRegion = step.kind == Kind::WaitRegion;
    const int x0 = bRegion ? step.a : m_nKeptX, y0 = bRegion ? step.b : m_nKeptY;
    const int w = bRegion ? step.c : m_nKeptW, h = bRegion ? step.d : m_nKeptH;
    const std::vector<uint32_t>& other = bRegion ? m_Reference : m_Kept;
    int nDiffer = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t want = other[static_cast<size_t>(y * w + x)];
            const int fx = x0 + x, fy = y0 + y;
            if (fx < 0 || fy < 0 || fx >= fw || fy >= fh) {
                ++nDiffer;
                continue;
            }
            nDiffer += PixelsDiffer(frame[static_cast<size_t>(fy * fw + fx)], want) ? 1 : 0;
        }
    detail = std::to_string(nDiffer) + " of " + std::to_string(w * h) + " pixels differ";
    return nDiffer;
}
