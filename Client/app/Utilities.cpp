/*
 * Small helpers that keep no state of their own between calls: money colours, disk files, powers
 * of two, random numbers, a text cut, surface format names and a ray test. Those that open or
 * rename a file pass its path through plat::ResolveDiskPath first, and ReplaceFileAfterClose
 * relies on FileExists before it touches anything. Failure is reported by the return value, except
 * in GetLastErrorText and CutAtToken, which do nothing without a buffer.
 */
#include "app/Utilities.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "platform/DiskPath.h"
#include "platform/MathOps.h"
#include "platform/ProgramWindows.h"
#include "platform/Random.h"
#include "platform/Window.h"
#include "platform/WindowCentre.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

uint32_t GetMoneyColor(int64_t nAmount, int nPalette) {
    const bool bLight = nPalette == 1;
    // The limits are tested from the largest down, so the first hit decides. 100000 stops at the
    // green line, while 99999 passes it and the next test and takes the last colour. Negative
    // amounts share the colour of those below 10000.
    if (nAmount > 99999999)
        return bLight ? 0xFFFF0011u : 0xFFFF1111u;
    if (nAmount > 9999999)
        return bLight ? 0xFFFF9911u : 0xFFCC6011u;
    if (nAmount > 999999)
        return bLight ? 0xFFFFAAFFu : 0xFFC300BFu;
    if (nAmount >= 100000)
        return bLight ? 0xFF00FF00u : 0xFF00AA00u;
    if (nAmount < 10000)
        return bLight ? 0xFFFFFFFFu : 0xFF000000u;
    return bLight ? 0xFF70FFFFu : 0xFF333EFFu;
}

int CountFiles(const char* pszFolder, const char* pszPattern) {
    return Player_Manager::CountFiles(pszFolder, pszPattern);
}

// The replacement is tested before the close message goes out, so a missing one leaves both the
// window and the target alone.
bool ReplaceFileAfterClose(const char* pszTarget, const char* pszNew) {
    if (pszTarget == nullptr || pszNew == nullptr || !FileExists(pszNew))
        return false;
    plat::CurrentProgramWindows().Post("Verholt", plat::kMsgClose, 0, 0);
    // One rename puts the new file in place: the target is the old file or
    // the new one, never gone.
    const std::string target = plat::ResolveDiskPath(pszTarget);
    const std::string source = plat::ResolveDiskPath(pszNew);
    // A failed rename, for example across file systems, gives false although the window has
    // already been asked to close.
    return std::rename(source.c_str(), target.c_str()) == 0;
}

// With no left margin an x of 400 becomes 1024 * 400 / 800 = 512; with a margin of 200 it becomes
// 824 * 400 / 600 = 549, the fraction dropped. The product is 64 bits wide so that large
// coordinates do not overflow, and the margin tests keep the divisor from being 0.
void ScaleTo1024(int& nX, int& nY, int nLeftMargin, int nTopMargin) {
    if (nLeftMargin != 800)
        nX = static_cast<int>(static_cast<int64_t>(1024 - nLeftMargin) * nX / (800 - nLeftMargin));
    if (nTopMargin != 600)
        nY = static_cast<int>(static_cast<int64_t>(768 - nTopMargin) * nY / (600 - nTopMargin));
}

bool CenterWindow() {
    return plat::CentreMainWindow();
}

// The text is emptied first, even for a null path, and after a read error it holds the part read
// so far, so callers must look at the result.
bool ReadWholeFile(const char* pszPath, std::string& text) {
    text.clear();
    if (pszPath == nullptr)
        return false;
    std::FILE* f = std::fopen(plat::ResolveDiskPath(pszPath).c_str(), "rb");
    if (f == nullptr)
        return false;
    // Stays -1 when the end can not be found, which makes the final check fail even if the bytes
    // were read.
    long nLength = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        nLength = std::ftell(f);
    std::rewind(f);
    char piece[1023];
    size_t nRead = 0;
    // A file of 2500 bytes arrives as pieces of 1023, 1023 and 454; the read that gives 0 ends the
    // loop, at the end of the file or on an error, and ferror tells the two apart.
    while ((nRead = std::fread(piece, 1, sizeof(piece), f)) > 0)
        text.append(piece, nRead);
    const bool bError = std::ferror(f) != 0;
    std::fclose(f);
    return !bError && nLength >= 0 && text.size() == static_cast<size_t>(nLength);
}

