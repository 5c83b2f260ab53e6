// Fuzzes the remembered login id file: the input is written as
// "User\Init.chr" of a temporary game folder and read into the login
// window's id box, then the box's text is written back and read again.
// Seeds: fuzz/corpus/remembered_id/: a remembered id, a not remembered
// one, a 256-byte id without a terminator, Korean text cut inside a
// character, a short file.
#include "FuzzSupport.h"
#include "app/ClientApp.h"
#include "platform/ImeEditField.h"
#include "ui/InterfaceManager.h"
#include "ui/RememberedId.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct Setup {
    Setup() {
        dir = fuzz::ScratchFolder();
        std::filesystem::create_directory(dir + "/User");
        std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", dir.c_str());
        g_InterfaceManager.CreateEditBoxWindows();
        g_InterfaceManager.m_EditBox[0].SetLimit(11, true);
    }
    std::string dir;
};

// The box's text fits its limit and ends on a whole character.
void CheckBox(const CEditBox& box, const char* pszText) {
    const size_t n = std::strlen(pszText);
    if (n + 1 > static_cast<size_t>(box.m_nLimit) || plat::Cp949CutLength(pszText, n) != n)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    CInterfaceManager& ui = g_InterfaceManager;
    const std::string path = RememberedIdPath(g_App.m_szGameDir);
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return 0;
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);

    ui.m_EditBox[0].ClearText();
    ui.RememberAccountId(0);
    CheckBox(ui.m_EditBox[0], ui.m_EditBox[0].GetText());
    const std::string first = ui.m_EditBox[0].GetText();
    ui.RememberAccountId(1);
    ui.m_EditBox[0].ClearText();
    ui.RememberAccountId(0);
    if (ui.m_pInterfaceMenu[0].m_Controls[4].m_nPressed != 0 && first != ui.m_EditBox[0].GetText())
        __builtin_trap(); // a remembered id reads back as written

    int32_t flag = 0;
    std::string id;
    for (size_t limit : {size_t{0}, size_t{1}, size_t{10}, size_t{300}})
        if (ParseRememberedId(data, size, flag, id, limit) && id.size() > limit)
            __builtin_trap();
    return 0;
}
