// verholt-web: the client's web windows in a process of their own (WebKitGTK
// on X11), driven over a socket that the client hands down:
//   verholt-web --fd N
// Commands (one a line, fields split by one blank; docs/web-helper.md):
//   owner XID X Y          the game window and its screen position
//   create W X Y WIDTH HEIGHT
//   load W URL | post W URL BODY | show W | hide W | raise W | close W
//   close-popups | quit
// Events: ready PID, loaded W STATUS URL, failed W [tls|redirect|memory|
// crashed], shown W, hidden W, placed W X Y, raised W 0|1, closed W,
// refused W download|window|print (W "-" for a page's own window). URLs in
// events lose their query. A POST body is never written anywhere but to the
// page, and follows no redirect off the origin it was posted to.
#include "platform/WebText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <webkit2/webkit2.h>

namespace {

using plat::HtmlEscape;
using plat::IsWebAddress;
using plat::PercentDecode;

constexpr int kWindows = 3; // 0: the mall page over the game; 1, 2: the mall's own windows
constexpr size_t kMaxLine = 8192;
constexpr int kMaxSize = 8192;
constexpr size_t kMaxPopups = 3;        // windows the pages may have open at once
constexpr unsigned kWebProcessMb = 768; // a page's web process is ended beyond this
constexpr unsigned kNetworkProcessMb = 384;

struct WebWindow {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    int x = 0, y = 0;           // inside the game window (window 0)
    bool bAwaitingForm = false; // the login form page is loaded, not yet sent
    std::string postOrigin;     // where the posted body may go, redirects included
    bool bRestarted = false;    // the page was started again once after its process ended
};

struct Helper {
    int fd = -1;
    std::string input;
    WebKitWebContext* context = nullptr;
    WebWindow windows[kWindows];
    std::vector<GtkWidget*> popups; // windows the pages opened themselves
    unsigned long ownerXid = 0;
    int ownerX = 0, ownerY = 0;
};

Helper g_helper;

void Send(const std::string& line) {
    std::string_view data = line;
    while (!data.empty()) {
        const ssize_t n = ::send(g_helper.fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // the client is gone: its socket's end quits the loop
        data.remove_prefix(static_cast<size_t>(n));
    }
}

void SendEvent(const char* name, int w, const std::string& rest = {}) {
    Send(std::string(name) + " " + std::to_string(w) + (rest.empty() ? "" : " " + rest) + "\n");
}

// The address as events show it: no query, no fragment.
std::string Shown(const char* uri) {
    std::string s = uri != nullptr ? uri : "";
    s = s.substr(0, s.find_first_of("?#"));
    for (char& c : s)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            c = '?';
    return s.empty() ? "-" : s;
}

// "scheme://host:port" of an http or https address, the port spelled out;
// empty for anything else.
std::string OriginOf(const char* uri) {
    GUri* parsed = uri != nullptr ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
    if (parsed == nullptr)
        return {};
    std::string scheme = g_uri_get_scheme(parsed) != nullptr ? g_uri_get_scheme(parsed) : "";
    const char* host = g_uri_get_host(parsed);
    int port = g_uri_get_port(parsed);
    for (char& c : scheme)
        c = static_cast<char>(g_ascii_tolower(c));
    if (port < 0)
        port = scheme == "https" ? 443 : 80;
    std::string origin;
    if ((scheme == "http" || scheme == "https") && host != nullptr && host[0] != '\0') {
        gchar* lower = g_ascii_strdown(host, -1);
        origin = scheme + "://" + lower + ":" + std::to_string(port);
        g_free(lower);
    }
    g_uri_unref(parsed);
    return origin;
}

bool ParseInt(std::string_view text, long lo, long hi, long& out) {
    if (text.empty() || text.size() > 12)
        return false;
    char* end = nullptr;
    const std::string s(text);
    errno = 0;
    out = std::strtol(s.c_str(), &end, 10);
    return errno == 0 && end == s.c_str() + s.size() && out >= lo && out <= hi;
}

// A page that posts the url-encoded body to url at once. Its bytes are the
// client's (code page 949); the form sends the fields in the same.
std::string PostingPage(std::string_view url, std::string_view body) {
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"EUC-KR\"></head><body>"
                       "<form method=\"post\" accept-charset=\"EUC-KR\" action=\"";
    page += HtmlEscape(url);
    page += "\">";
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        if (pair.empty())
            continue;
        const size_t eq = pair.find('=');
        page +=
            "<input type=\"hidden\" name=\"" + HtmlEscape(PercentDecode(pair.substr(0, eq))) + "\" value=\"" +
            HtmlEscape(eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1))) +
            "\">";
    }
    page += "</form><script>document.forms[0].submit();</script></body></html>";
    return page;
}

