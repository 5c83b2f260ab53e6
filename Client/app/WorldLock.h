#pragma once

#include "platform/StoppableSection.h"

// The world lock: the map, the player table and the effect lists belong to
// whoever holds it. The main thread holds it around its per-frame update
// (message dispatch included) and its scene render; a loader thread holds it
// while it changes world state. Nobody holds it while waiting for the main
// thread. A loader waiting for it gives up when it is asked to stop.
extern plat::StoppableSection g_csWorld;
