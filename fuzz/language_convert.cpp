// The language-conversion rules "LanguageConvert_eng.dat"
// (CFileManager::LoadLanguageConvertFile) and their use on the names the
// game opens (ApplyLanguageConvert). Input: the file, then after a line
// "@@" names to convert, one a line. Every rule's texts are terminated and
// a converted name fits a path.
// Seeds: fuzz/corpus/language_convert/ holds rules of both kinds.
#include "FuzzSupport.h"

#include "pack/FileManager.h"
#include "pack/LanguageConvertRule.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::SetMessageBoxHook([](std::string_view, std::string_view, plat::MessageBoxButtons) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n@@\n");
    const std::string_view file = input.substr(0, split);
    std::string_view names = split != std::string_view::npos ? input.substr(split + 4) : std::string_view();
    if (!fuzz::OpenGameData({{"LanguageConvert_eng.dat", file}}))
        return 0;
    // An empty file is not kept in an archive: the file is missing then.
    if (g_FileManager.LoadLanguageConvertFile() != (file.empty() ? 0 : 1))
        __builtin_trap();
    g_FileManager.CloseAll();
    const int count = g_FileManager.GetLanguageConvertRuleCount();
    if (count < 0 || count > CFileManager::kMaxRules)
        __builtin_trap();
    for (int i = 0; i < count; ++i) {
        const LanguageConvertRule& rule = g_FileManager.GetLanguageConvertRule(i);
        if (strnlen(rule.szMatch, sizeof(rule.szMatch)) == sizeof(rule.szMatch) ||
            strnlen(rule.szFolder, sizeof(rule.szFolder)) == sizeof(rule.szFolder) ||
            strnlen(rule.szFileName, sizeof(rule.szFileName)) == sizeof(rule.szFileName))
            __builtin_trap();
    }

    g_FileManager.SetLanguageConvert(1);
    for (int n = 0; n < 16 && !names.empty(); ++n) {
        const size_t end = names.find('\n');
        const std::string_view name = names.substr(0, end);
        names = end != std::string_view::npos ? names.substr(end + 1) : std::string_view();
        char path[CPackArchive::kPathSize] = {};
        std::memcpy(path, name.data(), std::min(name.size(), sizeof(path) - 1));
        g_FileManager.ApplyLanguageConvert(path);
        if (strnlen(path, sizeof(path)) == sizeof(path))
            __builtin_trap();
    }
    return 0;
}
