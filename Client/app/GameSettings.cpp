/*
 * Loads "Verholt.ini" in two passes with two levels of strictness. The user's section goes through
 * a lenient atoi-like conversion that always yields some number, while the server section is
 * checked value by value, and a refused value leaves its field alone. LoadSettingsFile drives
 * both: it fills the client's settings record first and hands parts of it on, then fills
 * g_ServerSettings and passes that record to the stream cipher. That last order matters, because
 * the cipher takes its values from the finished record.
 */
#include "app/GameSettings.h"

#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/ServerSettings.h"
#include "net/StreamCipher.h"
#include "pack/FileManager.h"
#include "platform/Launch.h"
#include "platform/Log.h"
#include "platform/Profile.h"

#include <climits>
#include <cstdio>

namespace {

constexpr const char* kRuvo = "Ruvo";
constexpr const char* kServer = "Server";
constexpr size_t kValueBuffer = 128;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "a.b.c.d" with four decimal numbers 0..255.
bool IsDottedIPv4(const std::string& s) {
    int parts = 0;
    size_t i = 0;
    for (;;) {
        size_t start = i;
        int value = 0;
        while (i < s.size() && IsDigit(s[i]) && i - start < 3)
            value = value * 10 + (s[i++] - '0');
        // The digit loop stops after three digits, so a further digit here means the part is too
        // long: "1234" is refused although only 123 was read. Leading zeros pass, so "010" counts
        // as 10.
        if (i == start || value > 255 || (i < s.size() && IsDigit(s[i])))
            return false;
        ++parts;
        if (i == s.size())
            return parts == 4;
        if (s[i] != '.' || parts == 4)
            return false;
        ++i;
    }
}

// A whole decimal number (optional '-') or "0x" hexadecimal within lo..hi.
bool ParseNumber(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
    size_t i = 0;
    bool negative = false;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    } else if (!s.empty() && s[0] == '-') {
        negative = true;
        i = 1;
    }
    if (i == s.size())
        return false;
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit = IsDigit(c)                           ? c - '0'
                    : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
        if (digit < 0)
            return false;
        value = value * base + digit;
        // Stopping above 40 bits on each digit keeps the next multiplication far inside 64 bits,
        // however long the text is, and lets the value be negated as int64_t below.
        if (value > 0xFFFFFFFFFFull)
            return false;
    }
    int64_t v = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Text of printable bytes: no control characters; with bNoBlank also no
// blank; with bNoSlash no '/'.
bool IsPlainText(const std::string& s, size_t minLen, size_t maxLen, bool bNoBlank, bool bNoSlash) {
    if (s.size() < minLen || s.size() > maxLen)
        return false;
    for (char ch : s) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
        // would fail the control-character test; as written they pass.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || (bNoBlank && c == ' ') || (bNoSlash && c == '/'))
            return false;
    }
    return true;
}

void Refuse(const char* key) {
    plat::LogLine("Verholt.ini: [Server] %s is not valid; its default is used", key);
}

// A present, non-empty value of section "Server"; false when missing.
bool ServerValue(const std::string& path, const char* key, std::string& out) {
    out = plat::ReadProfileString(path, kServer, key, "");
    // An empty result counts as missing, so ReadText and ReadNumber return without a log line and
    // the field keeps its value.
    return !out.empty();
}

// The check is a plain function pointer, so a lambda passed here must not capture anything. The
// field is written only after the check passes.
void ReadText(const std::string& path, const char* key, std::string& field,
              bool (*valid)(const std::string&)) {
    std::string text;
    if (!ServerValue(path, key, text))
        return;
    if (valid(text))
        field = text;
    else
        Refuse(key);
}

// The cast to T comes after the range check, so lo and hi must be chosen to suit the type of the
// field.
template <typename T>
void ReadNumber(const std::string& path, const char* key, int64_t lo, int64_t hi, T& field) {
    std::string text;
    int64_t value = 0;
    if (!ServerValue(path, key, text))
        return;
    if (ParseNumber(text, lo, hi, value))
        field = static_cast<T>(value);
    else
        Refuse(key);
}

} // namespace

std::string SettingsFilePath(const char* pszGameDir) {
    return std::string(pszGameDir) + "\\Verholt.ini";
}

bool LevelToVolume(int nLevel, int32_t& nVolume) {
    static constexpr int32_t kVolumes[5] = {-10000, -1500, -1000, -500, 0};
    if (nLevel < 0 || nLevel > 4)
        return false;
    nVolume = kVolumes[nLevel];
    return true;
}

int SettingsValueToInt(const std::string& text) {
    // Keeps 127 bytes, which is kValueBuffer less one place for a terminator; digits beyond that
    // do not count.
    const std::string s = text.substr(0, kValueBuffer - 1);
    size_t i = 0;
    // The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return,
    // the blanks that atoi skips.
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int64_t value = 0;
    // Saturates at 2147483648, one past INT_MAX, so a long run of digits cannot overflow and
    // "-2147483648" still comes out exactly. Conversion stops at the first other character:
    // "12abc" gives 12 and "abc" gives 0.
    for (; i < s.size() && IsDigit(s[i]); ++i)
        value = std::min<int64_t>(value * 10 + (s[i] - '0'), int64_t(INT_MAX) + 1);
    value = negative ? -value : std::min<int64_t>(value, INT_MAX);
    return static_cast<int>(value);
}

