#pragma once

// Free utilities without a class: the money colour, file helpers, powers of
// two, the run-time random numbers, a text cut and the triangle test.
#include "platform/MathTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The ARGB colour of a money amount in the interface; palette 1 is the
// light one.
uint32_t GetMoneyColor(int64_t nAmount, int nPalette);

// The number of files (and folders) that match the folder text followed by
// the pattern.
int CountFiles(const char* pszFolder, const char* pszPattern);

// When the new file opens for reading: asks the window titled "Verholt" to
// close and puts the new file in the target's place. True on success.
bool ReplaceFileAfterClose(const char* pszTarget, const char* pszNew);

// Scales a point laid out for 800 x 600 to 1024 x 768 beside the margins;
// nothing when a margin is 800 (or 600).
void ScaleTo1024(int& nX, int& nY, int nLeftMargin, int nTopMargin);

// Moves the main window to the centre of its display's work area, keeping
// its size; false without a main window.
bool CenterWindow();

// Reads a disk file whole into the text; true when its whole length was read.
bool ReadWholeFile(const char* pszPath, std::string& text);

// The system's message for the last error (errno), cut to fit the buffer
// with its terminating zero.
void GetLastErrorText(char* pszBuffer, size_t nLength);

// n & (n - 1) is 0 (0 counts as a power of two).
bool IsPowerOfTwo(uint32_t n);
// The smallest power of two not below n, at least 1; 0 when none fits in
// 32 bits.
uint32_t NextPowerOfTwo(uint32_t n);

// a when a equals b, else the lower of the two + rand() modulo (|b - a| + 1).
int RandomInt(int a, int b);
// a when a equals b, else the lower of the two + rand() / 32767 x |b - a|.
float RandomFloat(float a, float b);

// Cuts the text at the token: the head (cleared first, at most nHeadSize - 1
// bytes and a zero) takes what comes before it and the text keeps what
// follows. With an empty token, or one that does not occur, the head takes
// the whole text and the text stays.
void CutAtToken(std::string& text, char* pszHead, size_t nHeadSize, std::string_view token);

// The name of a surface format code ("D3DFMT_A8R8G8B8"); "D3DFMT_UNKNOWN"
// for a code without one.
const char* GetFormatName(uint32_t nFormat);

// Whether the file opens for reading.
bool FileExists(const char* pszPath);

// Ray/triangle test, both sides; determinants below 0.0001 count as
// parallel. Distance t along the direction and barycentric u, v of the hit
// (each pointer may be null).
bool IntersectRayTriangle(const plat::Vec3& origin, const plat::Vec3& direction, const plat::Vec3& a,
                          const plat::Vec3& b, const plat::Vec3& c, float* pT, float* pU, float* pV);
