#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WebText.h"

// Starting other programs: always with an argument list, never through a
// shell, and not waited for.
namespace plat {

// Starts the program file at path (a game path or an absolute path) with the
// given arguments; false when it cannot be started.
bool StartProgram(std::string_view path, const std::vector<std::string>& args = {});

// Opens a web page in the system's browser (xdg-open); refuses anything but
// an http or https address. False when no opener could be started.
bool OpenWebPage(std::string_view url);
// The pages whose opener has ended since the last call without a browser
// taking them (xdg-open ended with a failure, say no browser installed).
int TakeFailedPageOpens();

// What OpenWebPage hands an accepted address to; the default starts
// xdg-open. Tests put a fake in place of the browser; an empty one restores
// the default.
using WebPageOpener = std::function<bool(const std::string& url)>;
void SetWebPageOpener(WebPageOpener opener);

} // namespace plat
