/*
 * Turns the bytes of a ".cdm" map into a MapFileData and back. Reading moves a bounded cursor
 * through the header and then the sections in file order. No section stores its own length: the
 * sizes come from the header's map size and counts, so one wrong count shifts all that follows.
 * The first section that does not fit ends the read and is named in the error. Writing repeats the
 * same order by hand, so a change of layout has to be made on both sides.
 */
#include "world/MapFile.h"

#include <cstring>

namespace {

// A bounded cursor over the file image.
class MapReader {
public:
    // Keeps only the pointer, so the image must outlive the reader.
    MapReader(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}

    size_t Position() const { return m_nPos; }
    size_t Remaining() const { return m_nSize - m_nPos; }

    // Copies count records of recordSize bytes; false (nothing read) when
    // fewer bytes remain.
    bool Read(void* pDest, size_t count, size_t recordSize) {
        // Dividing the remaining bytes avoids an overflow in count * recordSize. With 10 bytes
        // left and records of 4, 10 / 4 = 2, so a count of 3 is refused.
        if (recordSize != 0 && count > Remaining() / recordSize)
            return false;
        const size_t n = count * recordSize;
        // An empty section may come with a null destination, which memcpy must not be given.
        if (n != 0)
            std::memcpy(pDest, m_pData + m_nPos, n);
        m_nPos += n;
        return true;
    }
    bool Skip(size_t count, size_t recordSize) {
        if (recordSize != 0 && count > Remaining() / recordSize)
            return false;
        m_nPos += count * recordSize;
        return true;
    }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};

// The count is checked before the resize, so a huge count in a short file fails without a huge
// allocation.
template <typename T> bool ReadSection(MapReader& reader, std::vector<T>& out, size_t count) {
    if (count > reader.Remaining() / sizeof(T))
        return false;
    out.resize(count);
    return reader.Read(out.data(), count, sizeof(T));
}

// Reads count records, keeping the first max of them.
template <typename T>
bool ReadCapped(MapReader& reader, std::vector<T>& out, size_t count, size_t max, int& nDropped) {
    // The surplus is still skipped, so the next section starts at the right byte. With 1030
    // decorations and a maximum of 1024, 1024 are kept, 6 are dropped and 6 * 24 = 144 bytes are
    // passed over.
    const size_t kept = count < max ? count : max;
    if (!ReadSection(reader, out, kept))
        return false;
    nDropped = static_cast<int>(count - kept);
    return reader.Skip(count - kept, sizeof(T));
}

// Copies the memory image as it stands, so T must be laid out exactly as in the file.
template <typename T> void Append(std::string& out, const T* p, size_t count) {
    out.append(reinterpret_cast<const char*>(p), count * sizeof(T));
}

} // namespace

bool ReadMapFile(const uint8_t* pData, size_t nSize, MapFileData& out, std::string& error) {
    MapReader reader(pData, nSize);
    if (!reader.Read(&out.header, 1, sizeof(MapFileHeader))) {
        error = "the header is cut short";
        return false;
    }
    const size_t n = out.header.mapSize;
    if (n < 1 || n > kMapMaxSize) {
        error = "map size " + std::to_string(n) + " is outside 1..256";
        return false;
    }
    const MapFileHeader& h = out.header;
    static const char* const kSection[10] = {"cells",       "vertex heights", "vertex colours", "tile codes",
                                             "placements",  "section 6",      "section 7",      "decorations",
                                             "map effects", "gate table"};
    // Remembers the section being read, so that the error after the chain can name it. Each later
    // step is guarded by ok, which keeps k at the section that failed.
    int k = 0;
    auto start = [&](int section) {
        k = section;
        out.sectionOffset[section] = static_cast<uint32_t>(reader.Position());
    };
    bool ok = true;
    start(0);
    // For N = 2 this reads 4 * 4 = 16 cells, followed by 9 heights, 27 colour bytes and 4 tile
    // codes.
    ok = ReadSection(reader, out.cells, 2 * n * 2 * n);
    if (ok) {
        start(1);
        ok = ReadSection(reader, out.vertexHeights, (n + 1) * (n + 1));
    }
    if (ok) {
        start(2);
        ok = ReadSection(reader, out.vertexColours, (n + 1) * (n + 1) * 3);
    }
    if (ok) {
        start(3);
        ok = ReadSection(reader, out.tileCodes, n * n);
    }
    if (ok) {
        start(4);
        ok = ReadSection(reader, out.placements, h.placementCount);
    }
    if (ok) {
        start(5);
        ok = reader.Skip(h.skip16Count, 16);
    }
    if (ok) {
        start(6);
        ok = reader.Skip(h.skip20Count, 20);
    }
    if (ok) {
        start(7);
        ok = ReadCapped(reader, out.decorations, h.decorationCount, kMapMaxDecorations,
                        out.nDroppedDecorations);
    }
    if (ok) {
        start(8);
        ok = ReadCapped(reader, out.effects, h.effectCount, kMapMaxEffects, out.nDroppedEffects);
    }
    if (ok) {
        start(9);
        // The gate table has a fixed size of 9 pairs of int32_t, 72 bytes, and no count in the
        // header.
        ok = reader.Read(out.gates, 1, sizeof(out.gates));
    }
    if (!ok) {
        error = std::string("the ") + kSection[k] + " are cut short";
        return false;
    }
    return true;
}

// Works on a copy of the header, so the caller's counts stay as they were. The counts are 16-bit
// fields, so each counted section must hold at most 65535 records, and the grids must already
// match mapSize.
std::string WriteMapFile(const MapFileData& map, int nSkip16, int nSkip20) {
    MapFileHeader h = map.header;
    h.placementCount = static_cast<uint16_t>(map.placements.size());
    h.decorationCount = static_cast<uint16_t>(map.decorations.size());
    h.effectCount = static_cast<uint16_t>(map.effects.size());
    h.skip16Count = static_cast<uint16_t>(nSkip16);
    h.skip20Count = static_cast<uint16_t>(nSkip20);
    std::string out;
    Append(out, &h, 1);
    Append(out, map.cells.data(), map.cells.size());
    Append(out, map.vertexHeights.data(), map.vertexHeights.size());
    Append(out, map.vertexColours.data(), map.vertexColours.size());
    Append(out, map.tileCodes.data(), map.tileCodes.size());
    Append(out, map.placements.data(), map.placements.size());
    // Filler of the right record size; ReadMapFile skips these bytes without looking at them.
    for (int i = 0; i < nSkip16; ++i)
        out.append(16, static_cast<char>(0xA6));
    for (int i = 0; i < nSkip20; ++i)
        out.append(20, static_cast<char>(0xA7));
    Append(out, map.decorations.data(), map.decorations.size());
    Append(out, map.effects.data(), map.effects.size());
    Append(out, &map.gates[0][0], kMapGateCount * 2);
    return out;
}

MapFileData BlankMapFile(int nSize) {
    MapFileData map;
    const size_t n = static_cast<size_t>(nSize);
    map.header.mapSize = static_cast<uint16_t>(nSize);
    map.cells.assign(2 * n * 2 * n, HeightCell{});
    map.vertexHeights.assign((n + 1) * (n + 1), 0);
    map.vertexColours.assign((n + 1) * (n + 1) * 3, 0);
    map.tileCodes.assign(n * n, 0);
    for (auto& gate : map.gates)
        gate[0] = gate[1] = -1;
    return map;
}
