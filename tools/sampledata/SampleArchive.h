#pragma once

#include <string>
#include <utility>
#include <vector>

// The members of the sample "main.cvf": path inside the archive ('\\'
// between folders) and bytes. Each reader's data is added here.
std::vector<std::pair<std::string, std::string>> SampleMembers();

// What is wrong with the members: a path twice (letter case and '/' ignored)
// or an id twice in one section of an id-keyed text table (messages,
// interface strings, job names); empty when nothing.
std::string SampleMembersError(const std::vector<std::pair<std::string, std::string>>& members);

// Builds the archive beside diskPath and renames it into place.
bool WriteSampleArchive(const std::string& diskPath, std::string& error);

// The cursor pictures "etc\\cursor\\<kind>.tga": a 32 x 32 arrow in a
// colour of its own per kind, 32-bit TGA.
constexpr int kSampleCursorCount = 12;
std::string SampleCursorPicture(int kind);

// The sample "Verholt.ini".
std::string SampleSettingsText();
