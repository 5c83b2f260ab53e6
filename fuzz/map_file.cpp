// Fuzzes the ".cdm" map reader and what the map applies of a file it read.
// Seed: fuzz/corpus/map_file/small.cdm, a map of 2 blocks with one record of
// every section.
#include "world/Map.h"
#include "world/MapFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMap::Staging staging;
    std::string error;
    staging.bFileRead = ReadMapFile(data, size, staging.file, error);
    if (staging.bFileRead) {
        const MapFileData& f = staging.file;
        const size_t n = f.header.mapSize;
        if (n < 1 || n > 256 || f.cells.size() != 4 * n * n || f.vertexHeights.size() != (n + 1) * (n + 1) ||
            f.tileCodes.size() != n * n || f.placements.size() != f.header.placementCount ||
            f.decorations.size() > kMapMaxDecorations || f.effects.size() > kMapMaxEffects)
            __builtin_trap();
    }
    g_Map.ApplyStagedMap(1, staging);
    return 0;
}
