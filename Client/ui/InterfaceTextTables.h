#pragma once

#include <cstdint>

// The interface's text tables read from the pack at start-up, and the
// question the shown message box asks.
// TODO: the tables and their loaders; until then only the message-box action.
class CInterfaceTextTables {
public:
    uint8_t m_nMessageBoxAction = 0; // what the shown message box asks
};
