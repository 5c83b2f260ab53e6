#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

// The main window's message queue. Any thread may post a message (returns at
// once) or send one (blocks until the main thread has handled it and returns
// the handler's result). Only the main thread dispatches.
namespace plat {

constexpr uint32_t kMsgUser = 0x0400; // first message number free for the program
constexpr uint32_t kMsgApp = 0x8000;  // first message number for application-private use

struct Message {
    uint32_t msg = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

using MessageHandler = std::function<intptr_t(const Message&)>;

// Installs the handler that DispatchMessages calls on the main thread.
// Call from the main thread before other threads post or send.
void SetMessageHandler(MessageHandler handler);

// Queues a message for the main thread; false when the queue is shut down.
bool PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

// Queues a message and waits until the main thread has handled it.
// Called on the main thread itself it runs the handler directly.
// Returns 0 without waiting when the queue is shut down.
intptr_t SendMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam);

// Main thread: handles every queued message; returns how many were handled.
int DispatchMessages();

// True while the calling thread runs the handler of a message that the given
// thread sent from another thread (that thread waits for the handler to
// return), directly or in an enclosing dispatch.
bool IsHandlingSentMessageFrom(std::thread::id sender);

// Main thread: waits up to timeoutMs for a message to arrive (or a Wake()).
void WaitForMessages(int timeoutMs);

// Main thread: waits until the given time for a message (or a Wake()).
void WaitForMessagesUntilTime(std::chrono::steady_clock::time_point until);

// True when a message waits to be dispatched.
bool HasPendingMessages();

// Wakes WaitForMessages early (for example when a window event arrived).
void WakeMessageWait();

// Ends the queue: pending and future senders return 0 at once.
void ShutdownMessageQueue();

// Re-opens the queue after a shutdown and clears it (tests).
void ResetMessageQueue();

} // namespace plat
