// Fuzzes the ".menu" reader: the first byte chooses the window (byte % 91)
// and the screen size (byte / 91 % 9), the rest is the file. A file that
// loads must keep at most two textures and 256 controls, and the hover
// test over it must stay inside the controls.
// Seeds: fuzz/corpus/menu_file/ holds a small valid file, one with counts
// beyond the holders, a truncated one and one whose control's source
// rectangle starts at INT_MIN.
#include "ui/InterfaceMenu.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto* menu = new CInterfaceMenu();
    if (size < 1 || size > (1u << 20))
        return 0;
    const int nWindow = data[0] % 91;
    const MenuScreen screen = MenuScreen::ForSize(data[0] / 91 % 9);
    ++data;
    --size;
    // An exact-size copy so that any read past the image is caught.
    auto* image = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(image, data, size);
    *menu = CInterfaceMenu();
    if (menu->LoadMenuImage(nWindow, image, size, screen)) {
        if (menu->m_nTextureCount > 2 || menu->m_nControlCount > 256)
            __builtin_trap();
        const int hit = menu->HitTest(100, 100);
        if (hit >= static_cast<int>(menu->m_nControlCount))
            __builtin_trap();
    }
    std::free(image);
    return 0;
}
