#pragma once

#include <string>
#include <utility>
#include <vector>

// The client lets the windows of a set (4 and 5, 12 and 42, ...) take a
// partner's texture once one of them has loaded it, so the windows of a set
// draw from one picture: this stacks the pictures of each set's windows into
// one, names it in every menu of the set and moves the controls' source
// rectangles with their pictures.
void JoinSharedMenuTextures(std::vector<std::pair<std::string, std::string>>& members);
