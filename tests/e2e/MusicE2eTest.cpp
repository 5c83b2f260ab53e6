// The background music on the login road: "loading.mp3" from the start to
// the login screen and the character choice, "main.mp3" once the sample
// map 1 has loaded, "loading.mp3" again after the game menu's logout to the
// character choice. The client runs on the recording sound device, which
// logs each track it opens.
#include "SampleRoad.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace {

using e2e::ReadText;

constexpr const char* kMusicIntoTheWorld = R"(frames 5
click 2 0
click 2 9
wait mode 2
frames 20
mark world
key Escape
frames 5
key Escape
wait window 11
click 11 3
wait window 12
click 12 1
wait screen 2
wait window 2
mark characters
close
)";

// The tracks opened, in order, with the script marks between them.
std::vector<std::string> TracksAndMarks(const std::string& err) {
    std::vector<std::string> out;
    const std::regex line("music: opened ([^ ]+)|script: mark ([a-z]+)");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), line); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].matched ? (*it)[1].str() : "mark " + (*it)[2].str());
    return out;
}

TEST(MusicE2eTest, LoginScreenMapOneAndTheLogoutPlayTheirTracks) {
    e2e::SampleRoad road{"verholt-e2e-music"};
    ASSERT_TRUE(road.StartServer());
    ASSERT_TRUE(road.StartClient(std::string(e2e::kToCharacterSelect) + "mark select\n" + kMusicIntoTheWorld,
                                 "record", {e2e::kNullGfx}));
    ASSERT_TRUE(road.client.WaitForExit(2 * e2e::kStartTimeoutMs)) << "the client did not end\n"
                                                                   << ReadText(road.clientLog);
    const std::string err = ReadText(road.clientLog);
    EXPECT_EQ(road.client.ExitCode(), 0) << err;
    EXPECT_EQ(TracksAndMarks(err), (std::vector<std::string>{"loading.mp3", "mark select", "main.mp3",
                                                             "mark world", "loading.mp3", "mark characters"}))
        << err;
    const std::string errors = ReadText(road.game / "error.log");
    EXPECT_EQ(errors.find("Error"), std::string::npos) << errors;
}

} // namespace
