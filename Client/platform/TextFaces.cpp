#include "platform/Log.h"
#include "platform/TextEncoding.h"
#include "platform/TextFont.h"

#include <fontconfig/fontconfig.h>
#include <map>
#include <mutex>
#include <strings.h>
#include <tuple>
#include <utility>

namespace plat {
namespace {

// The faces the game names, and the installed families (fonts-nanum) that
// stand in for them.
struct FaceAlias {
    const char* face; // UTF-8
    const char* family;
};
constexpr FaceAlias kFaceAliases[] = {
    {"돋움체", "NanumGothicCoding"}, // fixed pitch
    {"돋움", "NanumGothic"},
    {"굴림체", "NanumGothicCoding"}, // fixed pitch
    {"굴림", "NanumGothic"},
    {"바탕", "NanumMyeongjo"},
    {"HY엽서L", "NanumSquareRound"},
    {"Courier", "NanumGothicCoding"},
    {"Courier New", "NanumGothicCoding"},
};

constexpr const char* kFixedPitchFamily = "NanumGothicCoding";

// What fontconfig offers for a family and weight, preferring faces that
// cover Korean.
FontFile Match(const std::string& family, bool bBold) {
    FontFile file;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return file;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ko"));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return file;
    FcChar8* path = nullptr;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
        file.path = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            file.index = index;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch)
            file.bBold = weight >= FC_WEIGHT_DEMIBOLD;
    }
    FcPatternDestroy(match);
    return file;
}

} // namespace

// fontconfig's configuration parser loses a few blocks once per process,
// and so does D-Bus's message loader under SDL's X11 video driver (the
// screen saver's inhibition); the leak checker of the sanitizer builds is
// told so.
#if defined(__SANITIZE_ADDRESS__)
#define VERHOLT_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VERHOLT_LSAN 1
#endif
#endif
#ifdef VERHOLT_LSAN
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}
#endif

FontFile ResolveFontFace(std::string_view face, int weight, bool bFixedPitch) {
    static std::mutex mutex;
    static std::map<std::tuple<std::string, bool, bool>, FontFile> cache;

    const std::string name = Utf8FromCp949(face);
    const bool bBold = weight >= 600;
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_tuple(name, bBold, bFixedPitch);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;

    std::string family = name;
    for (const FaceAlias& alias : kFaceAliases) {
        if (::strcasecmp(alias.face, name.c_str()) == 0) {
            family = alias.family;
            break;
        }
    }
    if (bFixedPitch && (family == "NanumGothic" || family == name))
        family = kFixedPitchFamily; // proportional or unknown: the fixed-pitch Korean face
    FontFile file = Match(family, bBold);
    if (file.path.empty() && family != "NanumGothic")
        file = Match("NanumGothic", bBold);
    if (file.path.empty())
        LogLine("text: no installed face for \"%s\"", name.c_str());
    cache.emplace(key, file);
    return file;
}

} // namespace plat
