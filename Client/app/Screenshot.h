#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Screenshots: their file names and 24-bit BMP files.

// "2020-5-28(13h.28m.7s).bmp" from a local time; the numbers are not padded.
std::string ScreenshotFileName(const std::tm& local);

// Writes the 0xAARRGGBB pixels (rows top-down, width x height) as a 24-bit
// BMP into the disk folder under the name; when a file of that name exists,
// under "<name>-2.bmp", "<name>-3.bmp", ... instead. Returns the name used,
// empty when nothing was written.
std::string SaveScreenshotBmp(const std::string& diskFolder, const std::string& name,
                              const std::vector<uint32_t>& pixels, int width, int height);

// Writes the pixels as a 24-bit BMP at the path, replacing a file there;
// false when it cannot be written.
bool WriteBmpFile(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

// Reads a 24-bit or 32-bit uncompressed BMP file into 0xFFRRGGBB pixels,
// rows top-down; false (nothing read) for another file or one shorter than
// its header says.
bool ReadBmpFile(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height);

// The number of "*.bmp" files in a disk folder (0 when it does not exist).
int CountBmpFiles(const std::string& diskFolder);
