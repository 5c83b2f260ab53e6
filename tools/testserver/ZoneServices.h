#pragma once

#include <map>
#include <string>
#include <utility>

// The NPC services of the zone file: what an NPC kind answers to a service
// request, and where a destination of a service kind leads. A kind may have
// both a shop and a service: the request's sub-code 0 asks for its shop,
// sub-code 1 for its service (each falls back on the other when the kind
// has only one).
//   service <npc kind> shop <shop kind> | kind <service kind>
//   teleport <service kind> <line> <map> <cell> | refuse 1|2
class CZoneServices {
public:
    struct Service {
        bool bShop = false;
        int nValue = 0; // the shop kind or the service kind
    };
    struct Destination {
        int nRefusal = 0; // 1 or 2 refuses with that result, 0 goes
        int nMap = 0;
        int nCell = 0;
    };

    static bool IsServiceLine(const std::string& word) { return word == "service" || word == "teleport"; }
    bool Load(const std::string& path, std::string& error);
    const Service* FindService(int nNpcKind, int nSubCode) const;
    // A "service <npc kind> shop <shop kind> | kind <service kind>" line (a
    // zone file's, or one on the server's standard input) sets the NPC
    // kind's service; false for another line.
    bool SetFromLine(const std::string& line);
    const Destination* FindDestination(int nKind, int nLine) const;

private:
    std::map<int, Service> m_Shops;
    std::map<int, Service> m_Services;
    std::map<std::pair<int, int>, Destination> m_Destinations;
};
