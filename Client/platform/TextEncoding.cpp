#include "platform/TextEncoding.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <mutex>

namespace plat {
namespace {

// One converter per direction and thread, opened on first use: text is
// converted every frame, and opening a converter costs more than using it.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(::iconv_open(to, from)) {}
    ~Converter() {
        if (IsOpen())
            ::iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return m_cd; }

private:
    iconv_t m_cd;
};

std::string Convert(std::string_view in, const Converter& converter) {
    if (!converter.IsOpen())
        return std::string(in);
    iconv_t cd = converter.Handle();
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial state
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
        // An invalid or cut sequence: one '?' for its first byte. The converter
        // may already have stepped over an unassigned character.
        *dst++ = '?';
        --dstLeft;
        if (srcLeft == 0)
            break;
        ++src;
        --srcLeft;
    }
    out.resize(out.size() - dstLeft);
    return out;
}

} // namespace

std::string Cp949FromUtf8(std::string_view utf8) {
    thread_local const Converter t_converter("CP949", "UTF-8");
    return Convert(utf8, t_converter);
}

std::string Utf8FromCp949(std::string_view cp949) {
    thread_local const Converter t_converter("UTF-8", "CP949");
    return Convert(cp949, t_converter);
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