void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

int WindowIndex(GtkWidget* window) {
    for (int w = 0; w < kWindows; ++w)
        if (g_helper.windows[w].window == window)
            return w;
    return -1;
}

int ViewIndex(WebKitWebView* view) {
    for (int w = 0; w < kWindows; ++w)
        if (g_helper.windows[w].view == view)
            return w;
    return -1;
}

// Window 0 sits over the game window and is its transient.
void PlaceInset() {
    WebWindow& win = g_helper.windows[0];
    if (win.window == nullptr)
        return;
    const int x = g_helper.ownerX + win.x, y = g_helper.ownerY + win.y;
    gtk_window_move(GTK_WINDOW(win.window), x, y);
    if (g_helper.ownerXid != 0 && gtk_widget_get_realized(win.window)) {
        GdkDisplay* display = gtk_widget_get_display(win.window);
        if (GDK_IS_X11_DISPLAY(display)) {
            gdk_x11_display_error_trap_push(display);
            GdkWindow* owner = gdk_x11_window_foreign_new_for_display(display, g_helper.ownerXid);
            if (owner != nullptr) {
                gdk_window_set_transient_for(gtk_widget_get_window(win.window), owner);
                g_object_unref(owner);
            }
            gdk_x11_display_error_trap_pop_ignored(display);
        }
    }
    SendEvent("placed", 0, std::to_string(x) + " " + std::to_string(y));
}

void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    const int w = ViewIndex(view);
    if (w < 0 || event != WEBKIT_LOAD_FINISHED)
        return;
    WebWindow& win = g_helper.windows[w];
    if (win.bAwaitingForm)
        return; // the form page itself
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response = resource != nullptr ? webkit_web_resource_get_response(resource) : nullptr;
    const unsigned status = response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
    SendEvent("loaded", w, std::to_string(status) + " " + Shown(webkit_web_view_get_uri(view)));
}

gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar*, GError* error, gpointer) {
    const int w = ViewIndex(view);
    if (w >= 0 && !g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
        !g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        SendEvent("failed", w);
    return FALSE; // the view shows its error page
}

gboolean OnTlsFailed(WebKitWebView* view, gchar*, GTlsCertificate*, GTlsCertificateFlags, gpointer) {
    const int w = ViewIndex(view);
    if (w >= 0)
        SendEvent("failed", w, "tls");
    return FALSE;
}

bool IsAllowedScheme(const char* uri) {
    const std::string_view s = uri != nullptr ? uri : "";
    return s.starts_with("https://") || s.starts_with("http://") || s.starts_with("about:");
}

// The window's number in events, "-" for a page's own window.
std::string ViewName(WebKitWebView* view) {
    const int w = ViewIndex(view);
    return w >= 0 ? std::to_string(w) : "-";
}

void SendRefused(WebKitWebView* view, const char* what) {
    Send("refused " + ViewName(view) + " " + what + "\n");
}

// A redirect that carries the posted body (307, 308) stays on the origin the
// client posted to: another port, host or scheme (https down to http
// included) fails the page.
bool IsBodyLeavingOrigin(const WebWindow& win, WebKitNavigationAction* action, WebKitURIRequest* request) {
    if (win.postOrigin.empty() || !webkit_navigation_action_is_redirect(action))
        return false;
    const char* method = webkit_uri_request_get_http_method(request);
    if (method == nullptr || g_ascii_strcasecmp(method, "POST") != 0)
        return false; // 301 to 303 turn the post into a GET without the body
    return OriginOf(webkit_uri_request_get_uri(request)) != win.postOrigin;
}

gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // No downloads: a page the view cannot show is dropped.
        if (!webkit_response_policy_decision_is_mime_type_supported(
                WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
            webkit_policy_decision_ignore(decision);
            SendRefused(view, "download");
            return TRUE;
        }
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (!IsAllowedScheme(webkit_uri_request_get_uri(request))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    const int w = ViewIndex(view);
    if (w >= 0 && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        IsBodyLeavingOrigin(g_helper.windows[w], action, request)) {
        webkit_policy_decision_ignore(decision);
        g_helper.windows[w].bAwaitingForm = false;
        SendEvent("failed", w, "redirect");
        return TRUE;
    }
    if (w >= 0 && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED)
        g_helper.windows[w].bAwaitingForm = false;
    return FALSE;
}

// A page may not print: no dialog.
gboolean OnPrint(WebKitWebView* view, WebKitPrintOperation*, gpointer) {
    SendRefused(view, "print");
    return TRUE;
}

// Nothing a page offers is saved: every download ends before it is written.
void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(+[](WebKitDownload* d, gchar*, gpointer) {
                         webkit_download_cancel(d);
                         return TRUE;
                     }),
                     nullptr);
    WebKitWebView* view = webkit_download_get_web_view(download);
    webkit_download_cancel(download);
    Send("refused " + (view != nullptr ? ViewName(view) : std::string("-")) + " download\n");
}

// A page's web process ended: beyond its memory limit (or crashed). The page
// is started once more in a fresh process; a second end leaves it failed.
void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    const int w = ViewIndex(view);
    if (w < 0) {
        gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view))); // a page's own window
        return;
    }
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    SendEvent("failed", w, reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory" : "crashed");
    WebWindow& win = g_helper.windows[w];
    if (win.bRestarted) {
        webkit_web_view_load_uri(view, "about:blank");
        return;
    }
    win.bRestarted = true;
    webkit_web_view_reload(view);
}

void ConnectView(WebKitWebView* view);

// A page's own new window (window.open, target=_blank): a framed window of
// its own, closed with close-popups; only on a click of the person's, and
// a few at a time.
GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
    if (!webkit_navigation_action_is_user_gesture(action)) {
        SendRefused(view, "window");
        return nullptr;
    }
    if (g_helper.popups.size() >= kMaxPopups) {
        SendRefused(view, "window");
        return nullptr;
    }
    GtkWidget* child = webkit_web_view_new_with_related_view(view);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 640, 560);
    gtk_container_add(GTK_CONTAINER(window), child);
    g_helper.popups.push_back(window);
    g_signal_connect(window, "destroy",
                     G_CALLBACK(+[](GtkWidget* gone, gpointer) { std::erase(g_helper.popups, gone); }),
                     nullptr);
    g_signal_connect(child, "ready-to-show", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                         gtk_widget_show_all(gtk_widget_get_toplevel(GTK_WIDGET(v)));
                     }),
                     nullptr);
    g_signal_connect(child, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                         gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(v)));
                     }),
                     nullptr);
    ConnectView(WEBKIT_WEB_VIEW(child));
    return child;
}

void ConnectView(WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnTlsFailed), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(OnCreate), nullptr);
    g_signal_connect(view, "print", G_CALLBACK(OnPrint), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), nullptr);
}

// A window gone otherwise: the person closed it.
void OnWindowDestroyed(GtkWidget* window, gpointer) {
    const int w = WindowIndex(window);
    if (w < 0)
        return;
    g_helper.windows[w] = {};
    SendEvent("closed", w);
}

// Destroys window w at the client's word: no "closed" for it.
void Destroy(int w) {
    GtkWidget* window = g_helper.windows[w].window;
    g_helper.windows[w] = {};
    if (window != nullptr)
        gtk_widget_destroy(window);
}

