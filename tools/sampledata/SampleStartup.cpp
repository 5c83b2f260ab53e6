#include "SampleStartup.h"

#include "SamplePicture.h"

#include "platform/TextEncoding.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace {

// The loading screen's background: the 1920 x 1080 layout with a gradient,
// a frame and its name; the loading bar's place is outlined.
std::string LoadingBackground() {
    SamplePicture p(1920, 1080);
    p.Gradient(0xFF10243Cu, 0xFF3C6E8Cu);
    p.Outline(8, 8, 1904, 1064, 6, 0xFFD8C890u);
    p.Text(560, 360, 24, "SAMPLE LOADING", 0xFFF0E6C8u);
    p.Text(700, 560, 8, "LOGO 0: BACKGROUND", 0xFFB0C8D8u);
    p.Outline(715, 858, 490, 30, 2, 0xFFD8C890u); // where the bar grows
    return p.Tga();
}

// The bar's picture: the loading screen stretches the texels (2..3, 2..4).
std::string LoadingBar() {
    SamplePicture p(64, 16);
    p.Gradient(0xFFF0C040u, 0xFFA06010u);
    p.Outline(0, 0, 64, 16, 1, 0xFF402000u);
    p.Rect(2, 2, 2, 3, 0xFFF0D060u);
    return p.Tga();
}

std::string ThirdLogo() {
    SamplePicture p(256, 128);
    p.Gradient(0xFF402040u, 0xFF804080u);
    p.Outline(0, 0, 256, 128, 3, 0xFFF0F0F0u);
    p.Text(44, 44, 8, "LOGO 2", 0xFFF0F0F0u);
    return p.Tga();
}

// The software cursor sheet: 4 x 4 cells of 64 x 64 on opaque black (the
// colour key); each used cell an outlined arrow of its own colour with its
// column and row written under it.
std::string CursorSheet() {
    SamplePicture p(256, 256);
    p.Fill(0xFF000000u);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const int x = col * 64, y = row * 64;
            const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(0x60 + col * 0x30) << 16 |
                                    static_cast<uint32_t>(0x60 + row * 0x30) << 8 | 0xC0u;
            for (int j = 0; j < 28; ++j)
                for (int i = 0; i <= j / 2 + j % 2 && i < 14; ++i)
                    p.Set(x + 2 + i, y + 2 + j,
                          (i == 0 || i == j / 2 + j % 2 || j == 27) ? 0xFF202020u : colour);
            p.Text(x + 20, y + 46, 2, std::to_string(col) + std::to_string(row), colour);
            p.Outline(x, y, 64, 64, 1, 0xFF303030u);
        }
    }
    return p.Tga();
}

// The start-up tables' lines (UTF-8 here, code page 949 in the pack), with
// carriage-return line-feed line ends.
std::string TextLines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* line : lines)
        out += plat::Cp949FromUtf8(line) + "\r\n";
    return out;
}

// Map number and name; the first "//" line starts the two map-entry texts
// (row 0 after a warp, row 1 for message 425), so the file starts without one.
std::string MapNames() {
    return TextLines({
        "0\t시작의 들판",
        "1\t루보 마을",
        "2\t북쪽 숲",
        "3\t오래된 광산",
        "10\t모래 언덕",
        "// map-entry texts: row 0 after a warp, row 1 on entering",
        "지역에 도착했습니다.",
        "지역에 들어왔습니다.",
    });
}

// Timed states 50, 51, ...: first number, minutes (0 no timer), name.
std::string ItemBuffs() {
    std::string out = TextLines({
        "// first number\tminutes (0: no timer)\tname",
        "1\t30\t힘의 축복",
        "2\t30\t민첩의 축복",
        "3\t60\t지혜의 축복",
        "4\t0\t수호의 맹세",
        "5\t10\t빠른 걸음",
    });
    // States 55..116 without a timer, then 117 (quick cooldowns) with one.
    for (int code = 55; code < 117; ++code)
        out += std::to_string(code - 49) + "\t0\t" + plat::Cp949FromUtf8("상태 ") + std::to_string(code) +
               "\r\n";
    return out + TextLines({"68\t15\t빠른 손놀림"});
}

// Level, then the five numbers the guide and quest lists compare.
std::string LevelTips() {
    return TextLines({
        "// level\tjob condition\tparameter\tcategory\tstate\tquest giver",
        "1\t0\t0\t0\t0\t1",
        "3\t3\t0\t1\t0\t7",
        "5\t2\t99\t2\t0\t8",
        "6\t0\t0\t0\t0\t0",
        "8\t0\t0\t0\t1\t1",
        "10\t1\t0\t3\t0\t13",
        "12\t0\t0\t0\t1\t8",
        "15\t0\t0\t4\t1\t42",
    });
}

// A picture of one colour with a frame and a word on it.
std::string Labelled(int w, int h, uint32_t fill, const std::string& label, int scale) {
    SamplePicture p(w, h);
    p.Fill(fill);
    p.Outline(0, 0, w, h, 1, 0xFFF0F0F0u);
    p.Text(3, 3, scale, label, 0xFFF0F0F0u);
    return p.Tga();
}

std::string Plain(int w, int h, uint32_t fill) {
    SamplePicture p(w, h);
    p.Fill(fill);
    return p.Tga();
}

// The "changed" notice of the trade window: 256 x 128 drawn whole.
std::string ChangedNotice() {
    SamplePicture p(256, 128);
    p.Fill(0xFF000000u); // transparent around the plate
    p.Rect(8, 24, 240, 80, 0xFF802020u);
    p.Outline(8, 24, 240, 80, 3, 0xFFF0D060u);
    p.Text(36, 52, 6, "CHANGED", 0xFFF0F0F0u);
    return p.Tga();
}

