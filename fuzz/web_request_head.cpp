// Fuzzes the one-time login page's readers of outside text: the request
// head of a local peer (ParseRequestHead; the views must stay inside the
// input), the /proc/net/tcp table (FindTcpOwner), the post target
// (ParsePostTarget) and the form body turned into the page
// (BuildLoginPageResponse: every field HTML-escaped, so no raw '<' or '"'
// of the body reaches the page). Seeds: fuzz/corpus/web_request_head/: a
// browser's GET, two Host lines, a table of /proc/net/tcp, a form body with
// percent escapes.
#include "platform/WebLoginPage.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool Inside(std::string_view part, std::string_view whole) {
    return part.empty() ||
           (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string_view text(input);

    plat::RequestHead head;
    if (plat::ParseRequestHead(text, head)) {
        if (!Inside(head.method, text) || !Inside(head.target, text) || !Inside(head.host, text) ||
            head.method.empty() || head.target.empty())
            std::abort();
    }

    const uint16_t port = size >= 2 ? static_cast<uint16_t>(data[0] | data[1] << 8) : 0;
    (void)plat::FindTcpOwner(text, true, port, 0);
    (void)plat::FindTcpOwner(text, false, port, static_cast<uint16_t>(port + 1));

    plat::PostTarget target;
    if (plat::ParsePostTarget(text, target)) {
        if (target.host.empty() || target.port == 0 || target.origin.size() > size)
            std::abort();
    }

    plat::PostTarget fixed;
    if (!plat::ParsePostTarget("https://mall.example/login", fixed))
        std::abort();
    const std::string page = plat::BuildLoginPageResponse(fixed, "https://mall.example/login", text, "0");
    // Past the fixed head, each field's name and value are escaped: the
    // page keeps exactly its own markup.
    const size_t fields = page.find("accept-charset");
    const size_t button = page.rfind("<button");
    if (fields == std::string::npos || button == std::string::npos || button < fields)
        std::abort();
    size_t tags = 0;
    for (size_t i = fields; i < button; ++i)
        tags += page[i] == '<';
    size_t pairs = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const size_t amp = rest.find('&');
        pairs += amp != 0;
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    }
    if (tags != pairs)
        std::abort();
    return 0;
}
