// The base images of the guild skins and of the guild flag.
#include "SampleGuilds.h"
#include "SamplePicture.h"

namespace {

// Added over the armour: black adds nothing. The colour block (0, 0)-(4, 4)
// and the mark area (0, 176)-(16, 192) are framed in dim grey.
std::string GuildSkinBase() {
    SamplePicture p(64, 256);
    p.Fill(0xFF000000u);
    p.Outline(0, 0, 6, 6, 1, 0xFF303030u);
    p.Outline(0, 174, 18, 20, 1, 0xFF303030u);
    p.Rect(0, 0, 4, 4, 0xFF404040u);
    p.Rect(0, 176, 16, 16, 0xFF404040u);
    return p.Tga();
}

// A dark blue cloth; the mark goes to (0, 496)-(16, 512).
std::string GuildFlagBase() {
    SamplePicture p(64, 512);
    p.Gradient(0xFF203060u, 0xFF101830u);
    p.Outline(0, 0, 64, 512, 2, 0xFFC0A040u);
    p.Rect(0, 496, 16, 16, 0xFF808080u);
    return p.Tga();
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleGuildSkinMembers() {
    return {{"etc\\GuildSkinBase.tga", GuildSkinBase()}, {"etc\\GuildFlagBase.tga", GuildFlagBase()}};
}
