/*
 * Records calls as formatted text in one mutex-guarded log that PlaceholderCall fills and
 * TakePlaceholderCalls empties.
 */
#include "app/Placeholder.h"

#include "app/DebugConsole.h"

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>

namespace {

constexpr size_t kKeptCalls = 512;

struct PlaceholderLog {
    std::mutex lock;
    std::deque<std::string> calls;
    std::set<std::string> logged;
};

PlaceholderLog& Log() {
    static PlaceholderLog s_log;
    return s_log;
}

} // namespace

void PlaceholderCall(const char* pszFormat, ...) {
    char text[256];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(text, sizeof(text), pszFormat, args);
    va_end(args);

    std::string call(text);
    // Without a '(' find gives npos, so the whole text becomes the name.
    std::string name = call.substr(0, call.find('('));
    bool first = false;
    {
        // The set of logged names outlives TakePlaceholderCalls, so a name is not reported again
        // after the calls are taken.
        PlaceholderLog& log = Log();
        std::lock_guard guard(log.lock);
        first = log.logged.insert(name).second;
        log.calls.push_back(std::move(call));
        if (log.calls.size() > kKeptCalls)
            log.calls.pop_front();
    }
    // The console is called after the lock is released, which keeps the lock short.
    if (first)
        g_DebugConsole.Log("\n TODO : %s", name.c_str());
}

std::vector<std::string> TakePlaceholderCalls() {
    PlaceholderLog& log = Log();
    std::lock_guard guard(log.lock);
    std::vector<std::string> out(log.calls.begin(), log.calls.end());
    log.calls.clear();
    return out;
}
