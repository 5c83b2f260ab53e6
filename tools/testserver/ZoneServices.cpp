/*
 * Keeps three lookup tables that say what an NPC kind serves and where a teleport leads. Load
 * fills them line by line from the zone file, and SetFromLine can replace one NPC kind's entry
 * later. The two Find methods only read, and return pointers into the maps, or null when there is
 * no entry.
 */
#include "ZoneServices.h"

#include "ZoneFile.h"

#include <cstdio>
#include <cstring>

bool CZoneServices::Load(const std::string& path, std::string& error) {
    return ForEachZoneLine(path, error, [&](const std::string& where, const std::vector<std::string>& w) {
        if (w[0] == "service") {
            Service s;
            int kind = 0;
            if (w.size() != 4 || (w[2] != "shop" && w[2] != "kind") || !ParseZoneInt(w[1], 0, 65535, kind) ||
                !ParseZoneInt(w[3], 0, 255, s.nValue)) {
                error = where + "service <npc kind> shop <shop kind> | kind <service kind>";
                return false;
            }
            s.bShop = w[2] == "shop";
            (s.bShop ? m_Shops : m_Services)[kind] = s;
        } else if (w[0] == "teleport") {
            Destination d;
            int kind = 0, line = 0;
            // The word count is tested first, so w[1] to w[4] exist when read. A refuse line
            // leaves map and cell at 0; any other leaves nRefusal at 0, which means the teleport
            // goes.
            const bool ok =
                w.size() == 5 && ParseZoneInt(w[1], 0, 255, kind) && ParseZoneInt(w[2], 0, 255, line) &&
                (w[3] == "refuse"
                     ? ParseZoneInt(w[4], 1, 2, d.nRefusal)
                     : ParseZoneInt(w[3], 0, 255, d.nMap) && ParseZoneInt(w[4], 0, 0x7FFFFFFF, d.nCell));
            if (!ok) {
                error = where + "teleport <service kind> <line> <map> <cell> | refuse 1|2";
                return false;
            }
            m_Destinations[{kind, line}] = d;
        }
        return true;
    });
}

bool CZoneServices::SetFromLine(const std::string& line) {
    char what[8] = {};
    int kind = 0, value = 0;
    char rest = 0;
    // The last %c catches trailing text: "service 12 shop 3 x" converts four fields and is
    // refused, while exactly three pass. %7s leaves room for the terminator in what.
    if (std::sscanf(line.c_str(), "service %d %7s %d %c", &kind, what, &value, &rest) != 3 || kind < 0 ||
        kind > 65535 || value < 0 || value > 255 ||
        (std::strcmp(what, "shop") != 0 && std::strcmp(what, "kind") != 0))
        return false;
    const bool bShop = std::strcmp(what, "shop") == 0;
    (bShop ? m_Shops : m_Services)[kind] = Service{bShop, value};
    std::printf("testserver: npc kind %d now serves %s %d\n", kind, what, value);
    std::fflush(stdout);
    return true;
}

const CZoneServices::Service* CZoneServices::FindService(int nNpcKind, int nSubCode) const {
    const auto shop = m_Shops.find(nNpcKind);
    const auto service = m_Services.find(nNpcKind);
    const Service* pShop = shop == m_Shops.end() ? nullptr : &shop->second;
    const Service* pService = service == m_Services.end() ? nullptr : &service->second;
    // Any sub-code other than 0 looks for the service first, so 2 acts like 1.
    if (nSubCode == 0)
        return pShop != nullptr ? pShop : pService;
    return pService != nullptr ? pService : pShop;
}

const CZoneServices::Destination* CZoneServices::FindDestination(int nKind, int nLine) const {
    const auto it = m_Destinations.find({nKind, nLine});
    return it == m_Destinations.end() ? nullptr : &it->second;
}
