/*
 * Holds the fixed Korean texts for the help panels and the mode labels, and hands them out through
 * accessors. Each list is built on the first call to its function and then kept until the program
 * ends, so callers get a reference to one shared, read-only copy. The accessors don't depend on
 * each other and can be called in any order.
 */
#include "SampleDrawnTexts.h"

const std::vector<std::pair<std::string, std::string>>& SampleHelpKeys() {
    // The pairs carry no position, so their order is the only layout information here; a new key
    // belongs beside its related keys.
    static const std::vector<std::pair<std::string, std::string>> keys = {
        {"I", "소지품"},
        {"C", "캐릭터 정보"},
        {"S", "스킬"},
        {"Q", "퀘스트"},
        {"O", "파티, 친구, 길드"},
        {"T", "말 장비"},
        {"U", "자동 사냥"},
        {"M", "미니맵"},
        {"G", "안내 상자"},
        {"H", "이 도움말"},
        {"", ""},
        {"F1-F8", "퀵 슬롯 스킬"},
        {"F9 F10", "퀵 슬롯 페이지"},
        {"1 2", "부스터 쓰기, 채우기"},
        {"4 5", "회복, 수리 쓰기"},
        {"", ""},
        {"ENTER", "채팅"},
        {"ESC", "창 닫기, 메뉴"},
        {"D", "공격, 말 타기"},
        {"`", "아이템 줍기"},
        {"A R E", "모드 바꾸기"},
        {"Z X", "카메라 돌리기"},
        {"SPACE", "기본 시점"},
        {"SHIFT", "아래 창 숨기기"},
        {"INSERT", "스크린샷"},
        {"", ""},
        {"CTRL", "+ 다른 플레이어 클릭:"},
        {"", "거래, 파티, 친구, 길드"},
        {"", ""},
        {"H ESC", "도움말 닫기"},
    };
    return keys;
}

const std::vector<std::string>& SampleHelpWindowLines() {
    // Two neighbouring literals without a comma form one line, as with the MENU entry that ends in
    // "MALL" and its translation. A comma between them would add a line and push the rest down.
    static const std::vector<std::string> lines = {
        "메인 바: INV 소지품, CHAR 캐릭터, QUEST 퀘스트, SKILL 스킬, HELP 도움말,",
        "  MENU 게임 메뉴 (옵션, 캐릭터 선택, 서버 선택, 종료), SHOP 캐시 상점, BILL 아이템 받기, MALL "
        "아이템몰,",
        "  WIKI 안내 페이지, M4 M2 REST 모드 바꾸기, 1 2 퀵 슬롯 페이지.",
        "",
        "소지품: 왼쪽 클릭으로 아이템을 들고, 다시 클릭하면 가방 칸, 장비 칸, NPC 상점(판매),",
        "  창고, 거래 칸에 놓습니다. 가방 칸 위의 1 2 3은 가방 페이지입니다.",
        "  STORAGE는 창고, HORSE와 GEAR는 말 장비를 엽니다. TRADE는 다음에 클릭한 플레이어에게",
        "  거래를 청합니다. 오른쪽 클릭은 아이템을 쓰거나 소지품 옆에 열린 창으로 옮깁니다.",
        "",
        "NPC 상점: 상점 NPC와 이야기합니다. 물건을 클릭한 뒤 가방 칸을 클릭하면 삽니다.",
        "창고: 아이템을 클릭한 뒤 다른 창의 칸을 클릭합니다. PUT과 TAKE로 돈을 넣고 뺍니다.",
        "거래: 아이템과 돈을 올리고 LOCK, 양쪽이 모두 잠그면 TRADE.",
        "",
        "파티, 친구, 길드: O 키, 위쪽의 탭. 이름을 오른쪽 클릭하면 메뉴가 열립니다.",
        "스킬: S 키. 스킬을 퀵 슬롯으로 끌어다 놓고 F1-F8로 씁니다.",
        "편지, 강화, 부적, 여행: 그 일을 맡은 NPC와 이야기합니다.",
        "지역 지도: 미니맵 옆 퀘스트 안내의 NPC 줄을 클릭합니다.",
        "",
        "아이템 위에 마우스를 두면 설명이, 버튼 위에 두면 도움말이 나옵니다.",
    };
    return lines;
}

const char* SampleHelpKeysTitle() {
    return "단축키";
}

const char* SampleHelpWindowsTitle() {
    return "창 안내";
}

const std::vector<std::string>& SampleOwnModeLabels() {
    // The index is the control number, not the mode number: index 2 is the label for mode 12 and
    // index 3 the one for mode 11. Sorting the list would put labels on the wrong controls.
    static const std::vector<std::string> labels = {"대전 모드", "파티 거부", "옵션 12", "옵션 11",
                                                    "옵션 16"};
    return labels;
}