// Call it straight after the failing call, since other library calls may change errno. A buffer of
// 5 bytes gets 4 of the message and the zero.
void GetLastErrorText(char* pszBuffer, size_t nLength) {
    if (pszBuffer == nullptr || nLength == 0)
        return;
    const std::string message = std::generic_category().message(errno);
    const size_t n = std::min(message.size(), nLength - 1);
    std::memcpy(pszBuffer, message.data(), n);
    pszBuffer[n] = '\0';
}

bool IsPowerOfTwo(uint32_t n) {
    // Subtracting 1 flips the lowest set bit and those below it: 16 & 15 is 0, 12 & 11 is 8. For 0
    // the unsigned subtraction wraps and the result is still 0.
    return (n & (n - 1)) == 0;
}

uint32_t NextPowerOfTwo(uint32_t n) {
    // Above the top bit p would be shifted out to 0 and the loop below would not end.
    if (n > 0x80000000u)
        return 0;
    uint32_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

int RandomInt(int a, int b) {
    if (a == b)
        return a;
    // From the lower bound, so that the result lies between a and b.
    const int64_t low = std::min(a, b);
    // Both ends belong to the span, and 64 bits hold it even between the extreme ints. For 3 and 7
    // it is 5, so a rand value of 12 gives 3 + 2 = 5.
    const int64_t span = std::llabs(static_cast<int64_t>(b) - a) + 1;
    return static_cast<int>(low + plat::CrtRand() % span);
}

float RandomFloat(float a, float b) {
    if (a == b)
        return a;
    return std::min(a, b) + static_cast<float>(plat::CrtRand()) * (1.0f / 32767.0f) * std::abs(b - a);
}

void CutAtToken(std::string& text, char* pszHead, size_t nHeadSize, std::string_view token) {
    if (pszHead == nullptr || nHeadSize == 0)
        return;
    auto putHead = [&](std::string_view head) {
        std::memset(pszHead, 0, nHeadSize);
        const size_t n = std::min(head.size(), nHeadSize - 1);
        std::memcpy(pszHead, head.data(), n);
    };
    // find places an empty token at 0, which would count as a hit, so it is sorted out beforehand.
    const size_t at = token.empty() ? std::string::npos : text.find(token);
    if (at == std::string::npos) {
        putHead(text);
        return;
    }
    // The head is a view into the text and must be copied before the erase. "ab;cd" cut at ";"
    // gives the head "ab" and leaves "cd"; what a short buffer can not take of the head is lost.
    putHead(std::string_view(text).substr(0, at));
    text.erase(0, at + token.size());
}

const char* GetFormatName(uint32_t nFormat) {
    // The first letter goes into the lowest byte, so DXT1 is 0x31545844. The step through uint8_t
    // keeps a negative char from filling the higher bytes.
    constexpr auto FourCc = [](char a, char b, char c, char d) {
        return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
               static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
    };
    struct FormatName {
        uint32_t code;
        const char* name;
    };
    static constexpr FormatName kNames[] = {
        {0, "D3DFMT_UNKNOWN"},
        {20, "D3DFMT_R8G8B8"},
        {21, "D3DFMT_A8R8G8B8"},
        {22, "D3DFMT_X8R8G8B8"},
        {23, "D3DFMT_R5G6B5"},
        {24, "D3DFMT_X1R5G5B5"},
        {25, "D3DFMT_A1R5G5B5"},
        {26, "D3DFMT_A4R4G4B4"},
        {27, "D3DFMT_R3G3B2"},
        {28, "D3DFMT_A8"},
        {29, "D3DFMT_A8R3G3B2"},
        {30, "D3DFMT_X4R4G4B4"},
        {31, "D3DFMT_A2B10G10R10"},
        {34, "D3DFMT_G16R16"},
        {40, "D3DFMT_A8P8"},
        {41, "D3DFMT_P8"},
        {50, "D3DFMT_L8"},
        {51, "D3DFMT_A8L8"},
        {52, "D3DFMT_A4L4"},
        {60, "D3DFMT_V8U8"},
        {61, "D3DFMT_L6V5U5"},
        {62, "D3DFMT_X8L8V8U8"},
        {63, "D3DFMT_Q8W8V8U8"},
        {64, "D3DFMT_V16U16"},
        {65, "D3DFMT_W11V11U10"},
        {67, "D3DFMT_A2W10V10U10"},
        {FourCc('U', 'Y', 'V', 'Y'), "D3DFMT_UYVY"},
        {FourCc('Y', 'U', 'Y', '2'), "D3DFMT_YUY2"},
        {FourCc('D', 'X', 'T', '1'), "D3DFMT_DXT1"},
        {FourCc('D', 'X', 'T', '2'), "D3DFMT_DXT2"},
        {FourCc('D', 'X', 'T', '3'), "D3DFMT_DXT3"},
        {FourCc('D', 'X', 'T', '4'), "D3DFMT_DXT4"},
        {FourCc('D', 'X', 'T', '5'), "D3DFMT_DXT5"},
        {70, "D3DFMT_D16_LOCKABLE"},
        {71, "D3DFMT_D32"},
        {73, "D3DFMT_D15S1"},
        {75, "D3DFMT_D24S8"},
        {77, "D3DFMT_D24X8"},
        {79, "D3DFMT_D24X4S4"},
        {80, "D3DFMT_D16"},
        {100, "D3DFMT_VERTEXDATA"},
        {101, "D3DFMT_INDEX16"},
        {102, "D3DFMT_INDEX32"},
    };
    for (const FormatName& f : kNames)
        if (f.code == nFormat)
            return f.name;
    return "D3DFMT_UNKNOWN";
}

bool FileExists(const char* pszPath) {
    if (pszPath == nullptr)
        return false;
    std::FILE* f = std::fopen(plat::ResolveDiskPath(pszPath).c_str(), "rb");
    if (f == nullptr)
        return false;
    std::fclose(f);
    return true;
}

// Möller-Trumbore test. From (0.25, 0.25, -1) along (0, 0, 1) the triangle (0,0,0), (1,0,0),
// (0,1,0) gives det -1, turned to 1, then u = v = 0.25 and t = 1. The sign of t is not tested, so
// a plane behind the origin also counts as hit, with a negative t. On false the outputs stay
// untouched.
bool IntersectRayTriangle(const plat::Vec3& origin, const plat::Vec3& direction, const plat::Vec3& a,
                          const plat::Vec3& b, const plat::Vec3& c, float* pT, float* pU, float* pV) {
    const plat::Vec3 e1 = plat::Subtract(b, a);
    const plat::Vec3 e2 = plat::Subtract(c, a);
    const plat::Vec3 p = plat::Cross(direction, e2);
    float det = plat::Dot(e1, p);
    plat::Vec3 s;
    if (det > 0.0f) {
        s = plat::Subtract(origin, a);
    } else {
        // Seen from the other side det is negative; turning s along with it keeps the signs of u,
        // v and t, so one set of range checks serves both sides.
        s = plat::Subtract(a, origin);
        det = -det;
    }
    if (det < 0.0001f)
        return false;
    float u = plat::Dot(s, p);
    if (u < 0.0f || u > det)
        return false;
    const plat::Vec3 q = plat::Cross(s, e1);
    float v = plat::Dot(direction, q);
    if (v < 0.0f || u + v > det)
        return false;
    // u and v were compared with det itself, so the division is left until a hit is certain.
    const float inv = 1.0f / det;
    if (pT != nullptr)
        *pT = plat::Dot(e2, q) * inv;
    if (pU != nullptr)
        *pU = u * inv;
    if (pV != nullptr)
        *pV = v * inv;
    return true;
}
