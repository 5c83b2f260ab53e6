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

// Kinds of a loading job.
constexpr int kJobWorldMap = 0;     // LoadWorldMap
constexpr int kJobResources = 1;    // LoadResources
constexpr int kJobMenus = 2;        // LoadMenus
constexpr int kJobWorldObjects = 3; // LoadWorldObjects

// Starts one loading stage by job kind on its own loader thread (entry 2).
// The job is busy until the stage ends; false while a job is busy, for an
// unknown kind or when no thread starts.
bool StartLoadingJob(CClientApp& app, int nKind);
bool IsLoadingJobBusy();
// The job entry's routine: the stage of the kind, then the busy flag cleared.
int LoadingJobThreadProc(CClientApp& app, int nKind, std::stop_token stop);
// A loader routine whose stage does nothing, and one that only returns 1.
int EmptyStageThreadProc(CClientApp& app, std::stop_token stop);
int IdleThreadProc(CClientApp& app, std::stop_token stop);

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
