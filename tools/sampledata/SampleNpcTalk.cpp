#include "SampleNpcTalk.h"
#include "SamplePicture.h"

#include "platform/TextEncoding.h"

#include <cstdint>
#include <cstring>

namespace {

// Talk pages of the sample NPC kinds: 1 (the guard, pages 0 and 1), 0 (page
// 8), the service kind 55 (page 20; its first option asks for his shop by
// the service request of the conversation's kind (action 5), its third for
// his travel service by the request of the service NPC (action 12), his
// sixth the code window (action 308), his seventh the repair window
// (action 43)), the
// horse keeper 57 (pages 21, 23, 26,
// 96, 230, 232, 247, 323; each page for an owner of a horse offers his
// horse list, action 16), the dungeon keeper 85 (page 49, tax page 138)
// and the charm maker 137 (page 103: action 31 opens the charm window);
// pages 31, 32, 47 and 138 use the text macros; page 31's third option
// opens the mailbox. Fields are tab-separated:
// ":" page, option count; "T" text; "A" text, next page, action[, parameter].
constexpr const char* kTalkPages = R"(// sample talk pages
:	0	4
T	어서 오게, 여행자여. 나는 이 마을의 경비를 맡고 있다네. 궁금한 것이 있으면 무엇이든 물어보게.
A	마을 이야기를 듣는다	31	-1
A	말 맡기는 값을 묻는다	32	-1
A	NULL	-1	-1
A	능력치 초기화에 대해 묻는다	47	-1
:	1	2
T	작은 친구로군. 이 마을은 안전하니 마음 놓고 둘러보게.
A	마을 이야기를 듣는다	31	-1
A	말 맡기는 값을 묻는다	32	-1
:	8	1
T	크르르... 늑대가 이를 드러내며 당신을 노려본다.
A	천천히 물러선다	-1	0
:	20	7
T	어서 오세요! 여행에 필요한 물건은 모두 이곳에 있답니다. 천천히 둘러보세요.
A	물건을 산다	-1	5
A	마을 이야기를 듣는다	31	-1
A	여행을 떠난다	-1	12
A	물건을 강화한다	-1	6
A	강화 방법을 고른다	-1	256
A	쿠폰을 등록한다	-1	308
A	물건을 수리한다	-1	43
:	21	2
T	말을 데려오셨군요. 잠시만 기다려 주세요.
A	처음으로	23	-1
A	내 말을 본다	-1	16
:	23	2
T	아직 말이 없으시군요. 들판의 야생마를 길들이면 이곳에 맡길 수 있습니다.
A	말 맡기는 값을 묻는다	32	-1
A	고맙습니다	-1	0
:	26	2
T	말을 잘 돌보고 계시는군요. 무엇을 도와드릴까요?
A	말을 맡긴다	-1	2	0
A	내 말을 본다	-1	16
:	31	4
T	이 마을 사람들은 모두 [Pet] 하나쯤은 아끼며 산다네. 자네도 [Pet] 잘 돌보게나.
A	그 [Pet] 이야기를 더 듣는다	32	-1
A	처음으로	0	-1
A	편지함을 연다	-1	245
A	편지를 쓴다	-1	244
:	32	1
T	말을 맡기려면 [ruvo] 루보가 든다네. 자네 말 [HorseName] 털빛은 [HorseColor1] 빛깔이로군.
A	처음으로	0	-1
:	47	2
T	능력치 초기화
A	초기화 비용은 [ruvo] 루보입니다	-1	3	0
A	처음으로	0	-1
:	49	1
T	이 아래에는 오래된 던전이 있다네. 들어가려면 허가와 세금이 필요하지.
A	세금을 묻는다	138	-1
:	96	2
T	말이 아주 건강해 보이는군요.
A	고맙습니다	-1	0
A	내 말을 본다	-1	16
:	103	2
T	부적을 만들어 드리지요. 마력의 결정을 세 개 가져오면 빛나는 돌 하나를 만들어 드립니다.
A	부적을 만든다	-1	31
A	떠난다	-1	0
:	138	1
T	이 던전은 지금 [DungeonGuildName] 손에 있다네. 세금은 [Tax] 퍼센트, 입장료는 [ruvo] 루보일세.
A	돌아간다	49	-1
:	230	2
T	말을 데려오셨군요.
A	고맙습니다	-1	0
A	내 말을 본다	-1	16
:	232	1
T	아직 말이 없으시군요.
A	고맙습니다	-1	0
:	247	2
T	말을 맡기시겠습니까?
A	맡긴다	-1	2	0
A	내 말을 본다	-1	16
:	323	2
T	좋은 말이군요.
A	고맙습니다	-1	0
A	내 말을 본다	-1	16
)";

// Tab-separated lines with CR LF ends, in code page 949.
std::string TalkFile() {
    std::string out;
    for (const char* p = kTalkPages; *p != '\0';) {
        const char* end = std::strchr(p, '\n');
        const size_t n = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        out += plat::Cp949FromUtf8(std::string(p, n)) + "\r\n";
        p += n + (end != nullptr ? 1 : 0);
    }
    return out;
}

