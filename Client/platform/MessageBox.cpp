/*
 * Shows a message, waits for a button and returns its id. ShowMessageBox asks an installed hook
 * first; otherwise it logs the message and, with a visible display, tries the window drawn here,
 * then SDL's own dialog, and at last falls back on a default answer. The drawn box runs its own
 * event loop, while a helper thread turns a stop signal into an SDL event that wakes it. That loop
 * takes events from the queue the main loop also uses, so a quit or a close of the main window is
 * pushed back once the box is gone.
 */
#include "platform/MessageBox.h"

#include "platform/CrashHandler.h"
#include "platform/Log.h"
#include "platform/TextEncoding.h"
#include "platform/TextFont.h"
#include "platform/Window.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VERHOLT_BOX_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VERHOLT_BOX_LSAN 1
#endif
#endif
#ifdef VERHOLT_BOX_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {
namespace {

// The box's own window: the video driver loads and unloads its libraries
// for it and leaves what they allocated behind, which the leak checker of
// the sanitizer builds cannot attribute; their allocations are not counted.
struct DriverAllocations {
#ifdef VERHOLT_BOX_LSAN
    DriverAllocations() {
        // Disable and enable must pair up on the same thread; tying them to an object's life
        // covers every early return.
        __lsan_disable();
    }
    ~DriverAllocations() {
        __lsan_enable();
    }
#endif
};

std::mutex g_hookMutex;
MessageBoxHook g_hook;
std::atomic<bool> g_bBoxWaiting{false};

// While a drawn box waits for its events: a stop signal wakes that wait
// with an event of its own (the box then sees the pending signal).
class StopSignalWatch {
public:
    StopSignalWatch() {
        const int stopFd = StopSignalWakeFd();
        // Without both descriptors no thread starts, and the destructor has nothing to join.
        if (stopFd == -1 || m_doneFd == -1)
            return;
        // Static because each call to SDL_RegisterEvents reserves another event number; one serves
        // every box.
        static const Uint32 s_wakeEvent = SDL_RegisterEvents(1);
        m_thread = std::thread([this, stopFd] {
            plat::PrepareThreadCrashStack();
            for (;;) {
                pollfd fds[2] = {{m_doneFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
                // An interrupted poll is simply tried again.
                if (::poll(fds, 2, -1) < 0)
                    continue;
                // Looked at before the stop descriptor, so that when both are ready the thread
                // ends instead of waking a box that is closing.
                if (fds[0].revents != 0)
                    return;
                if (fds[1].revents != 0) {
                    char buffer[64];
                    // Emptied so that the next poll does not return at once for the same signal.
                    // The loop ends when read finds nothing more, so stopFd has to be
                    // non-blocking.
                    while (::read(stopFd, buffer, sizeof(buffer)) > 0) {
                    }
                    SDL_Event wake{};
                    wake.type = s_wakeEvent;
                    // The event carries no data: it makes SDL_WaitEvent return, and the box's loop
                    // condition then sees the pending signal.
                    SDL_PushEvent(&wake);
                }
            }
        });
    }
    ~StopSignalWatch() {
        if (m_thread.joinable()) {
            // An eventfd takes writes of 8 bytes; this one makes m_doneFd readable and ends the
            // endless poll. The descriptor is closed only after the join, since the thread polls
            // it until then.
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_doneFd, &one, sizeof(one));
            m_thread.join();
        }
        if (m_doneFd != -1)
            ::close(m_doneFd);
    }
    StopSignalWatch(const StopSignalWatch&) = delete;
    StopSignalWatch& operator=(const StopSignalWatch&) = delete;

private:
    int m_doneFd = ::eventfd(0, EFD_CLOEXEC);
    std::thread m_thread;
};

// The answer when nothing could be shown. For YesNo it is Yes, whereas dismissing a box that is on
// screen gives No.
int DefaultAnswer(MessageBoxButtons buttons) {
    return buttons == MessageBoxButtons::YesNo ? kIdYes : kIdOk;
}

struct BoxButton {
    int id;
    const char* label;
};

// The order carries meaning: Enter picks the first button; Escape, closing the box and a stop
// signal pick the last. A lone OK is both.
std::vector<BoxButton> BoxButtonsOf(MessageBoxButtons buttons) {
    switch (buttons) {
    case MessageBoxButtons::OkCancel:
        return {{kIdOk, "OK"}, {kIdCancel, "Cancel"}};
    case MessageBoxButtons::YesNo:
        return {{kIdYes, "Yes"}, {kIdNo, "No"}};
    case MessageBoxButtons::Ok:
        break;
    }
    return {{kIdOk, "OK"}};
}

// A real dialog; -1 when none can be shown.
int ShowDialog(const std::string& text, const std::string& title, MessageBoxButtons buttons) {
    // SDL's simple box reports no button, so having been shown at all counts as OK.
    if (buttons == MessageBoxButtons::Ok) {
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(),
                                     NativeMainWindow()) != 0) {
            LogLine("message box: no dialog: %s", SDL_GetError());
            return -1;
        }
        return kIdOk;
    }
    std::vector<SDL_MessageBoxButtonData> list;
    switch (buttons) {
    case MessageBoxButtons::Ok:
        list = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk, "OK"}};
        break;
    case MessageBoxButtons::OkCancel:
        // The escape button has to stay last, because a dialog closed without a button returns
        // list.back().
        list = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdOk, "OK"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdCancel, "Cancel"}};
        break;
    case MessageBoxButtons::YesNo:
        list = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "No"}};
        break;
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = NativeMainWindow();
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(list.size());
    data.buttons = list.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        LogLine("message box: no dialog: %s", SDL_GetError());
        return -1;
    }
    // Closing the dialog without a button counts as its escape button.
    return pressed < 0 ? (buttons == MessageBoxButtons::Ok ? kIdOk : list.back().buttonid) : pressed;
}

