// Fuzzes the character table readers and the ".fnx_chr" reader: the first
// byte chooses the reader (0..6 a text table, 7 a player model file, 8 an
// NPC model file; for ANI the byte / 9 is the model), the rest is the file. A model that loads must hold as
// many default parts as its count says.
// Seeds: fuzz/corpus/chr_tables/ holds a small file of each table and a
// player and an NPC model behind their selector bytes.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "pack/PackFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto* pm = new Player_Manager();
    if (size < 1 || size > (1u << 20))
        return 0;
    const uint8_t selector = data[0] % 9;
    const int nModel = (data[0] / 9) % 6; // ANI model; 5 is out of range
    ++data;
    --size;
    if (selector >= 7) {
        ChrModelInfo info;
        if (info.LoadFromMemory(data, size, selector == 7, "fuzz") &&
            info.m_DefaultParts.size() != static_cast<size_t>(info.m_nPartCount))
            __builtin_trap();
        if (selector == 8 && !info.m_Motions.empty() && info.m_Motions.size() != 30)
            __builtin_trap();
        return 0;
    }
    CPackFile file;
    // An exact-size copy so that any read past the image is caught.
    file.m_pData = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(file.m_pData, data, size);
    file.m_nSize = static_cast<int32_t>(size);
    file.m_nReadPos = 0;
    pm->ReadChrTable(static_cast<Player_Manager::ChrTable>(selector), &file, nModel);
    return 0;
}
