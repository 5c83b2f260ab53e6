/*
 * Owns the single main window and turns what SDL and the stop signals report into posted messages.
 * CreateMainWindow starts the video system itself when needed, and the window handle and the video
 * flag are shared by the functions below. PumpWindowEvents is where it all meets: it turns counted
 * signals into close messages, polls the web helper, then empties SDL's queue, passing window
 * events to TranslateWindowEvent and the rest to the input layer. The signal handler posts nothing
 * itself; it leaves a count and a wake byte for the main thread.
 */
#include "platform/Window.h"

#include "platform/Cursor.h"
#include "platform/InputFeed.h"
#include "platform/Log.h"
#include "platform/MessageQueue.h"
#include "platform/TextEncoding.h"
#include "platform/WebView.h"

#include <SDL.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace plat {
namespace {

bool g_bVideo = false;
SDL_Window* g_pWindow = nullptr;
// Signals counted but not yet turned into close messages. Atomic, because the handler can
// interrupt the program at any point.
std::atomic<int> g_stopSignals{0};
std::atomic<bool> g_bStopEndsProcess{false};
// The stop signals' wake pipe: made once, kept for the process.
std::atomic<int> g_stopWakeRead{-1}, g_stopWakeWrite{-1};
// The dispositions found at installation, which RestoreStopSignalHandlers puts back.
struct sigaction g_oldInt, g_oldTerm;
bool g_bHandlersInstalled = false;

// Keeps the low 16 bits of each side so that neither spills into the other: 800 x 600 gives
// 0x02580320.
intptr_t SizeParam(int w, int h) {
    return static_cast<intptr_t>((static_cast<uint32_t>(w) & 0xFFFF) |
                                 ((static_cast<uint32_t>(h) & 0xFFFF) << 16));
}

// Runs in signal context, where logging, allocating or posting a message could deadlock, so it
// keeps to atomics and calls that are allowed there.
void OnStopSignal(int nSignal) {
    if (g_bStopEndsProcess.load()) {
        // Delivered once this handler returns: the default action ends the process.
        std::signal(nSignal, SIG_DFL);
        // The signal being handled is blocked until the handler ends, so this raise stays pending
        // until then.
        std::raise(nSignal);
        return;
    }
    g_stopSignals.fetch_add(1, std::memory_order_relaxed);
    const int fd = g_stopWakeWrite.load();
    if (fd != -1) {
        const char byte = 1;
        // The pipe does not block: when it is full the write fails instead of hanging the handler.
        // The lost byte does not matter, as the pipe is readable already and the number of signals
        // is in the counter.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
}

// Ends when the non-blocking read finds the pipe empty and returns -1; on a blocking pipe the last
// read would hang the caller.
void DrainStopWake() {
    const int fd = g_stopWakeRead.load();
    char buffer[64];
    while (fd != -1 && ::read(fd, buffer, sizeof(buffer)) > 0) {
    }
}

// Returns the sum of PostMessage's results, which PumpWindowEvents adds to its own count; events
// that post nothing give 0.
int TranslateWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        return PostMessage(kMsgClose, 0, 0);
    case SDL_WINDOWEVENT_MINIMIZED:
        return PostMessage(kMsgSize, kSizeMinimized, 0);
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int w = 0, h = 0;
        // The size is asked of the window rather than taken from the event, so with OpenGL it is
        // the drawable's size.
        GetMainWindowClientSize(w, h);
        uintptr_t kind = e.event == SDL_WINDOWEVENT_MAXIMIZED ? kSizeMaximized : kSizeRestored;
        int n = PostMessage(kMsgSize, kind, SizeParam(w, h));
        // SDL reports a finished resize; the game re-sizes its device then.
        if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            n += PostMessage(kMsgExitSizeMove, 0, 0);
        return n;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetInputFocus(true);
        return PostMessage(kMsgActivateApp, 1, 0);
    case SDL_WINDOWEVENT_FOCUS_LOST:
        SetInputFocus(false);
        return PostMessage(kMsgActivateApp, 0, 0);
    case SDL_WINDOWEVENT_ENTER:
        return PostMessage(kMsgSetCursor, 0, 0);
    case SDL_WINDOWEVENT_MOVED:
        MainWindowMoved(); // the web view over the window follows
        return 0;
    default:
        return 0;
    }
}

} // namespace

