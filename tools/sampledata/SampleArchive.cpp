/*
 * Builds a sample pack archive, and a settings text to go with it, from content made in code.
 * SampleMembers gathers pairs of path and data into one list, and SampleMembersError looks for
 * clashes in it. WriteSampleArchive runs that check before it touches the disk, then fills a
 * temporary file through AddMember and renames it to the target only when each member went in.
 * SampleSettingsText stands apart from this and takes most of its server values from a default
 * CServerSettings.
 */
#include "SampleArchive.h"
#include "SampleCharacters.h"
#include "SampleCombatText.h"
#include "SampleEffects.h"
#include "SampleEnvironment.h"
#include "SampleGuide.h"
#include "SampleGuilds.h"
#include "SampleItems.h"
#include "SampleMaps.h"
#include "SampleMenus.h"
#include "SampleNpcTalk.h"
#include "SampleObjects.h"
#include "SampleOverheads.h"
#include "SamplePlayers.h"
#include "SampleSkills.h"
#include "SampleSounds.h"
#include "SampleStartup.h"
#include "SampleTexts.h"
#include "SampleTitle.h"
#include "SampleUpgrade.h"

#include "app/ServerSettings.h"
#include "pack/PackArchive.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <unistd.h>

namespace {

// Text tables are written with carriage-return line-feed line ends, as the
// game's data has them: a line-feed-only empty line would end the table.
std::string LanguageConvertTable() {
    return "// LanguageConvert rules: no\tmatch\tkind (1 folder, 2 file name)\tfolder\tfile name\r\n"
           "// no rules in the sample data\r\n";
}

// Stores one member under its full path, making the folders on the way. "etc\cursor\0.tga" enters
// "etc", then "cursor", and adds "0.tga" there. Only the backslash separates folders. After the
// first failed step the rest is skipped and the result is false.
bool AddMember(CPackArchive& archive, const std::string& path, const std::string& data) {
    // The previous member left the archive in its own folder, so each one starts again from the
    // root.
    bool ok = archive.ChangeDir("/") == 1;
    size_t start = 0;
    for (size_t sep = path.find('\\'); ok && sep != std::string::npos; sep = path.find('\\', start)) {
        const std::string dir = path.substr(start, sep - start);
        // Many members share a folder such as "sound", so this relies on MakeDir answering 1 for a
        // folder that already exists.
        ok = archive.MakeDir(dir.c_str()) == 1 && archive.ChangeDir(dir.c_str()) == 1;
        start = sep + 1;
    }
    // Here start is just past the last backslash, or 0 when there is none, so what remains is the
    // plain file name.
    return ok && archive.AddData(path.substr(start).c_str(), data.data(), static_cast<int>(data.size())) == 1;
}

// The chat filter's word list: one word a line; the first two words only
// refuse names; an empty line would end the list.
std::string FilterWordList() {
    // The Korean words are written as UTF-8 in this source and converted to code page 949 for the
    // table.
    return plat::Cp949FromUtf8("GM\r\n"
                               "운영자\r\n"
                               "badword\r\n"
                               "바보\r\n");
}

} // namespace

// The order of this list is the order in which members enter the archive. Nothing is compared
// here; a path produced twice is found later by SampleMembersError.
std::vector<std::pair<std::string, std::string>> SampleMembers() {
    std::vector<std::pair<std::string, std::string>> members = {
        {"LanguageConvert_eng.dat", LanguageConvertTable()},
        {"sound\\ATTR.dat", SampleSoundAttributes()},
        {"Etc\\ftr.dat", FilterWordList()},
    };
    for (int n : kSampleSoundNumbers) {
        char name[32];
        // Numbers are padded to four digits: 7 gives "sound\0007.wav".
        std::snprintf(name, sizeof(name), "sound\\%04d.wav", n);
        members.emplace_back(name, SampleWave(n));
    }
    for (int kind = 0; kind < kSampleCursorCount; ++kind)
        members.emplace_back("etc\\cursor\\" + std::to_string(kind) + ".tga", SampleCursorPicture(kind));
    // Moving hands over the strings' buffers, so member data is not copied on its way into the
    // list. The loops that follow work in the same way.
    for (auto& member : SampleCharacterTextures())
        members.push_back(std::move(member));
    for (auto& member : SampleCharacterMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleTextTables())
        members.push_back(std::move(member));
    for (auto& member : SampleMenus())
        members.push_back(std::move(member));
    for (auto& member : SampleStartupMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleItemMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleUpgradeMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleTitleMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleMapMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleEnvironmentMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleEffectMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleGuildSkinMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleCombatTextMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleOverheadMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleSkillMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleObjectMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleNpcTalkMembers())
        members.push_back(std::move(member));
    for (auto& member : SampleGuideMembers())
        members.push_back(std::move(member));
    return members;
}

