#pragma once

// The interface manager with its 91 windows (numbers 0 to 90).
class CInterfaceManager {
public:
    // True while window nWindow is shown.
    bool IsWindowShown(int nWindow) const;
};

extern CInterfaceManager g_InterfaceManager;
