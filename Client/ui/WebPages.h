#pragma once

#include <string>
#include <string_view>

// The web pages the interface opens.

// The page of a [Server] setting in the system's browser; an empty setting
// or a page that does not open writes one line to the error log, and a
// browser that cannot be started is also told in the chat window.
void OpenSettingPage(const std::string& strUrl, const char* pszKey);
// The chat line that no browser could open a page.
void TellNoBrowser();
// Once a frame: a page whose system opener found no browser is told in the
// chat as well.
void CheckPageOpeners();

// The item mall's login body "user_id=<id>&user_pw=<digest>", both values
// URL-encoded (unreserved bytes stay, every other byte becomes %XX).
std::string BuildItemMallLogin(std::string_view id, std::string_view digest);

// True for an https address, and for an http address whose host is a
// dotted IPv4 address in 127.0.0.0/8; the login goes nowhere else.
bool IsItemMallAddressAllowed(std::string_view url);
