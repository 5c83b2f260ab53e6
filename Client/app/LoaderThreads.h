#pragma once

// The loader threads of the loading stages.
// TODO: the stages themselves; until then the starts are placeholders.

// Starts the object loader (after SM_LOGINZONE) at normal priority.
void StartObjectLoader();
// Starts the map loader (after SM_WARP and the world entry) at normal priority.
void StartMapLoader();