// The drawn box's layout in window pixels.
constexpr int kBoxMargin = 16, kBoxButtonW = 88, kBoxButtonH = 26, kBoxButtonGap = 10;
constexpr uint32_t kBoxBackground = 0xFFF0F0F0u, kBoxText = 0xFF101010u, kBoxButtonFace = 0xFFD8D8D8u,
                   kBoxButtonEdge = 0xFF707070u;

// Right and bottom are exclusive, and the rectangle is clipped to the bitmap. The pitch counts
// bytes, so the row offset is added before the cast to pixels.
void FillBoxRect(TextBitmap& b, const GfxRect& r, uint32_t argb) {
    for (int y = std::max(0, r.top); y < std::min(b.height, r.bottom); ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(b.bits) + static_cast<ptrdiff_t>(y) * b.pitch);
        for (int x = std::max(0, r.left); x < std::min(b.width, r.right); ++x)
            row[x] = argb;
    }
}

} // namespace

bool MessageBoxWaiting() {
    return g_bBoxWaiting.load();
}

int ShowDrawnMessageBox(std::string_view text, std::string_view title, MessageBoxButtons buttons) {
    const std::vector<BoxButton> list = BoxButtonsOf(buttons);
    // The program is being stopped: no box waits for an answer.
    if (StopSignalPending())
        return list.back().id;
    const std::unique_ptr<TextFont> font = TextFont::Open({Cp949FromUtf8("돋움"), 14, kFontNormal});
    // From here on -1 means that no box could be drawn, and ShowMessageBox goes on to the system's
    // dialog.
    if (!font)
        return -1;
    // Made before the video start and destroyed on return, after the subsystem has been shut down
    // again, so it spans both.
    [[maybe_unused]] const DriverAllocations driverAllocations;
    // Video is started here only if nobody else has it running; bStarted makes the later exits
    // shut down just what this call started.
    const bool bStarted = !IsVideoReady() && SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (bStarted && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogLine("message box: no window: %s", SDL_GetError());
        return -1;
    }
    const uint32_t flags = kTextLeft | kTextNoPrefix;
    int textW = 0, textH = 0;
    for (const TextExtent& e : font->MeasureLines(text, flags)) {
        textW = std::max(textW, e.width);
        textH += e.height;
    }
    // The last button has no gap after it: two buttons take 2 * 98 - 10 = 186 pixels.
    const int buttonsW = static_cast<int>(list.size()) * (kBoxButtonW + kBoxButtonGap) - kBoxButtonGap;
    // Two buttons and a short text need 186 + 32 = 218, which is raised to 260.
    const int w = std::clamp(std::max(textW, buttonsW) + 2 * kBoxMargin, 260, 1000);
    // The three margins lie above the text, between text and buttons, and below the buttons: text
    // 100 high gives 100 + 48 + 26 = 174.
    const int h = std::clamp(textH, font->LineHeight(), 600) + 3 * kBoxMargin + kBoxButtonH;
    const std::string utf8Title = title.empty() ? std::string("Error") : Utf8FromCp949(title);
    // A plain software surface: no GL driver is loaded (and unloaded) for
    // the box.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow(utf8Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          w, h, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    // Drawing goes to a surface of known pixel format; the blit converts it to whatever format the
    // window has.
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr || canvas == nullptr) {
        LogLine("message box: no window: %s", SDL_GetError());
        // The window's surface belongs to the window and goes with it; the canvas has to be freed
        // on its own.
        if (canvas != nullptr)
            SDL_FreeSurface(canvas);
        if (window != nullptr)
            SDL_DestroyWindow(window);
        if (bStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    std::vector<GfxRect> rects;
    for (size_t i = 0; i < list.size(); ++i) {
        // The row is aligned to the right margin: at width 260 two buttons start at 58 and 156,
        // and the second ends at 244, which is 16 from the edge.
        const int left = w - kBoxMargin - buttonsW + static_cast<int>(i) * (kBoxButtonW + kBoxButtonGap);
        rects.push_back({left, h - kBoxMargin - kBoxButtonH, left + kBoxButtonW, h - kBoxMargin});
    }
    const auto draw = [&] {
        TextBitmap b{canvas->pixels, w, h, canvas->pitch, TextPixels::Argb8888};
        FillBoxRect(b, {0, 0, w, h}, kBoxBackground);
        font->Draw(b, {kBoxMargin, kBoxMargin, w - kBoxMargin, h - 2 * kBoxMargin - kBoxButtonH}, text, flags,
                   kBoxText);
        for (size_t i = 0; i < list.size(); ++i) {
            const GfxRect& r = rects[i];
            // The whole rectangle is filled first, then the face one pixel further in, which
            // leaves a one-pixel border.
            FillBoxRect(b, r, kBoxButtonEdge);
            FillBoxRect(b, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kBoxButtonFace);
            font->Draw(b, r, list[i].label, kTextCenter | kTextVCenter | kTextSingleLine | kTextNoPrefix,
                       kBoxText);
        }
        // The window surface is fetched anew for each drawing, as SDL invalidates the old one when
        // the window changes size.
        SDL_BlitSurface(canvas, nullptr, SDL_GetWindowSurface(window), nullptr);
        SDL_UpdateWindowSurface(window);
    };
    draw();

    const Uint32 id = SDL_GetWindowID(window);
    SDL_Window* mainWindow = NativeMainWindow();
    // SDL never gives a window the id 0, so 0 stands for no main window.
    const Uint32 mainId = mainWindow != nullptr ? SDL_GetWindowID(mainWindow) : 0;
    int answer = -1;
    bool bQuit = false;
    // The main window's close, handed back to the main loop after the box.
    SDL_Event mainClose{};
    SDL_Event e;
    const StopSignalWatch watch;
    g_bBoxWaiting.store(true);
    // If SDL_WaitEvent fails, the loop ends with answer still -1, and the return below turns that
    // into the last button.
    while (answer < 0 && !StopSignalPending() && SDL_WaitEvent(&e) == 1) {
        switch (e.type) {
        case SDL_QUIT:
            bQuit = true;
            answer = list.back().id;
            break;
        case SDL_KEYDOWN:
            // Keys are not matched against the box's window id, so Enter or Escape also answers it
            // from another window of the program.
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                answer = list.front().id;
            else if (e.key.keysym.sym == SDLK_ESCAPE)
                answer = list.back().id;
            break;
        case SDL_MOUSEBUTTONUP:
            // The release counts, not the press, and only inside a button; the right and bottom
            // edges lie outside it.
            if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT)
                for (size_t i = 0; i < rects.size(); ++i)
                    if (e.button.x >= rects[i].left && e.button.x < rects[i].right &&
                        e.button.y >= rects[i].top && e.button.y < rects[i].bottom)
                        answer = list[i].id;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_CLOSE) {
                answer = list.back().id;
            } else if (e.window.windowID == id) {
                // Other events of the box's window, such as being uncovered, repaint it.
                draw();
            } else if (mainId != 0 && e.window.windowID == mainId &&
                       e.window.event == SDL_WINDOWEVENT_CLOSE) {
                // Closing the game's window ends the game, not just the box.
                mainClose = e;
                answer = list.back().id;
            }
            break;
        // The wake event ends up here, as do the remaining events, which are dropped and not
        // handed on to the main loop.
        default:
            break;
        }
    }
    g_bBoxWaiting.store(false);
    // A stop signal answers the box as its last button; the signal itself
    // stays pending for the main loop.
    if (answer < 0 && StopSignalPending())
        answer = list.back().id;
    SDL_FreeSurface(canvas);
    SDL_DestroyWindow(window);
    // Pushed only after the loop, which would otherwise take the event straight back.
    if (bQuit) {
        // The main loop still has to see the quit request.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    if (mainClose.type != 0)
        SDL_PushEvent(&mainClose);
    if (bStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return answer < 0 ? list.back().id : answer;
}

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

int ShowMessageBox(std::string_view text, std::string_view title, MessageBoxButtons buttons) {
    {
        // The hook is copied and the lock released before the call, so that it may show another
        // box or replace itself; with the mutex still held either would deadlock.
        std::unique_lock lock(g_hookMutex);
        if (g_hook) {
            MessageBoxHook hook = g_hook;
            lock.unlock();
            return hook(text, title, buttons);
        }
    }
    // The log and SDL's dialog take UTF-8; the drawn box gets the CP949 text as it came.
    std::string utf8Text = Utf8FromCp949(text);
    std::string utf8Title = title.empty() ? std::string("Error") : Utf8FromCp949(title);
    LogLine("[message box] %s: %s", utf8Title.c_str(), utf8Text.c_str());
    if (HasVisibleDisplay()) {
        // The drawn box first: a stop signal and the main window's close end
        // its wait. The system's dialog waits in a loop of its own, so while
        // it is up a stop signal ends the process.
        int answer = ShowDrawnMessageBox(text, title, buttons);
        if (answer < 0) {
            SetStopSignalsEndProcess(true);
            answer = ShowDialog(utf8Text, utf8Title, buttons);
            SetStopSignalsEndProcess(false);
        }
        // Still negative when neither kind of box came up; the default answer then applies, as it
        // does without a display.
        if (answer >= 0)
            return answer;
    }
    return DefaultAnswer(buttons);
}

} // namespace plat
