#pragma once

// The background resource worker.
// TODO: the worker thread and its queues.
class CBackgroundLoader {
public:
    // The world has started (mode 1 became mode 2).
    void OnWorldStart();
};

extern CBackgroundLoader g_BackgroundLoader;
