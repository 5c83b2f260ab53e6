#pragma once

#include "platform/StoppableSection.h"
#include "platform/Thread.h"

#include <mutex>
#include <stop_token>

class CClientApp;

// The loader threads of the loading stages. Each routine runs its stage on
// its own entry of the thread table and returns 1.
int StartupLoaderThreadProc(CClientApp& app, std::stop_token stop); // LoadMenus, LoadResources
int ObjectLoaderThreadProc(CClientApp& app, std::stop_token stop);  // LoadWorldObjects
int MapLoaderThreadProc(CClientApp& app, std::stop_token stop);     // LoadWorldMap

// Starts the start-up loader (entry 0, above normal priority).
void StartStartupLoader(CClientApp& app);
// Starts the object loader (after SM_LOGINZONE, entry 4); one still running
// is asked to stop and joined first.
void StartObjectLoader(CClientApp& app);
void StartObjectLoader();
// Asks for a map load (after SM_WARP and the world entry, entry 5) and sets
// the loading step to 0. While a map loader runs no second one starts: the
// running one takes the newest request before it reports step 20, so only
// one loader ever writes the world and step 20 belongs to the last request.
void StartMapLoader(CClientApp& app);
void StartMapLoader();
// The map loader's last step: step 20 when no newer map load was asked for
// (true); false when one was, and the loader loads again.
bool FinishMapLoad(CClientApp& app);

// The stop token of the loader on this thread (an empty token elsewhere).
std::stop_token CurrentLoaderStopToken();

// Takes the world lock for a loader: waits while another thread holds it and
// gives up, owning nothing, when the loader is asked to stop.
std::unique_lock<plat::StoppableSection> LockWorldForLoader(const CClientApp& app);