void Create(int w, int x, int y, int width, int height) {
    Destroy(w);
    WebWindow& win = g_helper.windows[w];
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_window_set_title(GTK_WINDOW(window), "Item mall");
    if (w == 0) {
        gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
        gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
        gtk_widget_set_size_request(window, width, height);
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
        gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
        gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
        gtk_window_set_gravity(GTK_WINDOW(window), GDK_GRAVITY_STATIC);
        gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
    } else {
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    }
    GtkWidget* view = webkit_web_view_new_with_context(g_helper.context);
    // Pages drawn by the CPU: no GL compositing in the web process, which on
    // a machine without a GPU left the view unpainted under load.
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    win.window = window;
    win.view = WEBKIT_WEB_VIEW(view);
    win.x = x;
    win.y = y;
    ConnectView(win.view);
    g_signal_connect(window, "destroy", G_CALLBACK(OnWindowDestroyed), nullptr);
    gtk_widget_realize(window);
    if (w == 0)
        PlaceInset();
}

void Show(int w, bool bShow) {
    WebWindow& win = g_helper.windows[w];
    if (win.window == nullptr)
        return;
    if (bShow) {
        if (w == 0) {
            // Over the game, which keeps the keyboard until the page is clicked.
            PlaceInset();
            gtk_widget_show(win.window);
            gdk_window_raise(gtk_widget_get_window(win.window));
        } else {
            gtk_widget_show(win.window);
            gtk_window_present(GTK_WINDOW(win.window));
        }
        SendEvent("shown", w);
    } else {
        gtk_widget_hide(win.window);
        SendEvent("hidden", w);
    }
}

void Command(std::string& line) {
    std::vector<std::string_view> f;
    std::string_view rest = line;
    while (!rest.empty() && f.size() < 8) {
        const size_t sp = rest.find(' ');
        f.push_back(rest.substr(0, sp));
        rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
    }
    if (f.empty())
        return;
    const std::string_view cmd = f[0];
    if (cmd == "quit") {
        gtk_main_quit();
        return;
    }
    if (cmd == "close-popups") {
        while (!g_helper.popups.empty())
            gtk_widget_destroy(g_helper.popups.back()); // its handler erases it
        return;
    }
    if (cmd == "owner" && f.size() == 4) {
        long xid = 0, x = 0, y = 0;
        if (ParseInt(f[1], 0, 0xFFFFFFFFL, xid) && ParseInt(f[2], -100000, 100000, x) &&
            ParseInt(f[3], -100000, 100000, y)) {
            g_helper.ownerXid = static_cast<unsigned long>(xid);
            g_helper.ownerX = static_cast<int>(x);
            g_helper.ownerY = static_cast<int>(y);
            PlaceInset();
        }
        return;
    }
    long w = 0;
    if (f.size() < 2 || !ParseInt(f[1], 0, kWindows - 1, w))
        return;
    WebWindow& win = g_helper.windows[w];
    if (cmd == "create" && f.size() == 6) {
        long x = 0, y = 0, width = 0, height = 0;
        if (ParseInt(f[2], -kMaxSize, kMaxSize, x) && ParseInt(f[3], -kMaxSize, kMaxSize, y) &&
            ParseInt(f[4], 1, kMaxSize, width) && ParseInt(f[5], 1, kMaxSize, height))
            Create(static_cast<int>(w), static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                   static_cast<int>(height));
    } else if (cmd == "load" && f.size() == 3 && win.view != nullptr && IsWebAddress(f[2])) {
        win.bAwaitingForm = false;
        win.postOrigin.clear();
        win.bRestarted = false;
        webkit_web_view_load_uri(win.view, std::string(f[2]).c_str());
    } else if (cmd == "post" && f.size() == 4 && win.view != nullptr && IsWebAddress(f[2])) {
        const std::string url(f[2]);
        std::string page = PostingPage(url, f[3]);
        GBytes* bytes = g_bytes_new(page.data(), page.size());
        win.bAwaitingForm = true;
        win.postOrigin = OriginOf(url.c_str());
        win.bRestarted = false;
        webkit_web_view_load_bytes(win.view, bytes, "text/html", "EUC-KR", url.c_str());
        g_bytes_unref(bytes);
        Wipe(page);
    } else if (cmd == "show" && f.size() == 2) {
        Show(static_cast<int>(w), true);
    } else if (cmd == "hide" && f.size() == 2) {
        Show(static_cast<int>(w), false);
    } else if (cmd == "raise" && f.size() == 2) {
        // A hidden window stays hidden.
        if (win.window != nullptr && gtk_widget_get_visible(win.window))
            gtk_window_present(GTK_WINDOW(win.window));
        SendEvent("raised", static_cast<int>(w), win.window != nullptr ? "1" : "0");
    } else if (cmd == "close" && f.size() == 2) {
        Destroy(static_cast<int>(w));
    }
}

