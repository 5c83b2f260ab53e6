#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// The guild cache of server group 0: "NGuild/0/Info.dat" with the sample
// guild 7 and its mark "NGuild/0/7.bmp". False (with a reason) when a file
// cannot be written.
bool WriteSampleGuilds(const std::filesystem::path& folder, std::string& error);

// Pack members: the guild skin and guild flag base images.
std::vector<std::pair<std::string, std::string>> SampleGuildSkinMembers();
