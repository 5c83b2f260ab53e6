#include "app/LoaderThreads.h"

#include "app/Placeholder.h"

// TODO: ObjectLoaderThreadProc and MapLoaderThreadProc in the thread table.

void StartObjectLoader() {
    PlaceholderCall("ObjectLoaderThreadProc()");
}

void StartMapLoader() {
    PlaceholderCall("MapLoaderThreadProc()");
}
