#pragma once

#include <string>
#include <utility>
#include <vector>

// The ".menu" files of the windows on the way from the login to the world
// (0 login, 1 server select, 47 server list, 2 character select, 18 deletion
// check, 3 character creation, 4 chat log, 12 message box) with their
// textures: gradient panels with outlines, buttons in three rows (normal,
// hover, pressed) and text labels. Also "interface\\tex\\img_bg.tga", the
// plate under each character-select slot.
std::vector<std::pair<std::string, std::string>> SampleMenus();