bool InitVideo() {
    if (g_bVideo)
        return true;
    // Stop signals are ours (InstallStopSignalHandlers), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On failure g_bVideo stays false, so a later call tries again.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        LogLine("video: cannot start: %s", SDL_GetError());
        return false;
    }
    g_bVideo = true;
    LogLine("video driver: %s", SDL_GetCurrentVideoDriver());
    return true;
}

// The window and the cursors belong to the video system and must go before it ends.
void QuitVideo() {
    DestroyMainWindow();
    ReleaseSystemCursors();
    if (g_bVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_bVideo = false;
}

bool IsVideoReady() {
    return g_bVideo;
}

std::string VideoDriverName() {
    const char* name = g_bVideo ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

// Before the video system runs there is no driver to ask, so the answer is a forecast from the
// environment: a wanted driver without a screen means no, otherwise an X11 or Wayland display
// variable must be set.
bool HasVisibleDisplay() {
    std::string driver = VideoDriverName();
    if (driver.empty()) {
        const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
        if (wanted != nullptr && (std::strcmp(wanted, "offscreen") == 0 || std::strcmp(wanted, "dummy") == 0))
            return false;
        return SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
    }
    return driver != "offscreen" && driver != "dummy";
}

bool GetDesktopDisplayMode(DisplayMode& mode) {
    SDL_DisplayMode m;
    if (!g_bVideo || SDL_GetDesktopDisplayMode(0, &m) != 0)
        return false;
    mode = {m.w, m.h, m.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(m.format))};
    // A format with 24 colour bits stored in 4 bytes counts as 32 bits per pixel.
    if (mode.bitsPerPixel == 24 && SDL_BYTESPERPIXEL(m.format) == 4)
        mode.bitsPerPixel = 32;
    return true;
}

std::vector<DisplayMode> ListDisplayModes() {
    std::vector<DisplayMode> modes;
    if (!g_bVideo)
        return modes;
    // SDL returns a negative number on an error; the loop then does not run and the list stays
    // empty.
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) == 0)
            modes.push_back({m.w, m.h, m.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(m.format))});
    }
    return modes;
}

