#pragma once

#include <atomic>

// The debug console: lines from every subsystem ("\n SendMsg : ...", loader
// timings, folder changes) go to standard error while it is enabled. A
// terminal gets them in UTF-8; a file or pipe gets the code page 949 bytes
// as logged.
// Enabled by the settings' debug byte or, for development, by the
// environment variable VERHOLT_CONSOLE=1.
class CDebugConsole {
public:
    CDebugConsole();
    ~CDebugConsole();

    bool IsEnabled() const { return m_bEnabled.load(std::memory_order_relaxed); }
    void SetEnabled(bool bEnabled) { m_bEnabled.store(bEnabled, std::memory_order_relaxed); }

    int Open();
    void Close();
    int Write(const char* pszText);
    void Log(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    // Called with every logged text, the console enabled or not (the script
    // driver's log waits); any thread. Null: none.
    using TextObserver = void (*)(const char* pszText);
    void SetTextObserver(TextObserver pfnObserver) { m_pfnObserver.store(pfnObserver); }

private:
    std::atomic<int> m_hConsole;          // output descriptor, -1 while no console is open
    std::atomic<bool> m_bTerminal{false}; // the descriptor is a terminal
    std::atomic<bool> m_bEnabled;
    std::atomic<TextObserver> m_pfnObserver{nullptr};
};

extern CDebugConsole g_DebugConsole;