// Map-loading picture n, made for the 1920 x 1080 layout that the loading
// screen scales to the screen: a gradient of its own colour with its number
// written large.
std::string MapLoading(int n) {
    SamplePicture p(1920, 1080);
    p.Gradient(0xFF102030u + static_cast<uint32_t>(n) * 0x00200800u,
               0xFF304060u + static_cast<uint32_t>(n) * 0x00102000u);
    p.Outline(8, 8, 1904, 1064, 6, 0xFFD8C890u);
    p.Text(432, 300, 24, "MAP LOADING", 0xFFF0E6C8u);
    p.Text(900, 520, 40, std::to_string(n), 0xFFF0E6C8u);
    return p.Jpeg(90);
}

// The map-name banner of maps 0..9: one 100-pixel band a map, 512 wide, the
// map's name as "Etc\\map.dat" gives it ("지역 N" for the maps it does not
// name); opaque black is transparent.
std::string MapNameStrip() {
    SamplePicture p(512, 1024);
    p.Fill(0xFF000000u);
    const char* names[10] = {"시작의 들판", "루보 마을", "북쪽 숲", "오래된 광산"};
    for (int band = 0; band < 10; ++band) {
        p.Outline(56, band * 100 + 20, 400, 60, 2, 0xFFD8C890u);
        const std::string name = names[band] != nullptr ? names[band] : "지역 " + std::to_string(band);
        p.KoreanText(60, band * 100 + 28, 392, 36, name, 0xFFF0E6C8u);
    }
    return p.Tga();
}

// The teleport destinations by service kind (one "-" set a kind, from 0):
// kind 0 marks three places on the area map (markers 4, 6, 8; its own place
// is marker 2), kind 5 lists seven destinations in the conversation window,
// kind 11 marks the places of the three sample maps (markers 10, 12, 14).
std::string TeleportTable() {
    std::string out = "; sample teleport table: id, map, price, name, area-map marker\r\n";
    const auto set = [&out](const char* title, std::initializer_list<const char*> entries) {
        out += std::string("-\r\n") + title + "\r\n";
        for (const char* e : entries)
            out += plat::Cp949FromUtf8(e) + "\r\n";
    };
    set("Sample gates", {"1\t1\t100\t마을 들판\t4", "2\t2\t150\t옛 회관\t6", "3\t3\t200\t푸른 언덕\t8"});
    for (int kind = 1; kind <= 4; ++kind)
        set("unused", {});
    set("Travel list", {"1\t2\t500\t옛 회관\t0", "2\t3\t700\t푸른 언덕\t0", "3\t1\t300\t마을 광장\t0",
                        "4\t1\t350\t북쪽 성문\t0", "5\t3\t900\t언덕 꼭대기\t0", "6\t2\t450\t지하 창고\t0",
                        "7\t1\t250\t연못가\t0"});
    for (int kind = 6; kind <= 10; ++kind)
        set("unused", {});
    set("Map gates", {"1\t1\t0\t들판\t10", "2\t2\t0\t회관\t12", "3\t3\t0\t언덕\t14"});
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> SampleStartupMembers() {
    return {
        {"Etc\\orl_logo_0.tex", LoadingBackground()},
        {"Etc\\orl_logo_1.tex", LoadingBar()},
        {"Etc\\orl_logo_2.tex", ThirdLogo()},
        {"interface\\tex\\cursor.tga", CursorSheet()},
        {"teleport.dat", TeleportTable()},
        // Page addresses are settings of an installation: the sample's are
        // the test server's web stand-in on its default port.
        {"Etc\\url.dat", "http://127.0.0.1:3180/mall/page0\r\nhttp://127.0.0.1:3180/mall/page1\r\n"},
        {"Etc\\map.dat", MapNames()},
        // The operator's warp words: a map-0 record ends the usable list.
        {"Etc\\GmWarpCommand.dat",
         "// map x y "
         "word\r\n1\t100\t100\ttown\r\n1\t120\t90\tgate\r\n0\t262\t280\tfield\r\n1\t60\t60\thidden\r\n"},
        {"interface\\item\\item_buff.dat", ItemBuffs()},
        {"leveltips.dat", LevelTips()},
        // The interface pictures: opaque black is transparent in each.
        {"Interface\\Etc\\BlueInvenTex.tga", Labelled(32, 32, 0xC0204090u, "B", 2)},
        {"Interface\\Etc\\RedInvenTex.tga", Labelled(32, 32, 0xC0902020u, "R", 2)},
        {"Interface\\Etc\\GreenInvenTex.tga", Labelled(32, 32, 0xC0209040u, "G", 2)},
        {"Interface\\Etc\\chgext.tga", Labelled(64, 32, 0xFF405060u, "CHG", 2)},
        {"Interface\\Etc\\back.tga", Plain(8, 8, 0xC0101010u)}, // drawn from its first texel
        // The durability warning: two blink phases of three levels, 64 x 64 each.
        {"Interface\\Etc\\hammer.tga", Labelled(128, 192, 0xFF806040u, "H", 3)},
        {"Interface\\Etc\\changed.tga", ChangedNotice()},
        {"Interface\\Etc\\maploading0.jpg", MapLoading(0)},
        {"Interface\\Etc\\maploading1.jpg", MapLoading(1)},
        {"Interface\\Etc\\maploading2.jpg", MapLoading(2)},
        {"Interface\\Etc\\maploading3.jpg", MapLoading(3)},
        {"Interface\\Etc\\maploading4.jpg", MapLoading(4)},
        {"Interface\\Etc\\mapname_00.tga", MapNameStrip()},
    };
}
