#include "platform/Thread.h"

#include "platform/CrashHandler.h"
#include "platform/Log.h"

#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

Thread::~Thread() {
    RequestStop();
    Join();
}

bool Thread::Start(Routine routine, std::string name, ThreadPriority priority) {
    RequestStop();
    Join();
    m_name = std::move(name);
    try {
        m_thread = std::jthread(
            [routine = std::move(routine), threadName = m_name, priority](std::stop_token token) {
                // A stack overflow on this thread is logged too.
                PrepareThreadCrashStack();
                if (!threadName.empty())
                    ::pthread_setname_np(::pthread_self(), threadName.substr(0, 15).c_str());
                // Lowering a thread's priority needs no rights; raising it does, so
                // above-normal threads stay at the normal level.
                if (priority == ThreadPriority::BelowNormal)
                    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
                routine(token);
            });
    } catch (const std::system_error& e) {
        LogLine("thread %s: cannot start: %s", m_name.c_str(), e.what());
        return false;
    }
    return true;
}

void Thread::RequestStop() {
    if (m_thread.joinable())
        m_thread.request_stop();
}

void Thread::Join() {
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach(); // a routine that ends its own thread object
    else
        m_thread.join();
}

bool Thread::IsRunning() const {
    return m_thread.joinable();
}

} // namespace plat