bool CreateMainWindow(const WindowParams& params) {
    if (!InitVideo())
        return false;
    // The old window goes first, so when creation fails below no window is left at all.
    DestroyMainWindow();
    Uint32 flags = SDL_WINDOW_SHOWN;
    int w = params.width, h = params.height;
    if (params.bOpenGl) {
        flags |= SDL_WINDOW_OPENGL;
        // SDL reads these attributes when it creates the window and its context, so they must be
        // set before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    }
    if (params.style == WindowStyle::FakeFullScreen) {
        flags |= SDL_WINDOW_BORDERLESS;
        DisplayMode desk;
        // When the desktop mode cannot be read, the requested size stays in use.
        if (GetDesktopDisplayMode(desk)) {
            w = desk.width;
            h = desk.height;
        }
    } else {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    std::string title = Utf8FromCp949(params.title);
    // One value serves both coordinates: the desktop's corner, or a place left to the window
    // system.
    int x = params.style == WindowStyle::FakeFullScreen ? 0 : SDL_WINDOWPOS_UNDEFINED;
    g_pWindow = SDL_CreateWindow(title.c_str(), x, x, w, h, flags);
    if (g_pWindow == nullptr) {
        LogLine("main window: cannot create %dx%d: %s", w, h, SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(g_pWindow, 100, 100);
    SDL_DisableScreenSaver();
    SDL_StopTextInput();
    // Takes the starting focus from the window itself; later focus events report only changes.
    SetInputFocus((SDL_GetWindowFlags(g_pWindow) & SDL_WINDOW_INPUT_FOCUS) != 0);
    return true;
}

// Also works without a window; the input focus is cleared either way.
void DestroyMainWindow() {
    if (g_pWindow != nullptr)
        SDL_DestroyWindow(g_pWindow);
    g_pWindow = nullptr;
    SetInputFocus(false);
}

bool HasMainWindow() {
    return g_pWindow != nullptr;
}

SDL_Window* NativeMainWindow() {
    return g_pWindow;
}

// Gives 0 x 0 without a window. The drawable size is in pixels, the window size in screen units.
void GetMainWindowClientSize(int& width, int& height) {
    width = height = 0;
    if (g_pWindow == nullptr)
        return;
    if (SDL_GetWindowFlags(g_pWindow) & SDL_WINDOW_OPENGL)
        SDL_GL_GetDrawableSize(g_pWindow, &width, &height);
    else
        SDL_GetWindowSize(g_pWindow, &width, &height);
}

void SetMainWindowTitle(const std::string& title) {
    if (g_pWindow != nullptr)
        SDL_SetWindowTitle(g_pWindow, Utf8FromCp949(title).c_str());
}

bool IsMainWindowMinimized() {
    return g_pWindow != nullptr && (SDL_GetWindowFlags(g_pWindow) & SDL_WINDOW_MINIMIZED) != 0;
}

void ShowSystemCursor(bool bShow) {
    if (g_bVideo)
        SDL_ShowCursor(bShow ? SDL_ENABLE : SDL_DISABLE);
}

namespace {
std::function<void()> g_raiseHook;
} // namespace

void RaiseMainWindow() {
    if (g_raiseHook) {
        g_raiseHook();
        return;
    }
    if (SDL_Window* window = NativeMainWindow())
        SDL_RaiseWindow(window);
}

void SetRaiseWindowHook(std::function<void()> hook) {
    g_raiseHook = std::move(hook);
}

int PumpWindowEvents() {
    int posted = 0;
    // The handler counts a signal before it writes the pipe, so the pipe is
    // read only once a signal was counted (no system call an update); a byte
    // that lands after the read waits for the next signal or a message box's
    // watch, which reads it itself.
    if (g_stopSignals.load(std::memory_order_relaxed) > 0) {
        DrainStopWake();
        // The exchange takes the count and clears it in one step, so a signal arriving meanwhile
        // is either taken now or left for the next call. Three signals give three close messages.
        for (int n = g_stopSignals.exchange(0, std::memory_order_relaxed); n > 0; --n)
            posted += PostMessage(kMsgClose, 0, 0);
    }
    // Checked only after the signals, so that a stop request gets through without video too.
    if (!g_bVideo)
        return posted;
    if (WebViewsRunning())
        PollWebViewEvents(0); // logged as they come
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            posted += PostMessage(kMsgClose, 0, 0);
            break;
        case SDL_WINDOWEVENT:
            posted += TranslateWindowEvent(e.window);
            break;
        default:
            FeedInputEvent(e); // keyboard, mouse and typed text
            break;
        }
    }
    return posted;
}

// A second call must do nothing: it would save our own handler as the old one, and restoring could
// no longer bring back the original.
void InstallStopSignalHandlers() {
    if (g_bHandlersInstalled)
        return;
    // The pipe outlives RestoreStopSignalHandlers, so a later installation reuses it. Without a
    // pipe signals are still counted, but StopSignalWakeFd stays -1.
    if (g_stopWakeRead.load() == -1) {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            g_stopWakeRead.store(fds[0]);
            g_stopWakeWrite.store(fds[1]);
        } else {
            LogLine("stop signals: no wake pipe: %s", std::strerror(errno));
        }
    }
    // The flags stay zero, without SA_RESTART, so a blocking read that a signal interrupts returns
    // with EINTR.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, &g_oldInt);
    ::sigaction(SIGTERM, &sa, &g_oldTerm);
    g_bHandlersInstalled = true;
}

// Leaves the counter alone: a signal already counted still becomes a close message at the next
// pump.
void RestoreStopSignalHandlers() {
    if (!g_bHandlersInstalled)
        return;
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    g_bHandlersInstalled = false;
}

bool StopSignalPending() {
    return g_stopSignals.load(std::memory_order_relaxed) > 0;
}

int StopSignalWakeFd() {
    return g_stopWakeRead.load();
}

void SetStopSignalsEndProcess(bool bEnd) {
    g_bStopEndsProcess.store(bEnd);
}

} // namespace plat
