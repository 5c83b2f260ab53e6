#include "platform/MessageBox.h"

#include <cstdio>

namespace plat {

// TODO: show a real dialog when a display exists; for now every box is logged
// and answered with its default button, as in a headless run.
int ShowMessageBox(std::string_view text, std::string_view title, MessageBoxButtons buttons) {
    std::fprintf(stderr, "[message box] %.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
    switch (buttons) {
    case MessageBoxButtons::YesNo:
        return kIdYes;
    case MessageBoxButtons::Ok:
    case MessageBoxButtons::OkCancel:
        break;
    }
    return kIdOk;
}

} // namespace plat