std::string SampleSettingsText() {
    // Section "Ruvo" with the client's defaults; section "Server" with the
    // values the local test server uses.
    const CServerSettings server;
    char text[1536];
    // The arguments must stay in the order of the placeholders. The output is cut at 1535
    // characters, so added lines have to fit or the end of the text is lost. The two signed check
    // values are cast to unsigned for %08X: -1 would appear as 0xFFFFFFFF.
    std::snprintf(text, sizeof(text),
                  "[Ruvo]\r\nscreen=2\r\nwindowmode=0\r\nBGMSound=1\r\nEffectSound=1\r\nsysmouse=1\r\n"
                  "shadow=1\r\neffect=1\r\nGameType=0\r\nLanguage=0\r\n"
                  "[Server]\r\nLoginAddress=%s\r\nTestLoginAddress=%s\r\nLoginPort=%d\r\n"
                  "CipherSeed=0x%08X\r\nCipherMultiplier=0x%08X\r\nCipherAddend=0x%08X\r\nCipherFactor=%u\r\n"
                  "CipherShift=%u\r\nAccountCheckFirst=0x%08X\r\nAccountCheckRelogin=0x%08X\r\n"
                  "LaunchTokenLetters=%s\r\nVersionSite=%s\r\nVersionWord=%s\r\n"
                  // The test server's web stand-in on its default port.
                  "ItemMallAddress=http://127.0.0.1:3180/mall/login\r\n"
                  "BillingPageAddress=http://127.0.0.1:3180/billing\r\n",
                  "127.0.0.1", "127.0.0.1", 3100, server.dwCipherSeed, server.dwCipherMultiplier,
                  server.dwCipherAddend, server.dwCipherFactor, server.dwCipherShift,
                  static_cast<uint32_t>(server.nAccountCheckFirst),
                  static_cast<uint32_t>(server.nAccountCheckRelogin), server.strLaunchTokenLetters.c_str(),
                  server.strVersionSite.c_str(), server.strVersionWord2.c_str());
    return text;
}

// Returns a description of the first clash found, or an empty string when there is none.
std::string SampleMembersError(const std::vector<std::pair<std::string, std::string>>& members) {
    // Pieces of the sample are written apart: one path twice, or one id twice
    // in a section of a text table, means one of them never shows.
    std::set<std::string> paths;
    for (const auto& [path, data] : members) {
        // Case and slash direction are evened out before comparing, so "Etc/ftr.dat" and
        // "etc\FTR.dat" count as the same path. The message still shows the path as given.
        std::string key = path;
        // The lambda takes an unsigned char because std::tolower is undefined for negative values,
        // which bytes above 127 can be in a plain char.
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::replace(key.begin(), key.end(), '/', '\\');
        if (!paths.insert(key).second)
            return "two members named " + path;
        // The id-keyed text tables: ":\t<id>\t..." lines, sections opened by '{' lines.
        static const std::set<std::string> kIdTables = {"interface\\sysmsg.dat", "interface\\svrmsg.dat",
                                                        "interface\\interfacestr.dat",
                                                        "interface\\jobname.dat"};
        // The lookup uses the evened-out key, so names added to the set above must be in lower
        // case with backslashes or they never match.
        if (!kIdTables.count(key))
            continue;
        std::set<long> ids;
        size_t start = 0;
        while (start < data.size()) {
            // A last line without a line feed runs to the end of the data and is checked like the
            // others.
            size_t end = data.find('\n', start);
            if (end == std::string::npos)
                end = data.size();
            const std::string_view line(data.data() + start, end - start);
            start = end + 1;
            if (!line.empty() && line[0] == '{') {
                // A new section starts with no ids, so the same id may appear again in another
                // section.
                ids.clear();
            } else if (line.size() > 2 && line[0] == ':' && line[1] == '\t') {
                // strtol needs a terminated string, which a view into the data is not, so a short
                // piece is copied. It stops at the tab: ":\t15\tHello" gives 15. Twelve characters
                // hold any 32-bit number with its sign.
                const long id = std::strtol(std::string(line.substr(2, 12)).c_str(), nullptr, 10);
                if (!ids.insert(id).second)
                    return path + ": id " + std::to_string(id) + " twice in one section";
            }
        }
    }
    return {};
}

// Returns true once the archive stands at diskPath. On false, error holds the reason, and a file
// already at that path has not been replaced.
bool WriteSampleArchive(const std::string& diskPath, std::string& error) {
    const auto members = SampleMembers();
    error = SampleMembersError(members);
    if (!error.empty())
        return false;
    // Placed beside the target so that the rename stays on one file system. mkstemp fills in the
    // X's and creates the file, which is closed at once and then reopened by name.
    std::string temp = diskPath + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write beside " + diskPath;
        return false;
    }
    ::close(fd);
    bool ok = false;
    {
        // The inner block ends the archive's life before the permissions and the rename, so the
        // object is done with the file by then.
        CPackArchive archive;
        ok = archive.Create(temp.c_str()) == 1 && archive.Open(temp.c_str()) == 1;
        for (const auto& [path, data] : members) {
            // After a failure the loop runs on but adds nothing more, so error keeps the name of
            // the first member that failed.
            if (ok && !AddMember(archive, path, data)) {
                error = "cannot add " + path;
                ok = false;
            }
        }
        // An empty error at this point means that Create or Open failed, as a failed member has
        // already left its own message.
        if (!ok && error.empty())
            error = "cannot create " + temp;
    }
    std::error_code ec;
    if (ok) {
        namespace fs = std::filesystem;
        fs::permissions(temp,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read,
                        ec);
        // The target is replaced only here, in one step, so a reader finds either the old archive
        // or the complete new one.
        fs::rename(temp, diskPath, ec);
    }
    if (!ok || ec) {
        // The message is built before the removal below, which reuses ec and would overwrite the
        // cause.
        if (ec)
            error = "cannot write " + diskPath + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}
