#pragma once

#include <string>
#include <string_view>

// Web pages in windows of our own helper process (verholt-web, WebKitGTK on
// X11), so that no toolkit runs inside the game's loop and a failing page
// cannot take the game down. The helper is started on first use and driven
// over a socket (docs/web-helper.md). Main thread only.
//
// Window 0 lies over the main window at a rectangle inside it and follows
// the main window when it moves; windows 1 and 2 are framed windows of
// their own. A window that does not exist in the helper (it was closed, or
// the helper ended and was started again) is made anew from the rectangle
// last given.
namespace plat {

constexpr int kWebViews = 3;

// Whether web views can run: the main window is on X11, the helper program
// is there and no helper of this process ended before it was ready. Starts
// the helper when it is not running, without waiting for it: commands sent
// meanwhile wait in its socket. False, with the reason, otherwise (then the
// system's browser takes their place).
bool StartWebViews(std::string& why);
bool WebViewsRunning();
// The running helper has said that its toolkit runs.
bool WebViewsReady();
// A helper ended before it was ready (web views cannot run here); why.
bool WebViewsFailedAtStart(std::string& why);
// Window w is shown by the helper with a page finished (or failed) since the
// last load or post: what the person sees there is the helper's.
bool WebPageShowing(int w);

// The helper's program: by default verholt-web beside the running program.
// Tests name another (an empty path restores the default); either may be
// started again after one ended at start.
void SetWebHelperPath(std::string path);

// Window w at (x, y) inside the main window (w 0) or centred (1, 2),
// width x height pixels, not shown yet.
bool CreateWebView(int w, int x, int y, int width, int height);
bool LoadWebView(int w, std::string_view url);
// Posts the url-encoded body to url in window w: only to https, or http on
// 127.0.0.1 at a port that this user serves. The body goes to the helper
// alone and from there to the page; it is not kept or logged.
bool PostWebView(int w, std::string_view url, std::string_view body);
bool ShowWebView(int w, bool bShow);
// Raises window w; false when it no longer exists (the person closed it, as
// the helper has told).
bool RaiseWebView(int w);
// True while window w exists in the helper.
bool WebViewExists(int w);
void CloseWebView(int w);
// Closes the windows that the pages opened themselves.
void CloseWebPopups();
// Ends the helper and waits for it (at exit).
void StopWebViews();
// The helper's process id, 0 when none runs.
int WebHelperPid();

// The main window moved: window 0 follows.
void MainWindowMoved();

// Sends the commands that wait and reads the helper's events that have come
// (a bounded amount), waiting up to nTimeoutMs for the first. False when the
// helper has gone.
bool PollWebViewEvents(int nTimeoutMs);
// Called with each event line of the helper as it is read (tests).
void SetWebViewObserver(void (*observer)(const std::string& line));

} // namespace plat