gboolean OnInput(gint fd, GIOCondition, gpointer) {
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return G_SOURCE_CONTINUE;
    if (n <= 0) {
        gtk_main_quit(); // the client has gone
        return G_SOURCE_REMOVE;
    }
    g_helper.input.append(buf, static_cast<size_t>(n));
    size_t lf = 0;
    while ((lf = g_helper.input.find('\n')) != std::string::npos) {
        std::string line = g_helper.input.substr(0, lf);
        g_helper.input.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Command(line);
        Wipe(line);
    }
    if (g_helper.input.size() > kMaxLine) {
        gtk_main_quit(); // no command is that long
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

// A test's own certificate authority for 127.0.0.1 alone, named by
// VERHOLT_WEB_TEST_CERT (a PEM file); nothing else is trusted beyond the
// system's store.
void TrustTestCertificate() {
    const char* path = std::getenv("VERHOLT_WEB_TEST_CERT");
    if (path == nullptr || path[0] == '\0')
        return;
    GError* error = nullptr;
    GTlsCertificate* cert = g_tls_certificate_new_from_file(path, &error);
    if (cert == nullptr) {
        std::fprintf(stderr, "verholt-web: %s: %s\n", path, error->message);
        g_error_free(error);
        return;
    }
    webkit_web_context_allow_tls_certificate_for_host(g_helper.context, cert, "127.0.0.1");
    g_object_unref(cert);
}

} // namespace

int main(int argc, char** argv) {
    long fd = -1;
    if (argc != 3 || std::strcmp(argv[1], "--fd") != 0 || !ParseInt(argv[2], 0, 1 << 20, fd)) {
        std::fprintf(stderr, "usage: verholt-web --fd N\n");
        return 2;
    }
    struct stat st = {};
    if (::fstat(static_cast<int>(fd), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        std::fprintf(stderr, "verholt-web: fd %ld is no socket\n", fd);
        return 2;
    }
    g_helper.fd = static_cast<int>(fd);
    ::fcntl(g_helper.fd, F_SETFD, FD_CLOEXEC); // not handed to the engine's processes
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "verholt-web: no X display\n");
        return 1;
    }
    // Each web process under a memory limit: ended beyond it (the page is
    // started again once); the network process likewise.
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory, kNetworkProcessMb);
    webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(memory, 2.0);
    webkit_website_data_manager_set_memory_pressure_settings(memory);
    webkit_memory_pressure_settings_set_memory_limit(memory, kWebProcessMb);
    // Cookies, caches and storage live in memory and end with the process.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    g_helper.context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                       "memory-pressure-settings", memory, nullptr));
    g_object_unref(data);
    webkit_memory_pressure_settings_free(memory);
    g_signal_connect(g_helper.context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
    webkit_website_data_manager_set_tls_errors_policy(
        webkit_web_context_get_website_data_manager(g_helper.context), WEBKIT_TLS_ERRORS_POLICY_FAIL);
    TrustTestCertificate();
    g_unix_fd_add(g_helper.fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, nullptr);
    Send("ready " + std::to_string(::getpid()) + "\n");
    gtk_main();
    for (int w = 0; w < kWindows; ++w)
        Destroy(w);
    while (!g_helper.popups.empty())
        gtk_widget_destroy(g_helper.popups.back());
    g_object_unref(g_helper.context);
    ::close(g_helper.fd);
    return 0;
}
