#include "platform/MessageBox.h"

#include "platform/Log.h"
#include "platform/TextEncoding.h"
#include "platform/Window.h"

#include <SDL.h>
#include <mutex>
#include <string>
#include <vector>

namespace plat {
namespace {

std::mutex g_hookMutex;
MessageBoxHook g_hook;

int DefaultAnswer(MessageBoxButtons buttons) {
    return buttons == MessageBoxButtons::YesNo ? kIdYes : kIdOk;
}

// A real dialog; -1 when none can be shown.
int ShowDialog(const std::string& text, const std::string& title, MessageBoxButtons buttons) {
    std::vector<SDL_MessageBoxButtonData> list;
    switch (buttons) {
    case MessageBoxButtons::Ok:
        list = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdOk, "OK"}};
        break;
    case MessageBoxButtons::OkCancel:
        list = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdOk, "OK"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdCancel, "Cancel"}};
        break;
    case MessageBoxButtons::YesNo:
        list = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kIdYes, "Yes"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kIdNo, "No"}};
        break;
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.window = NativeMainWindow();
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(list.size());
    data.buttons = list.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        LogLine("message box: no dialog: %s", SDL_GetError());
        return -1;
    }
    // Closing the dialog without a button counts as its escape button.
    return pressed < 0 ? (buttons == MessageBoxButtons::Ok ? kIdOk : list.back().buttonid) : pressed;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

int ShowMessageBox(std::string_view text, std::string_view title, MessageBoxButtons buttons) {
    {
        std::unique_lock lock(g_hookMutex);
        if (g_hook) {
            MessageBoxHook hook = g_hook;
            lock.unlock();
            return hook(text, title, buttons);
        }
    }
    std::string utf8Text = Utf8FromCp949(text);
    std::string utf8Title = title.empty() ? std::string("Error") : Utf8FromCp949(title);
    LogLine("[message box] %s: %s", utf8Title.c_str(), utf8Text.c_str());
    if (HasVisibleDisplay()) {
        int answer = ShowDialog(utf8Text, utf8Title, buttons);
        if (answer >= 0)
            return answer;
    }
    return DefaultAnswer(buttons);
}

} // namespace plat
