#pragma once

#include <string>
#include <utility>
#include <vector>

// The map objects: "Obj\\Data" meshes, textures and an animation, the
// models "Obj\\%04d.fnx_obj" the sample maps place (a house, a windmill, a
// swaying tree, a sign with a texture cycle, a fountain with a sound and
// spray, a tower with its far model), "Obj\\info.dat", the resource lists
// "Map\\1.mif" and "Map\\2.mif", the selection marker "Etc\\SelectPoint"
// and the dropped items' box, coin meshes and coin texture.
std::vector<std::pair<std::string, std::string>> SampleObjectMembers();
