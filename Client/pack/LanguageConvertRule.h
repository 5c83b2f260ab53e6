#pragma once

#include <cstddef>
#include <cstdint>

// One file-name substitution rule of "LanguageConvert_eng.dat".
#pragma pack(push, 1)
struct LanguageConvertRule {
    char szMatch[128];   // lower case; the rule applies when it occurs in a path
    uint8_t byKind;      // kMoveToFolder or kReplaceFileName
    char szFolder[64];   // folder put in front of the file name, no separator at its end
    char szFileName[32]; // file name put in place of the path's file name

    static constexpr uint8_t kMoveToFolder = 1;
    static constexpr uint8_t kReplaceFileName = 2;
};
#pragma pack(pop)

static_assert(sizeof(LanguageConvertRule) == 225);
static_assert(offsetof(LanguageConvertRule, byKind) == 128);
static_assert(offsetof(LanguageConvertRule, szFolder) == 129);
static_assert(offsetof(LanguageConvertRule, szFileName) == 193);
