#include "platform/TextEncoding.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <mutex>

namespace plat {
namespace {

std::string Convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(in);
    std::string out;
    out.resize(in.size() * 4 + 4);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    while (srcLeft > 0) {
        if (::iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG || dstLeft == 0) {
            size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        // An invalid or cut sequence: one '?' for its first byte.
        *dst++ = '?';
        --dstLeft;
        ++src;
        --srcLeft;
    }
    out.resize(out.size() - dstLeft);
    ::iconv_close(cd);
    return out;
}

} // namespace

std::string Cp949FromUtf8(std::string_view utf8) {
    return Convert(utf8, "CP949", "UTF-8");
}

std::string Utf8FromCp949(std::string_view cp949) {
    return Convert(cp949, "UTF-8", "CP949");
}

const std::string& Cp949Literal(std::string_view utf8) {
    // Node-based: a stored string never moves when others are added.
    static std::mutex s_lock;
    static std::map<std::string, std::string, std::less<>> s_texts;
    std::lock_guard lock(s_lock);
    auto it = s_texts.find(utf8);
    if (it == s_texts.end())
        it = s_texts.emplace(std::string(utf8), Cp949FromUtf8(utf8)).first;
    return it->second;
}

} // namespace plat
