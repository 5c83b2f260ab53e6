#pragma once

#include <string>

// "Etc\\Imoticon.tex": the over-head marks, sixteen 64 x 64 cells side by
// side, the second animation frame in the row below.
std::string SampleMarkSheet();
