/*
 * Sends formatted log text to an optional observer and to standard error. Log formats the text,
 * hands it to the observer even when the console is disabled, then opens the console on first need
 * and passes the text to Write. The shared state is m_hConsole: while it is -1, Write returns 0
 * and the next enabled Log tries Open again.
 */
#include "app/DebugConsole.h"

#include "platform/TextEncoding.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
bool EnabledByEnvironment() {
    const char* value = std::getenv("VERHOLT_CONSOLE");
    return value != nullptr && value[0] != '\0' && value[0] != '0';
}
} // namespace

CDebugConsole::CDebugConsole() : m_hConsole(-1), m_bEnabled(EnabledByEnvironment()) {}

CDebugConsole::~CDebugConsole() {
    Close();
}

int CDebugConsole::Open() {
    if (!IsEnabled())
        return 0;
    if (m_hConsole.load() >= 0)
        return 1;
    // The console is the process's standard error; a closed descriptor leaves logging silent.
    if (::write(STDERR_FILENO, "", 0) < 0)
        return 0;
    // Stored before the descriptor, so a thread that sees the descriptor in Write also sees the
    // right terminal flag.
    m_bTerminal.store(::isatty(STDERR_FILENO) == 1);
    m_hConsole.store(STDERR_FILENO);
    return 1;
}

void CDebugConsole::Close() {
    if (IsEnabled())
        m_hConsole.store(-1);
}

int CDebugConsole::Write(const char* pszText) {
    int fd = m_hConsole.load();
    if (fd < 0 || pszText == nullptr)
        return 0;
    // The game's texts are code page 949; a terminal shows UTF-8.
    std::string converted;
    if (m_bTerminal.load()) {
        converted = plat::Utf8FromCp949(pszText);
        pszText = converted.c_str();
    }
    size_t len = std::strlen(pszText);
    while (len > 0) {
        // A write may take only part of the text: when 4 of 10 bytes go out, the loop continues
        // with the other 6.
        ssize_t n = ::write(fd, pszText, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        pszText += n;
        len -= static_cast<size_t>(n);
    }
    return 1;
}

void CDebugConsole::Log(const char* pszFormat, ...) {
    const TextObserver pfnObserver = m_pfnObserver.load();
    if (!IsEnabled() && pfnObserver == nullptr)
        return;
    char szBuffer[1024];
    va_list args;
    va_start(args, pszFormat);
    // Cuts the text to 1023 bytes and the terminating zero.
    std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    if (pfnObserver != nullptr)
        pfnObserver(szBuffer);
    if (!IsEnabled())
        return;
    if (m_hConsole.load() < 0 && !Open())
        return;
    Write(szBuffer);
}
