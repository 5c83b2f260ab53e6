#pragma once

// The notice panel: channel 0 shows one text; up to 7 more wait in a queue.
// TODO: the panel's channels, queue and drawing.
class CNoticePanel {
public:
    // Shows the text on channel 0 when it is free, else queues it.
    void PostOrQueue(const char* pszText);
    void ClearChannel(int nChannel);
};
