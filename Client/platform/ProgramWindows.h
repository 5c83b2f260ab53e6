#pragma once

#include "platform/MessageQueue.h"
#include "platform/Thread.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Top-level windows of other programs (the updater), found by their title,
// and our own main window made findable for them. A window is a local socket
// named after its title in this user's socket folder (IpcNames.h); a message
// is taken only from a program of the same user. A message sent to a
// published main window arrives in that program's main-window message queue.
namespace plat {

class ProgramWindows {
public:
    virtual ~ProgramWindows() = default;
    virtual bool Exists(std::string_view title) = 0;
    // Delivers the message and waits for the window's answer; 0 when there is
    // no such window or it does not answer.
    virtual intptr_t Send(std::string_view title, uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    // Delivers the message without waiting for it to be handled.
    virtual bool Post(std::string_view title, uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;
    // The titles of the windows that can be reached now, in no fixed order.
    virtual std::vector<std::string> Titles() = 0;
};

// The real windows of this user's programs.
ProgramWindows& SystemProgramWindows();

// The windows in use; SetProgramWindows(nullptr) goes back to the real ones.
ProgramWindows& CurrentProgramWindows();
void SetProgramWindows(ProgramWindows* windows);

// A window of this program that the others find under its title. Each
// message is handed to the handler on the listener's own thread, one at a
// time; bSend says that the sender waits for the handler's result.
class WindowListener {
public:
    using Handler = std::function<intptr_t(const Message& message, bool bSend)>;

    WindowListener() = default;
    ~WindowListener(); // stops
    WindowListener(const WindowListener&) = delete;
    WindowListener& operator=(const WindowListener&) = delete;

    // False when another program holds the title or there is no socket
    // folder (logged). A socket left behind by a program that ended is
    // taken over.
    bool Start(std::string_view title, Handler handler);
    // Stops listening and removes the socket; pending senders get 0.
    void Stop();
    bool IsListening() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_path;
    uint64_t m_inode = 0;
    Thread m_thread;
};

// Makes the main window findable under title until UnpublishMainWindow.
// From other programs it takes the close message and the program's own
// messages (kMsgUser and up); the others carry nothing another program may
// ask for. False when another program already holds the title (the window
// still works).
bool PublishMainWindow(std::string_view title);
void UnpublishMainWindow();
// The title the main window is published under; empty while it is not.
std::string PublishedMainWindowTitle();

} // namespace plat
