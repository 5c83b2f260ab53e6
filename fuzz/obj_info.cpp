// The object information "Obj\\info.dat" (CObjManager::LoadInfo): lines of
// a label and a value, "//" comments, "//TEX" sections, tables of 1024. The
// input is the file; the rules of every object number are then asked.
// Seeds: fuzz/corpus/obj_info/ holds both sections with packed rules.
#include "FuzzSupport.h"

#include "EngineLibs/OBJ/ObjManager.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 17))
        return 0;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    if (!fuzz::OpenGameData({{"Obj\\info.dat", file}}))
        return 0;
    g_ObjManager.LoadInfo("Obj\\info.dat");
    g_FileManager.CloseAll();
    for (int n = -1; n <= CObjManager::kRuleCount; ++n) {
        const int nRule = g_ObjManager.GetDistanceRule(n);
        const int nLight = g_ObjManager.GetLightRule(n);
        if (nLight > 9 || nRule < -3277 || nRule > 32767)
            __builtin_trap();
        if ((n < 0 || n >= CObjManager::kRuleCount) && (nRule != -1 || nLight != 0))
            __builtin_trap();
    }
    return 0;
}
