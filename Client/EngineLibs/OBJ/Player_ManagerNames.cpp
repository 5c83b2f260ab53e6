// NPC numbers by name and the table of number pairs.
#include "EngineLibs/OBJ/Player_Manager.h"

#include "player/ChatLineWords.h"

#include <cstring>
#include <string_view>

namespace {

// Changes only the bytes 'A' to 'Z', independent of the locale; bytes above the ASCII range pass
// through.
char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Compares only the part of each record's name before the first '-', ignoring ASCII case: "Wolf-2"
// is found by "wolf". The whole of pszName must match that part, and the record's id is returned.
int Player_Manager::FindNpcNumberByName(const char* pszName) const {
    if (pszName == nullptr)
        return -1;
    const size_t nName = std::strlen(pszName);
    for (const NpcAttr& attr : m_NpcAttr) {
        const char* name = attr.szName;
        // The length is bounded by the field, since a name that fills it may have no terminator.
        const size_t nField = ::strnlen(name, sizeof(attr.szName));
        // An empty name ends the search with 0; -1 comes back only after every record was
        // compared.
        if (nField == 0)
            return 0;
        const void* dash = std::memchr(name, '-', nField);
        const size_t n =
            dash != nullptr ? static_cast<size_t>(static_cast<const char*>(dash) - name) : nField;
        if (n != nName)
            continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = FoldAscii(name[i]) == FoldAscii(pszName[i]);
        if (same)
            return attr.id;
    }
    return -1;
}

// Matches the first word of the name and returns the record's index, not its id. The first empty
// name ends the search.
int Player_Manager::FindNpcKindByName(const char* pszName) const {
    if (pszName == nullptr)
        return -1;
    const size_t nName = std::strlen(pszName);
    for (int i = 0; i < kNpcModelCount; ++i) {
        const char* name = m_NpcAttr[i].szName;
        const size_t nField = ::strnlen(name, sizeof(m_NpcAttr[i].szName));
        if (nField == 0)
            return -1;
        // The first word of the name; a blank never trails a lead byte.
        const void* blank = std::memchr(name, ' ', nField);
        const size_t n =
            blank != nullptr ? static_cast<size_t>(static_cast<const char*>(blank) - name) : nField;
        if (n == nName &&
            EqualsIgnoringAsciiCase(std::string_view(name, n), std::string_view(pszName, nName)))
            return i;
    }
    return -1;
}

// Takes the first slot whose key is -1. An existing key is not replaced, and a full table drops
// the pair silently.
void Player_Manager::AddIdPair(int nKey, int nValue) {
    for (IdPair& pair : m_IdPairs)
        if (pair.nKey == -1) {
            pair.nKey = nKey;
            pair.nValue = nValue;
            return;
        }
}

// -1 marks a free slot, so it is refused as a key. With duplicates the earliest slot wins.
int Player_Manager::FindPair(int nKey) const {
    if (nKey == -1)
        return -1;
    for (const IdPair& pair : m_IdPairs)
        if (pair.nKey == nKey)
            return pair.nValue;
    return -1;
}

// Clears one slot only, so a second pair with the same key becomes the one FindPair returns.
void Player_Manager::RemovePair(int nKey) {
    if (nKey == -1)
        return;
    for (IdPair& pair : m_IdPairs)
        if (pair.nKey == nKey) {
            pair = IdPair{};
            return;
        }
}