// A 32-bit TGA (rows from the top) written again run-length encoded.
std::string RunLengthTga(const std::string& tga) {
    std::string out = tga.substr(0, 18);
    out[2] = 10;
    const size_t nPixels = (tga.size() - 18) / 4;
    const auto pixel = [&tga](size_t i) { return tga.substr(18 + 4 * i, 4); };
    for (size_t i = 0; i < nPixels;) {
        size_t run = 1;
        while (i + run < nPixels && run < 128 && pixel(i + run) == pixel(i))
            ++run;
        if (run > 1) {
            out += static_cast<char>(0x80 | (run - 1));
            out += pixel(i);
            i += run;
            continue;
        }
        size_t raw = 1;
        while (i + raw < nPixels && raw < 128 &&
               !(i + raw + 1 < nPixels && pixel(i + raw) == pixel(i + raw + 1)))
            ++raw;
        out += static_cast<char>(raw - 1);
        for (size_t k = 0; k < raw; ++k)
            out += pixel(i + k);
        i += raw;
    }
    return out;
}

// The frame: the nine pieces (name plate, text panel, option panel) on a
// transparent black sheet. The one-texel middle pieces, stretched across the
// window, have their own colour on both sides so that filtering keeps it.
std::string FramePicture() {
    SamplePicture p(128, 256);
    p.Fill(0xFF000000u);
    // R0..R2: the name plate's left, middle and right (rows 135..160).
    p.Rect(1, 135, 12, 26, 0xFFD8C8A0u);
    p.Rect(14, 135, 6, 26, 0xFFE8DCB8u);
    p.Rect(23, 135, 12, 26, 0xFFD8C8A0u);
    for (int x : {1, 23})
        p.Outline(x, 135, 12, 26, 1, 0xFF6A5030u);
    p.Rect(14, 135, 6, 1, 0xFF6A5030u);
    p.Rect(14, 160, 6, 1, 0xFF6A5030u);
    // R3..R5: the text panel's left, middle and right (rows 10..154).
    p.Rect(36, 10, 21, 145, 0xFFF0E6CCu);
    p.Rect(58, 10, 6, 145, 0xFFF0E6CCu);
    p.Rect(67, 10, 14, 145, 0xFFF0E6CCu);
    p.Outline(36, 10, 21, 145, 2, 0xFF806040u);
    p.Outline(67, 10, 14, 145, 2, 0xFF806040u);
    p.Rect(58, 10, 6, 2, 0xFF806040u);
    p.Rect(58, 153, 6, 2, 0xFF806040u);
    // R6..R8: the option panel's left, middle and right (rows 1..133).
    p.Rect(1, 1, 11, 133, 0xFF303848u);
    p.Rect(13, 1, 6, 133, 0xFF303848u);
    p.Rect(22, 1, 11, 133, 0xFF303848u);
    p.Outline(1, 1, 11, 133, 2, 0xFF9098B0u);
    p.Outline(22, 1, 11, 133, 2, 0xFF9098B0u);
    p.Rect(13, 1, 6, 2, 0xFF9098B0u);
    p.Rect(13, 132, 6, 2, 0xFF9098B0u);
    return RunLengthTga(p.Tga());
}

// Portrait sheet n: five cells of 256 x 192, each a bust on its own colour
// with its portrait number (5 n + cell).
std::string PortraitSheet(int n) {
    static constexpr uint32_t kColours[] = {0xFF8FB0D0u, 0xFFC0A080u, 0xFF90C090u, 0xFFC090B0u, 0xFFB0B070u};
    SamplePicture p(256, 960);
    p.Fill(0xFF000000u);
    for (int c = 0; c < 5; ++c) {
        const int top = 192 * c;
        const uint32_t colour = kColours[(n + c) % 5];
        p.Rect(64, top + 96, 128, 96, colour);     // shoulders
        p.Rect(96, top + 24, 64, 72, 0xFFE8C8A8u); // face
        p.Rect(92, top + 16, 72, 16, 0xFF503828u); // hair
        p.Rect(110, top + 50, 8, 6, 0xFF302020u);  // eyes
        p.Rect(138, top + 50, 8, 6, 0xFF302020u);
        p.Rect(116, top + 74, 24, 4, 0xFF904040u); // mouth
        p.Text(80, top + 130, 4, std::to_string(5 * n + c), 0xFF202020u);
    }
    return RunLengthTga(p.Tga());
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleNpcTalkMembers() {
    std::vector<std::pair<std::string, std::string>> members = {
        {"Npc\\npctalk.dat", TalkFile()},
        {"interface\\tex\\npctalk.tga", FramePicture()},
    };
    for (int n = 0; n < 17; ++n)
        members.emplace_back("interface\\tex\\npchead" + std::to_string(n) + ".tga", PortraitSheet(n));
    return members;
}
