#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

// The main window (SDL2). Its events become messages of the main-window
// message queue (MessageQueue.h) with the numbers the game's handlers use.
namespace plat {

constexpr uint32_t kMsgDestroy = 0x0002;
constexpr uint32_t kMsgSize = 0x0005; // wParam kSize*, lParam width | height << 16
constexpr uint32_t kMsgClose = 0x0010;
constexpr uint32_t kMsgQuit = 0x0012;
constexpr uint32_t kMsgSetCursor = 0x0020;   // the mouse came over the window
constexpr uint32_t kMsgActivateApp = 0x001C; // wParam 1 active, 0 inactive
constexpr uint32_t kMsgNcDestroy = 0x0082;
constexpr uint32_t kMsgEnterSizeMove = 0x0231;
constexpr uint32_t kMsgExitSizeMove = 0x0232;

constexpr uintptr_t kSizeRestored = 0;
constexpr uintptr_t kSizeMinimized = 1;
constexpr uintptr_t kSizeMaximized = 2;
constexpr uintptr_t kSizeMaxHide = 4; // hidden behind a maximised window

struct DisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0; // Hz, 0 when unknown
    int bitsPerPixel = 32;
};

// Starts the video system; false (logged) when there is no display at all.
// Logs the video driver in use.
bool InitVideo();
void QuitVideo();
bool IsVideoReady();
// The SDL video driver name ("x11", "wayland", "offscreen"), empty without video.
std::string VideoDriverName();
// True when a person can see windows (a video driver other than offscreen or dummy).
bool HasVisibleDisplay();

bool GetDesktopDisplayMode(DisplayMode& mode);
std::vector<DisplayMode> ListDisplayModes();

enum class WindowStyle {
    Windowed,       // caption, sizeable frame, the given client size
    FakeFullScreen, // borderless, covering the desktop
};

struct WindowParams {
    std::string title; // code page 949
    int width = 800;   // client size (windowed)
    int height = 600;
    WindowStyle style = WindowStyle::Windowed;
    bool bOpenGl = true; // the window gets an OpenGL surface
};

// The screen saver and display power-off stay off while the window exists.
bool CreateMainWindow(const WindowParams& params);
void DestroyMainWindow();
bool HasMainWindow();
SDL_Window* NativeMainWindow(); // for the gfx layer
void GetMainWindowClientSize(int& width, int& height);
void SetMainWindowTitle(const std::string& title);
bool IsMainWindowMinimized();
// Shows or hides the system's mouse cursor over the main window.
void ShowSystemCursor(bool bShow);
// Brings the main window to the front with the keyboard focus. With a hook
// set (tests) the hook is called instead.
void RaiseMainWindow();
void SetRaiseWindowHook(std::function<void()> hook);

// Main thread: turns waiting window events (and a pending stop signal) into
// posted messages, and hands keyboard, mouse and typed text to the input
// layer (Input.h, Ime.h). Returns how many messages were posted.
int PumpWindowEvents();

// SIGINT and SIGTERM become one close message each (through PumpWindowEvents).
void InstallStopSignalHandlers();
void RestoreStopSignalHandlers();
// A stop signal has come that PumpWindowEvents has not turned into a close
// message yet.
bool StopSignalPending();
// Becomes readable when a stop signal comes (a byte each, which the reader
// may drain); -1 before the handlers are installed. For a wait that does
// not go through PumpWindowEvents, such as a message box's.
int StopSignalWakeFd();
// While set, a stop signal ends the process at once (its default action):
// for a dialog whose own wait nothing can interrupt.
void SetStopSignalsEndProcess(bool bEnd);

} // namespace plat
