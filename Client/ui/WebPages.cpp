/*
 * Opens web pages in the system's browser and prepares the item mall's login. A failure known at
 * once is reported by OpenSettingPage, one found later by CheckPageOpeners, and both reach the
 * player through TellNoBrowser. The mall functions keep no state: one builds the encoded login
 * body, the other decides from the address text alone whether the login may go there.
 */
#include "ui/WebPages.h"

#include "app/ErrorLog.h"
#include "platform/Launch.h"
#include "platform/TextEncoding.h"
#include "ui/windows/ChatManager.h"

#include <strings.h>

namespace {

void AppendEncoded(std::string& out, std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : value) {
        // A plain char may be signed, and a byte from 0x80 up would then give a negative index
        // into kHex; 0xB0 has to become %B0.
        const auto c = static_cast<unsigned char>(ch);
        const bool bPlain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
        if (bPlain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    // The size test comes first because a string_view need not end in a terminator.
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// Four decimal octets 0..255 separated by dots, the first 127.
bool IsLoopbackIpv4(std::string_view host) {
    int nOctet = 0;
    size_t pos = 0;
    int first = -1;
    while (nOctet < 4) {
        if (pos >= host.size() || host[pos] < '0' || host[pos] > '9')
            return false;
        int value = 0;
        size_t digits = 0;
        while (pos < host.size() && host[pos] >= '0' && host[pos] <= '9') {
            value = value * 10 + (host[pos] - '0');
            // Checked after each digit, so the value stays small however long the input is; 256
            // and 0127 both fail here.
            if (++digits > 3 || value > 255)
                return false;
            ++pos;
        }
        if (nOctet == 0)
            first = value;
        ++nOctet;
        if (nOctet < 4) {
            if (pos >= host.size() || host[pos] != '.')
                return false;
            ++pos;
        }
    }
    // Text after the fourth octet fails, so 127.0.0.1.example is not taken for a loopback address.
    return pos == host.size() && first == 127;
}

} // namespace

void OpenSettingPage(const std::string& strUrl, const char* pszKey) {
    if (strUrl.empty()) {
        ErrorLogPrintf("\nVerholt.ini [Server] %s is empty: no page opened", pszKey);
        return;
    }
    if (!plat::OpenWebPage(strUrl)) {
        ErrorLogPrintf("\nThe page of Verholt.ini [Server] %s did not open", pszKey);
        TellNoBrowser();
    }
}

void TellNoBrowser() {
    // The player learns it in the game, not only from the log.
    g_ChatManager.AddChatLine(
        plat::Cp949Literal("기본 브라우저를 열 수 없어 페이지를 열지 못했습니다.").c_str(),
        CChatManager::kSystem);
}

void CheckPageOpeners() {
    for (int n = plat::TakeFailedPageOpens(); n > 0; --n)
        TellNoBrowser();
}

std::string BuildItemMallLogin(std::string_view id, std::string_view digest) {
    std::string body = "user_id=";
    AppendEncoded(body, id);
    body += "&user_pw=";
    AppendEncoded(body, digest);
    return body;
}

bool IsItemMallAddressAllowed(std::string_view url) {
    if (!plat::IsWebAddress(url))
        return false;
    if (StartsWithNoCase(url, "https://"))
        return true;
    if (!StartsWithNoCase(url, "http://"))
        return false;
    std::string_view rest = url.substr(7);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // A user part ("127.0.0.1@elsewhere") would name another host.
    if (authority.find('@') != std::string_view::npos)
        return false;
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
            return false;
        authority = authority.substr(0, colon);
    }
    // Host names fail here, localhost included, because nothing is resolved.
    return IsLoopbackIpv4(authority);
}
