#include "app/BackgroundLoader.h"

CBackgroundLoader g_BackgroundLoader;

void CBackgroundLoader::OnWorldStart() {
    // TODO: the worker's switch to the world's resources.
}
