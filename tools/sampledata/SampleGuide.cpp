#include "SampleGuide.h"
#include "SamplePicture.h"

#include "platform/TextEncoding.h"

#include <cstdint>
#include <string>

namespace {

std::string Cp(const std::string& utf8) {
    return plat::Cp949FromUtf8(utf8);
}

// Help entries: the main bar's skill and item slots (their aliases share
// them), the chat line's send button, the health gauge, a title-only entry
// (the progress button) and a long text.
std::string ControlHelpFile() {
    std::string out = "// control help: menu window control, title, info (tab-separated)\r\n";
    const auto entry = [&out](int w, int c, const std::string& title, const std::string& info) {
        out += "menu\t" + std::to_string(w) + "\t" + std::to_string(c) + "\r\n";
        out += "title\t" + Cp(title) + "\r\n";
        out += info.empty() ? std::string("info\r\n") : "info\t" + Cp(info) + "\r\n";
    };
    entry(5, 1, "기술 칸", "기술을 끌어다 놓으면 단축키로 쓸 수 있습니다.");
    entry(5, 3, "물약 칸", "물약을 올려 두고 숫자 키로 마십니다.");
    entry(4, 3, "보내기", "입력한 말을 보냅니다.");
    entry(5, 17, "체력", "남은 체력과 최대 체력입니다. 체력이 모두 떨어지면 쓰러집니다.");
    entry(5, 20, "경험치", "");
    entry(5, 46, "소지품",
          "가방을 열어 가진 물건을 봅니다. 물건을 끌어다 장비 칸에 놓으면 착용하고, 오른쪽 단추를 누르면 "
          "사용합니다. 상점에서는 물건을 끌어다 팔 수 있습니다.");
    return out;
}

// The guide picture: the box's frame and background pieces, the blinking
// button's two phases at (47, 30) and (74, 30), the close button's two
// states at (138, 0) and (138, 18).
std::string GuidePicture() {
    SamplePicture p(160, 64);
    p.Fill(0xFF283848u);
    p.Rect(0, 0, 103, 27, 0xFF3C5A78u); // title bar, left
    p.Text(6, 8, 2, "GUIDE", 0xFFFFE080u);
    p.Rect(106, 0, 1, 27, 0xFF3C5A78u);  // title bar, stretched
    p.Rect(111, 0, 26, 27, 0xFF3C5A78u); // title bar, right
    p.Rect(2, 47, 1, 1, 0xE0182430u);    // background texel
    p.Rect(23, 29, 9, 1, 0xFF8098B0u);   // left edge
    p.Rect(39, 29, 8, 1, 0xFF8098B0u);   // right edge
    p.Rect(35, 32, 1, 10, 0xFF8098B0u);  // bottom edge
    p.Rect(23, 32, 9, 10, 0xFF8098B0u);  // bottom corners
    p.Rect(39, 32, 8, 10, 0xFF8098B0u);
    p.Rect(47, 30, 27, 27, 0xFFF0C040u); // button, bright phase
    p.Text(53, 36, 3, "?", 0xFF402000u);
    p.Rect(74, 30, 27, 27, 0xFF806020u); // button, dark phase
    p.Text(80, 36, 3, "?", 0xFFF0E0C0u);
    p.Rect(138, 0, 18, 18, 0xFFA03030u); // close button
    p.Text(142, 4, 2, "X", 0xFFFFFFFFu);
    p.Rect(138, 18, 18, 18, 0xFFE05050u); // close button, hovered
    p.Text(142, 22, 2, "X", 0xFFFFFFFFu);
    return p.Tga();
}

// A notes file: the title, then for levels 1..30 a heading line and five notes.
std::string NotesFile(const std::string& job) {
    static const char* const kTopics[5] = {"사냥", "장비", "기술", "마을", "다음 목표"};
    std::string out = Cp(job + " 안내서") + "\r\n";
    for (int level = 1; level <= 30; ++level) {
        out += Cp("레벨 " + std::to_string(level)) + "\r\n";
        for (int k = 0; k < 5; ++k)
            out += Cp(" " + job + " 레벨 " + std::to_string(level) + "의 " + kTopics[k] +
                      " 안내: 주변의 몬스터를 사냥하며 경험을 쌓고, 마을의 상인에게서 물약과 장비를 "
                      "갖추십시오.") +
                   "\r\n";
    }
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleGuideMembers() {
    return {
        {"Interface\\ItfExplan.dat", ControlHelpFile()},
        {"Etc\\Guide\\0000.tex", GuidePicture()},
        {"Etc\\guide\\ninfo_0000.dat", NotesFile("전사")},
        {"Etc\\guide\\ninfo_0001.dat", NotesFile("궁수")},
        {"Etc\\guide\\ninfo_0002.dat", NotesFile("마법사")},
        {"Etc\\guide\\ninfo_0003.dat", NotesFile("사제")},
        {"Etc\\guide\\ninfo_0010.dat", NotesFile("상급 직업")},
    };
}