void ReadGameSettings(const std::string& path, CGameSettings& s, int& nMusicMuted, int& nLanguage) {
    auto value = [&](const char* key, const char* def) {
        return SettingsValueToInt(plat::ReadProfileString(path, kRuvo, key, def));
    };
    s.byScreen = static_cast<uint8_t>(value("screen", "2"));
    s.nWindowMode = value("windowmode", "0") != 0 ? 1 : 0;
    int music = value("BGMSound", "1");
    nMusicMuted = 0;
    // With "BGMSound" 0 the caller gets the muted mark, level 1 and, through LevelToVolume below,
    // volume -1500 rather than -10000.
    if (music == 0) {
        music = 1;
        nMusicMuted = 1;
    }
    s.sMusicLevel = static_cast<int16_t>(music);
    s.sEffectLevel = static_cast<int16_t>(value("EffectSound", "1"));
    s.bySysMouse = value("sysmouse", "1") != 0 ? 1 : 0;
    s.sShadow = static_cast<int16_t>(value("shadow", "1"));
    s.byEffect = value("effect", "1") != 0 ? 1 : 0;
    s.byGameType = static_cast<uint8_t>(value("GameType", "0"));
    nLanguage = value("Language", "0");
    // Must follow the replacement of level 0 above. The answers are ignored: for a level outside
    // 0..4 the volume stays what the record held on entry.
    LevelToVolume(s.sMusicLevel, s.nMusicVolume);
    LevelToVolume(s.sEffectLevel, s.nEffectVolume);
    s.sAppliedGameType = s.byGameType;
}

void ReadServerSettings(const std::string& path, CServerSettings& s) {
    // Resetting first is what makes a refused or missing key end up at its default, even when the
    // record was filled before.
    s = CServerSettings{};
    ReadText(path, "LoginAddress", s.strLiveLoginAddress, IsDottedIPv4);
    ReadText(path, "TestLoginAddress", s.strTestLoginAddress, IsDottedIPv4);
    ReadNumber(path, "LoginPort", 1, 65535, s.nLoginPort);
    ReadNumber(path, "ConnectTimeoutMs", 100, 600000, s.nConnectTimeoutMs);
    ReadNumber(path, "CipherSeed", 0, UINT32_MAX, s.dwCipherSeed);
    ReadNumber(path, "CipherMultiplier", 0, UINT32_MAX, s.dwCipherMultiplier);
    ReadNumber(path, "CipherAddend", 0, UINT32_MAX, s.dwCipherAddend);
    ReadNumber(path, "CipherFactor", 0, UINT32_MAX, s.dwCipherFactor);
    // 31 is the largest shift that C++ defines for a 32-bit value.
    ReadNumber(path, "CipherShift", 0, 31, s.dwCipherShift);
    // The account-check marks are 32-bit patterns: signed or unsigned text.
    ReadNumber(path, "AccountCheckFirst", INT32_MIN, UINT32_MAX, s.nAccountCheckFirst);
    // The range spans both notations, so -1 and 4294967295 are both accepted.
    ReadNumber(path, "AccountCheckRelogin", INT32_MIN, UINT32_MAX, s.nAccountCheckRelogin);
    // The launcher's command line is cut at blanks and '/'.
    ReadText(path, "LaunchTokenLetters", s.strLaunchTokenLetters,
             [](const std::string& t) { return IsPlainText(t, 1, 94, true, true); });
    ReadText(path, "VersionSite", s.strVersionSite,
             [](const std::string& t) { return IsPlainText(t, 1, 63, false, false); });
    ReadText(path, "VersionWord", s.strVersionWord2,
             [](const std::string& t) { return IsPlainText(t, 1, 63, true, false); });
    ReadText(path, "HomePage", s.strHomePage, [](const std::string& t) { return plat::IsWebAddress(t); });
    ReadText(path, "SecondFactorPage", s.strSecondFactorPage,
             [](const std::string& t) { return plat::IsWebAddress(t); });
    ReadText(path, "ItemMallAddress", s.strItemMallAddress,
             [](const std::string& t) { return plat::IsWebAddress(t); });
    ReadText(path, "WikiPage", s.strWikiPage, [](const std::string& t) { return plat::IsWebAddress(t); });
    ReadText(path, "BillingPageAddress", s.strBillingPageAddress,
             [](const std::string& t) { return plat::IsWebAddress(t); });
    ReadNumber(path, "OperatorCode", 0, 9999, s.nOperatorCode);
    ReadNumber(path, "ClientLimit", 1, 1000, s.nClientLimit);
}

void CClientApp::LoadSettingsFile() {
    const std::string path = SettingsFilePath(m_szGameDir);
    int nLanguage = 0;
    ReadGameSettings(path, m_Settings, m_nMusicMuted, nLanguage);
    m_nResolutionIndex = m_Settings.byScreen;
    g_FileManager.SetLanguageConvert(nLanguage);
    if (m_Settings.byDebug != 0)
        g_DebugConsole.SetEnabled(true);
    ReadServerSettings(path, g_ServerSettings);
    g_StreamCipher.ApplySettings(g_ServerSettings);
}
