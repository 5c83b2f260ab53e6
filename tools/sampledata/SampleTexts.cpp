// The interface's text tables in code page 949 (written here in UTF-8) and
// the notice panel's bubble frame.
#include "SampleTexts.h"

#include "platform/TextEncoding.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace {

// One table row as the builders below write it. The text is not owned: the builders pass string
// literals, which live for the whole run, and Table reads them before it returns.
struct Line {
    // Not checked for order or duplicates. In QuestList this first column holds the job filter, so
    // 255 and 0 each occur twice there.
    int id;
    // Kind 0 is a real column value, so a missing column needs a negative number. What a kind
    // means depends on the file: 1 goes with an OK button in the system messages but is a notice
    // in the server messages.
    int kind; // -1: a table without a kind column
    // Written in UTF-8 and converted in Table. A tab inside the text adds further columns, which
    // is how ListedItems and QuestList get wider rows.
    const char* text;
};

// ":" lines of "id<TAB>kind<TAB>text" (or "id<TAB>text"), with carriage
// return and line feed, after a comment heading.
std::string Table(const char* heading, std::initializer_list<Line> lines) {
    // The heading goes out without conversion, so it has to stay plain ASCII: other UTF-8 bytes
    // would land as they are in a file that is otherwise code page 949. As each block has its own
    // heading, joined blocks carry comment lines in mid-file.
    std::string out = std::string("// ") + heading + "\r\n";
    // Rows keep the order of the list. Nothing is sorted, a repeated id is written twice, and an
    // empty list leaves the heading alone.
    for (const Line& l : lines) {
        out += ":\t" + std::to_string(l.id) + "\t";
        // The test is >= 0 because 0 is a valid kind. {9, 0, text} becomes colon, 9, 0 and the
        // text with tabs between them, while {76, -1, text} becomes colon, 76 and the text, with
        // no empty column left in between.
        if (l.kind >= 0)
            out += std::to_string(l.kind) + "\t";
        // Id, kind and tabs are ASCII, which has the same bytes in both encodings, so the text
        // alone needs converting. Tabs within the text keep their value too, and the embedded
        // columns survive.
        out += plat::Cp949FromUtf8(l.text) + "\r\n";
    }
    return out;
}

// The item billing list's, the item service's and the further item
// services' messages.
std::string ItemBillingSystemMessages() {
    // The rows here are all of kind 0. The numbers missing from the run, 227, 244 and 249 to 254,
    // are in the main block, where they are questions or messages with an OK button.
    return Table("system messages of the item billing and item services",
                 {
                     {65, 0, "이 물건은 맡길 수 없습니다."},
                     {224, 0, "아이템 서비스를 이용할 수 없습니다."},
                     {225, 0, "금액이 올바르지 않습니다."},
                     {226, 0, "맡긴 금액이 부족합니다."},
                     {228, 0, "보관함이 가득 찼습니다."},
                     {229, 0, "이 물건은 보관할 수 없습니다."},
                     {230, 0, "잠시 후 다시 시도해 주세요."},
                     {231, 0, "서비스 요청을 처리했습니다."},
                     {232, 0, "포인트가 부족합니다."},
                     {233, 0, "레벨이 부족합니다."},
                     {234, 0, "이미 사용 중인 서비스입니다."},
                     {235, 0, "사용 기간이 끝났습니다."},
                     {236, 0, "대상을 찾을 수 없습니다."},
                     {237, 0, "지금은 사용할 수 없습니다."},
                     {238, 0, "던전 정보를 받았습니다."},
                     {239, 0, "입장 인원이 가득 찼습니다."},
                     {240, 0, "서비스가 끝났습니다."},
                     {241, 0, "포인트를 샀습니다."},
                     {242, 0, "포인트를 사지 못했습니다."},
                     {243, 0, "살 수 있는 수량을 넘었습니다."},
                     {245, 0, "길드원만 이용할 수 있습니다."},
                     {246, 0, "길드 마스터만 이용할 수 있습니다."},
                     {247, 0, "이미 등록되어 있습니다."},
                     {248, 0, "입장 시간이 아닙니다."},
                     {255, 0, "소지품 칸이 부족합니다."},
                     {269, 0, "말을 타고 있을 때는 사용할 수 없습니다."},
                     {271, 0, "합체 중에는 사용할 수 없습니다."},
                     {331, 0, "알 수 없는 요청입니다."},
                 });
}

// Long texts 76..80: the notices of the item billing list.
std::string ItemBillingLongTexts() {
    // Texts 76 and 77 begin with an object particle and so need an item name in front; 78 to 80
    // are whole sentences. Long text 76 has nothing to do with system message 76, which goes into
    // another file.
    return Table("long texts of the item billing list: id, text",
                 {
                     {76, -1, "을(를) 소지품으로 받았습니다."},
                     {77, -1, "을(를) 창고로 받았습니다."},
                     {78, -1, "아이템을 받지 못했습니다."},
                     {79, -1, "이벤트 아이템이 도착했습니다."},
                     {80, -1, "선물이 도착했습니다."},
                 });
}

// Kinds of the system messages: 0 a notice, 1 with the box's OK button, 3 a
// yes/no question.
std::string SystemMessages() {
    // Row 16 is the single one of kind 2. Table writes words in brackets, such as [ruvo] in 179 or
    // [channel], [map], [x] and [y] in 206, as they stand and fills nothing in, so a rewording
    // must keep them. Limits such as level 50 in 101 or 100 pieces in 249 are plain wording that
    // no code here compares.
    return Table("system messages: id, kind (notice channel), text",
                 {
                     {0, 1, "알 수 없는 오류가 발생했습니다."},
                     {1, 1, "비밀번호가 올바르지 않습니다."},
                     {3, 1, "시작할 캐릭터를 선택해 주세요."},
                     {4, 1, "이미 접속 중인 계정입니다."},
                     {5, 1, "캐릭터 이름을 입력해 주세요."},
                     {6, 3, "비밀번호가 확인되었습니다. 캐릭터를 삭제하시겠습니까?"},
                     {8, 0, "상대방이 요청을 거절했습니다."},
                     {9, 0, "소지금이 부족합니다."},
                     {15, 3, "정말 게임을 종료하시겠습니까?"},
                     {16, 2, "서버와의 연결이 끊어졌습니다."},
                     {17, 1, "게임 서버에 연결할 수 없습니다."},
                     {18, 1, "로그인 서버에 연결할 수 없습니다."},
                     {19, 1, "존재하지 않는 계정입니다."},
                     {20, 1, "접속이 제한된 계정입니다."},
                     {21, 1, "서버 인원이 가득 찼습니다. 잠시 후 다시 시도해 주세요."},
                     {22, 1, "점검 중인 서버입니다."},
                     {24, 0, "이동할 수 없는 지역입니다."},
                     {25, 1, "캐릭터는 세 개까지 만들 수 있습니다."},
                     {37, 1, "이미 로그인 중입니다. 잠시 후 다시 시도해 주세요."},
                     {44, 0, "대상을 찾을 수 없습니다."},
                     {70, 0, "퀘스트 목록을 다시 불러왔습니다."},
                     {71, 1, "이미 사용 중인 이름입니다."},
                     {72, 0, "말을 길들였습니다."},
                     {73, 0, "이 말은 길들일 수 없습니다."},
                     // Shown both for a taming refused with result 3 and for a repeatable quest that cannot
                     // be given up.
                     {74, 0, "지금은 그렇게 할 수 없습니다."},
                     {75, 0, "말을 길들이기에는 레벨이 부족합니다."},
                     {76, 0, "말을 길들이지 못했습니다."},
                     {79, 0, "말에 탈 수 없습니다."},
                     {80, 0, "말에서 내릴 수 없습니다."},
                     {81, 0, "말이 죽었습니다."},
                     {98, 0, "목록이 가득 찼습니다."},
                     {99, 0, "그런 이름의 NPC는 없습니다."},
                     {100, 0, "요청을 처리할 수 없습니다."},
                     {101, 0, "채널 외치기는 레벨 50부터 할 수 있습니다."},
                     {102, 0, "레벨이 올랐습니다!"},
                     {104, 0, "이름이 변경되었습니다."},
                     {111, 1, "접속할 서버를 선택해 주세요."},
                     {124, 0, "요청을 처리하지 못했습니다."},
                     {138, 1, "사용할 수 없는 이름입니다."},
                     {141, 1, "서버 인원이 가득 차 접속할 수 없습니다."},
                     {142, 1, "점검 중인 서버입니다. 잠시 후 다시 시도해 주세요."},
                     {143, 1, "이름에 사용할 수 없는 글자가 있습니다."},
                     {147, 1, "아이디를 입력해 주세요."},
                     {148, 1, "비밀번호를 입력해 주세요."},
                     {149, 0, "다른 사람이 길들이는 중인 말입니다."},
                     {150, 0, "금지된 단어가 들어 있습니다."},
                     {155, 0, "전체 외치기는 레벨 75부터 할 수 있습니다."},
                     {164, 1, "쿠폰 번호 16자리를 정확히 입력해 주세요."},
                     {165, 0, "잠시 후 로그아웃합니다."},
                     {166, 0, "최근 대전을 하였거나 레벨 제한으로 대전 모드를 바꿀 수 없습니다."},
                     {174, 0, "지금 상태에서는 이용할 수 없습니다."},
                     {175, 0, "다른 일을 하는 중에는 이용할 수 없습니다."},
                     {179, 3, "부적 제작 수수료는 [ruvo] 루보입니다. 만드시겠습니까?"},
                     {184, 3, "이 퀘스트를 포기하시겠습니까?"},
                     {185, 1, "캐릭터를 더 만들 수 없습니다."},
                     {186, 3, "선택한 물건 [name] 하나를 [ruvo] 루보에 구입하시겠습니까?"},
                     {187, 1, "판매할 물건을 먼저 올려 주세요."},
                     {190, 3, "개인 상점을 여시겠습니까?"},
                     {193, 0, "이미 수행 중인 퀘스트입니다."},
                     {194, 0, "퀘스트를 받을 수 없습니다."},
                     {195, 0, "퀘스트 조건이 맞지 않습니다."},
                     {196, 0, "레벨이 맞지 않아 받을 수 없는 퀘스트입니다."},
                     {197, 0, "필요한 아이템이 없습니다."},
                     {198, 0, "파티원이 부족합니다."},
                     {199, 0, "소지품 칸이 부족합니다."},
                     {200, 0, "지금은 받을 수 없는 퀘스트입니다."},
                     {201, 0, "더 이상 퀘스트를 받을 수 없습니다."},
                     {202, 0, "이 직업으로는 받을 수 없는 퀘스트입니다."},
                     {203, 0, "퀘스트를 진행할 수 없습니다."},
                     {204, 0, "퀘스트 정보를 찾을 수 없습니다."},
                     {205, 0, "퀘스트 수행 횟수를 모두 채웠습니다."},
                     {206, 0, "친구는 지금 [channel] [map] 지역의 가로 [x] 세로 [y] 자리에 있습니다."},
                     {207, 0, "길드원 [name] 님은 접속 중이 아닙니다."},
                     {209, 0, "진행 중인 퀘스트를 먼저 끝내 주세요."},
                     {211, 0, "합체 중에는 말에서 내릴 수 없습니다."},
                     {213, 3, "이 물건을 꺼내시겠습니까? 꺼낼 곳: [pos]"},
                     {214, 1, "말을 타고 있을 때만 할 수 있습니다."},
                     {215, 3, "이 물건을 사용하시겠습니까?"},
                     {227, 3, "이 물건을 사용하시겠습니까?"},
                     {244, 3, "입력한 수만큼 포인트를 구입하시겠습니까?"},
                     {249, 1, "한 번에 100개까지 구입할 수 있습니다."},
                     {250, 1, "구입할 수량을 입력해 주세요."},
                     {251, 3, "아이템몰로 이동하시겠습니까?"},
                     {252, 3, "게임 안내 페이지를 여시겠습니까?"},
                     {253, 3, "아이템몰 페이지를 여시겠습니까?"},
                     {254, 3, "게임 안내 페이지로 이동하시겠습니까?"},
                     {256, 3, "이 물건을 버리시겠습니까?"},
                     {257, 3, "서버 선택 화면으로 돌아가시겠습니까?"},
                     {258, 3, "캐릭터 선택 화면으로 돌아가시겠습니까?"},
                     {259, 0,
                      "검사는 단단한 갑옷과 무거운 검으로 앞에서 싸우는 전사입니다. 체력이 높고 방어에 "
                      "뛰어납니다."},
                     {260, 0,
                      "마법사는 원소의 힘을 다루어 멀리 있는 적을 공격합니다. 체력은 낮지만 마력이 "
                      "풍부합니다."},
                     {261, 0,
                      "궁수는 날랜 몸놀림과 활 솜씨로 거리를 두고 싸웁니다. 빠르게 움직이며 적을 "
                      "몰아붙입니다."},
                     {262, 3, "이 물건을 사용하면 되돌릴 수 없습니다. 사용하시겠습니까?"},
                     {272, 0, "편지를 보냈습니다."},
                     {273, 0, "이미 목록에 있는 이름입니다."},
                     {274, 0, "편지를 지웠습니다."},
                     {275, 0, "상대방이 접속 중이 아닙니다."},
                     {276, 0, "더 이상 추가할 수 없습니다."},
                     {277, 0, "첨부된 물건을 받았습니다."},
                     {294, 3, "이 말을 놓아 주시겠습니까?"},
                     {295, 0, "찾을 수 없는 NPC입니다."},
                     {304, 1, "인증 번호가 맞지 않습니다. 다시 로그인해 주세요."},
                     {306, 1, "인증 시간이 지났습니다. 다시 로그인해 주세요."},
                     {307, 1, "다른 곳에서 같은 계정으로 접속했습니다."},
                     {310, 3, "계정 정보를 확인하지 못했습니다. 다시 시도하시겠습니까?"},
                     {312, 3, "길드를 탈퇴하시겠습니까?"},
                     {313, 3, "이 길드원을 추방하시겠습니까?"},
                     {314, 3, "길드를 해체하시겠습니까?"},
                     {321, 1, "길드 이름에 사용할 수 없는 글자가 있습니다."},
                     {322, 1, "길드 이름을 입력해 주세요."},
                     {328, 3, "이 물건을 상점에 파시겠습니까?"},
                     {330, 0, "다음 실행부터 적용됩니다."},
                     {334, 1, "서버 선택 화면으로 돌아갑니다."},
                     {335, 3, "이용 기간이 끝났습니다. 결제 페이지로 이동하시겠습니까?"},
                     {336, 3, "남은 이용 시간이 없습니다. 결제 페이지로 이동하시겠습니까?"},
                 }) +
           ItemBillingSystemMessages();
}

// The item notices, the consumables and the answers to the operator's
// requests (98, 99 and 100 are in the main table).
std::string ItemNoticeMessages() {
    // The run 84 to 97 goes on in the main block with 98 to 100. Adding those here as well would
    // give the file two rows for one id.
    return Table("item notices: id, kind (notice channel), text",
                 {
                     {43, 0, "아이템이 닳아 없어졌습니다."},
                     {69, 0, "아이템을 잃어버렸습니다."},
                     {84, 0, "지금은 아이템을 사용할 수 없습니다."},
                     {85, 0, "대상을 찾았습니다."},
                     {86, 0, "대상이 접속해 있지 않습니다."},
                     {87, 0, "대상이 다른 지역에 있습니다."},
                     {88, 0, "요청을 처리했습니다."},
                     {89, 0, "요청을 처리하지 못했습니다."},
                     {90, 0, "권한이 없습니다."},
                     {91, 0, "잘못된 요청입니다."},
                     {92, 0, "대상이 거부했습니다."},
                     {93, 0, "이미 처리된 요청입니다."},
                     {94, 0, "잠시 후 다시 시도해 주세요."},
                     {95, 0, "대상이 너무 멀리 있습니다."},
                     {96, 0, "요청 시간이 지났습니다."},
                     {97, 0, "지역 정보를 찾았습니다."},
                     {120, 0, "회복 부스터가 없습니다."},
                     {121, 0, "수리 부스터가 없습니다."},
                 });
}

// The class-change messages, one for each new class.
std::string ClassChangeMessages() {
    // The ids do not keep step with the class ordinals: 159 to 161 name the first to third class,
    // 162 the sixth, 163 the fifth, and 263 to 268 the seventh to twelfth. The id of a new row
    // therefore cannot be counted on from the last one.
    return Table("class changes: id, kind (notice channel), text",
                 {
                     {159, 0, "첫 번째 직업으로 전직했습니다."},
                     {160, 0, "두 번째 직업으로 전직했습니다."},
                     {161, 0, "세 번째 직업으로 전직했습니다."},
                     {162, 0, "여섯 번째 직업으로 전직했습니다."},
                     {163, 0, "다섯 번째 직업으로 전직했습니다."},
                     {263, 0, "일곱 번째 직업으로 전직했습니다."},
                     {264, 0, "여덟 번째 직업으로 전직했습니다."},
                     {265, 0, "아홉 번째 직업으로 전직했습니다."},
                     {266, 0, "열 번째 직업으로 전직했습니다."},
                     {267, 0, "열한 번째 직업으로 전직했습니다."},
                     {268, 0, "열두 번째 직업으로 전직했습니다."},
                 });
}

// The messages of the item pick-up and the right-click use.
std::string PickUpAndUseMessages() {
    // 188, 189 and 192 all refuse to open the shop, yet 190 and 191 between them are elsewhere:
    // 190 is a question in the main block and 191 a row of ItemWindowSystemMessages.
    return Table("pick-up and use messages: id, kind, text",
                 {
                     {122, 0, "부스터는 선택할 수 없습니다."},
                     {123, 0, "이 아이템은 선택할 수 없습니다."},
                     {134, 0, "말을 타고 있는 동안에는 말의 장비를 뺄 수 없습니다."},
                     {188, 0, "말을 타고 있는 동안에는 상점을 열 수 없습니다."},
                     {189, 0, "지금은 상점을 열 수 없습니다."},
                     {192, 0, "다른 행동 중에는 상점을 열 수 없습니다."},
                     {222, 0, "무기를 든 동안에는 사용할 수 없습니다."},
                 });
}

// The messages of the upgrade window and the consumables.
std::string UpgradeAndConsumableMessages() {
    // Two pairs differ in a single word: 41 and 42 name the first and second potion slot, 45 and
    // 46 life and mana. Swapped texts would still give a well-formed file that reports the wrong
    // one. 43 and 44 are in ItemNoticeMessages and the main block.
    return Table("upgrade and consumable messages: id, kind, text",
                 {
                     {33, 0, "재료를 올려 놓았습니다."},
                     {36, 0, "재료를 찾을 수 없습니다."},
                     {41, 0, "첫째 물약 칸을 다 썼습니다."},
                     {42, 0, "둘째 물약 칸을 다 썼습니다."},
                     {45, 0, "사용할 수 있는 체력 물약이 없습니다."},
                     {46, 0, "사용할 수 있는 마나 물약이 없습니다."},
                     {115, 0, "사용할 수 있는 특수 물약이 없습니다."},
                     {118, 0, "강화할 수 있는 조합이 없습니다."},
                 });
}

// The trade's, the warehouse's, the upgrade results' and the item
// operations' messages.
std::string TradeSystemMessages() {
    // 48 is missing from the run because ItemWindowSystemMessages has it, and 53 because
    // RefusalMessages has it. Some wordings recur in the main block, 171 as 9 and 173 as 199. They
    // stay separate rows, since the id and not the text tells messages apart.
    return Table("trade, upgrade and item result messages: id, kind, text",
                 {
                     {47, 0, "상대방이 거래 물품을 확정했습니다."},
                     {49, 0, "상대방이 거래를 승인했습니다."},
                     {50, 0, "상대방이 거래 승인을 취소했습니다."},
                     {51, 0, "거래 물품을 확정했습니다."},
                     {52, 0, "거래가 끝났습니다."},
                     {54, 0, "강화에 실패했습니다."},
                     {55, 0, "강화에 실패하여 강화 단계가 사라졌습니다."},
                     {56, 0, "강화에 실패하여 재료가 사라졌습니다."},
                     {57, 0, "강화할 수 없는 아이템입니다."},
                     {58, 0, "강화 재료가 맞지 않습니다."},
                     {59, 0, "강화 비용이 부족합니다."},
                     {60, 0, "더 이상 강화할 수 없습니다."},
                     {170, 0, "부적 재료가 부족합니다."},
                     {171, 0, "소지금이 부족합니다."},
                     {172, 0, "부적을 만들 수 없습니다."},
                     {173, 0, "소지품 칸이 부족합니다."},
                     {177, 0, "부적을 만들었습니다."},
                     {180, 0, "부적 만들기에 실패했습니다."},
                     {282, 0, "강화 대상이 없습니다."},
                     {283, 0, "강화 재료가 없습니다."},
                     {284, 0, "강화 단계가 맞지 않습니다."},
                     {285, 0, "이 아이템은 이 창에서 강화할 수 없습니다."},
                     {286, 0, "재료의 등급이 맞지 않습니다."},
                     {287, 0, "강화 요청을 처리할 수 없습니다."},
                     {290, 0, "잠시 후 다시 강화해 주세요."},
                     {296, 0, "첫째 재료가 맞지 않습니다."},
                     {297, 0, "둘째 재료가 맞지 않습니다."},
                     {298, 0, "셋째 재료가 맞지 않습니다."},
                     {299, 0, "넷째 재료가 맞지 않습니다."},
                     {303, 0, "강화 시간이 지났습니다."},
                 });
}

// The refusal of the right release over the warehouse.
std::string InventoryDropMessages() {
    // The neighbours of 329 belong to other blocks: 328 and 330 to the main one and 331 to the
    // billing one.
    return Table("inventory release messages: id, kind, text",
                 {
                     {329, 0, "창고의 이 페이지에 빈 칸이 없습니다."},
                 });
}

// The item windows' refusals: trade, private shop and inventory.
std::string ItemWindowSystemMessages() {
    // 144 and 145 speak of the state that 51 in TradeSystemMessages announces: once the goods are
    // confirmed, neither a second confirmation nor a new sum is accepted. 48 covers the step after
    // it, where approval needs the confirmation of both sides.
    return Table("item window messages: id, kind, text",
                 {
                     {48, 0, "양쪽이 모두 거래 물품을 확정해야 승인할 수 있습니다."},
                     {144, 0, "이미 거래 물품을 확정했습니다."},
                     {145, 0, "거래 물품을 확정한 뒤에는 금액을 바꿀 수 없습니다."},
                     {153, 0, "상대방이 탈 수 없는 말입니다."},
                     {178, 0, "더 이상 판매할 물건을 올릴 수 없습니다."},
                     {182, 0, "가격을 입력해 주세요."},
                     {183, 0, "개인 상점을 여는 동안에는 소지품을 쓸 수 없습니다."},
                     {191, 0, "상점 물건을 받는 중입니다."},
                 });
}

// The item windows' chat lines: a drop on a slot that does not take the
// item (long text 5), an equipped item offered to the warehouse and a drop
// where the item does not fit (second long texts 4 and 5).
std::string ItemWindowLongTexts() {
    // InterfaceStrings has to add this block while the long section is open. Its id 5 exists again
    // in ItemWindowSecondTexts with another sentence.
    return Table("item window long texts: id, text", {
                                                         {5, -1, "그 칸에는 놓을 수 없습니다."},
                                                     });
}

// The counterpart of ItemWindowLongTexts for the second long texts. Called one section too early,
// it would put two rows 5 into the long texts and leave the second long texts without one.
std::string ItemWindowSecondTexts() {
    return Table("item window second texts: id, text", {
                                                           {4, -1, "착용한 아이템은 넣을 수 없습니다."},
                                                           {5, -1, "놓을 자리가 없습니다."},
                                                       });
}

// The upgrade notices' and item results' texts (long texts).
std::string TradeLongTexts() {
    // Texts 32 and 33 start with a space, 82 with a particle, and 91 and 92 with a counter that
    // follows a number, because they read on from what is put before them. Trimming the spaces
    // would join 32 and 33 to the word ahead.
    return Table("trade and item result long texts: id, text", {
                                                                   {32, -1, " 단계 강화가 내려갔습니다."},
                                                                   {33, -1, " 단계 강화가 바뀌었습니다."},
                                                                   {81, -1, "[알림]"},
                                                                   {82, -1, "의 사용 기간이 끝났습니다."},
                                                                   {91, -1, "개의 아이템을 나누었습니다."},
                                                                   {92, -1, "개의 아이템을 합쳤습니다."},
                                                               });
}

// The item results' chat lines and the refused walk during a trade (second
// long texts).
std::string TradeSecondTexts() {
    // The numbers around these rows are taken by other blocks of the same section: 54 and 55 are
    // horse lines, 56 and 57 the server-select notice and 59 the main bar's line. A new text needs
    // a number checked against the whole section.
    return Table("item result second texts: id, text", {
                                                           {51, -1, "아이템을 받을 수 없습니다."},
                                                           {53, -1, "아이템 사용 기간이 남아 있습니다."},
                                                           {58, -1, "거래 중에는 움직일 수 없습니다."},
                                                       });
}

// The upgrade window's heading and the prefix of its missing materials
// (second long texts 7 and 6).
std::string UpgradeWindowTexts() {
    // These two lie between the item windows' 4 and 5 and the combination services' lines, which
    // start at 9. Number 8 is unused in this section.
    return Table("upgrade window texts: id, text", {
                                                       {6, -1, "재료 부족"},
                                                       {7, -1, "강화 조합"},
                                                   });
}

// Kinds of the server messages: 0 a chat line, 1 a notice.
std::string ServerMessages() {
    // The server messages have a file of their own, so their ids are counted apart: 20 says here
    // that an item is gone, and in SystemMessages that an account is restricted. SampleTextTables
    // joins this block with NpcServiceServerMessages, and the two share no id.
    return Table("server messages: id, kind (0 chat line, 1 notice), text",
                 {
                     {1, 1, "잠시 후 서버 점검이 시작됩니다."},
                     {2, 1, "주말 이벤트가 시작되었습니다."},
                     {3, 0, "경험치 두 배 시간입니다."},
                     {10, 0, "파티에 새 동료가 들어왔습니다."},
                     {11, 0, "파티원이 떠났습니다."},
                     {20, 1, "이미 사라진 아이템입니다."},
                     {21, 1, "아이템이 너무 멀리 있습니다."},
                     {22, 0, "이 물건은 창고에 맡길 수 없습니다."},
                     {23, 0, "이 물건은 창고에서 꺼낼 수 없습니다."},
                     {24, 0, "맡길 돈이 부족합니다."},
                     {25, 0, "창고에 맡긴 돈이 부족합니다."},
                     {26, 0, "이 물건은 거래에 올릴 수 없습니다."},
                     {27, 0, "이 물건은 팔 수 없습니다."},
                     {28, 0, "수리할 돈이 부족합니다."},
                     {29, 0, "수리할 곳이 없습니다."},
                     {30, 0, "수리할 수 없는 물건입니다."},
                     {118, 1, "상점을 닫았습니다."},
                     {127, 1, "거래가 취소되었습니다."},
                 });
}

// Server messages that also close windows, end requests or open
// conversation pages, as chat lines (kind 0) and notices (kind 1).
std::string NpcServiceServerMessages() {
    // The kind follows neither from the number nor from the order: 31, 90, 209 and 280 are chat
    // lines, 42, 94, 135 and 302 notices. The rows are out of sequence, 90 before 42, and Table
    // leaves them so.
    return Table("server messages of the services: id, kind, text",
                 {
                     {31, 0, "상대가 초대를 거절했습니다."},
                     {90, 0, "등록할 수 없는 쿠폰 번호입니다."},
                     {42, 1, "이름을 정했습니다."},
                     {94, 1, "요청을 처리했습니다."},
                     {135, 1, "아이템을 꺼냈습니다."},
                     {209, 0, "보이지 않는 메시지입니다."},
                     {280, 0, "대화 페이지가 열렸습니다."},
                     {302, 1, "합체 요청이 취소되었습니다."},
                 });
}

// The service menu's price unit is short text 22; its close line.
std::string NpcServiceShortTexts() {
    // The price unit is not repeated here because the base table of InterfaceStrings already has
    // row 22. The quest panels have close words of their own, 341 and 342, with the same wording
    // as this one.
    return Table("service menu texts: id, text", {
                                                     {41, -1, "닫기"},
                                                 });
}

// The new-player guide's five note headings: short texts 275..279.
std::string GuideHeadingTexts() {
    // The ids are consecutive, so heading n from 0 to 4 is text 275 + n; n = 3 gives 278, the
    // village. A heading put in the middle would shift the ones after it, and 280 already belongs
    // to the guild grades.
    return Table("guide headings: id, text", {
                                                 {275, -1, "사냥"},
                                                 {276, -1, "장비"},
                                                 {277, -1, "기술"},
                                                 {278, -1, "마을"},
                                                 {279, -1, "다음 목표"},
                                             });
}

// The price line of a marker on the area map.
std::string NpcServiceLongTexts() {
    // InterfaceStrings adds this block to the second long texts, so it does not meet the tooltip's
    // long text 61. The %d passes through untouched, since Table joins strings and formats
    // nothing. A reworded line should keep exactly one integer conversion for the price.
    return Table("service menu prices: id, text", {
                                                      {61, -1, "이동 비용 %d 루보"},
                                                  });
}

// The server-select screen's texts: the notice title (short text 250) and
// the server states 0..4 (short texts 32..36).
std::string LoginScreenShortTexts() {
    // State s is text 32 + s: 0 gives 32, running smoothly, 3 gives 35, maintenance, and 4 gives
    // 36, unavailable. A state inserted in the middle would change the meaning of those behind it.
    return Table("server-select texts: id, text", {
                                                      {32, -1, "원활"},
                                                      {33, -1, "보통"},
                                                      {34, -1, "혼잡"},
                                                      {35, -1, "점검"},
                                                      {36, -1, "불가"},
                                                      {250, -1, "공지사항"},
                                                  });
}

// The character page's titles by the appearance variant 0..6 and 7 (every
// other variant): short texts 186..193, and 264..271 for the third and
// fourth body models.
std::string StatusTitleTexts() {
    // A variant v from 0 to 6 is text 186 + v, and other values use 193. For the third and fourth
    // body models the run starts at 264 and the fallback is 271, so variant 3 is 189 or 267. Both
    // runs need their eight rows in the same order of variants.
    return Table("character titles: id, text", {
                                                   {186, -1, "평민"},
                                                   {187, -1, "수련생"},
                                                   {188, -1, "모험가"},
                                                   {189, -1, "용사"},
                                                   {190, -1, "영웅"},
                                                   {191, -1, "전설"},
                                                   {192, -1, "수호자"},
                                                   {193, -1, "방랑자"},
                                                   {264, -1, "평민"},
                                                   {265, -1, "견습 기사"},
                                                   {266, -1, "기사"},
                                                   {267, -1, "기사단장"},
                                                   {268, -1, "성기사"},
                                                   {269, -1, "성전사"},
                                                   {270, -1, "수호 기사"},
                                                   {271, -1, "방랑 기사"},
                                               });
}

// The own shop's title boxes before they are touched (second long texts 36
// and 37).
std::string ShopTitleHints() {
    // 36 is the hint for the name box and 37 for the description box. In the short texts 36 is a
    // server state and in the long texts a message about a full inventory, so this block must come
    // after the second long section opens.
    return Table("shop title hints: id, text", {
                                                   {36, -1, "상점 이름을 입력하세요."},
                                                   {37, -1, "상점 설명을 입력하세요."},
                                               });
}

// The server-select notice's two lines (second long texts 56 and 57).
std::string LoginScreenNoticeTexts() {
    // The two rows are lines of one notice, so the ids also give the order of reading. Table
    // cannot continue a text on a second row, which is why each line has an id of its own. The
    // title above them is short text 250.
    return Table("server-select notice: id, text", {
                                                       {56, -1, "접속할 서버군과 서버를 선택해 주세요."},
                                                       {57, -1, "점검 중인 서버에는 접속할 수 없습니다."},
                                                   });
}

// The jobs the sample characters and the creation screen show beyond the
// first classes, and entry 13, the name of every job without one.
std::string MoreJobNames() {
    // JobNames appends these to its own rows, which end at 12 and have none for 3. 13 is the
    // fallback rather than a job: job 3 falls to it, and a real class name put there would show up
    // for the jobs without a row.
    return Table("more job names: job, text", {
                                                  {13, -1, "알 수 없음"},
                                                  {30, -1, "견습 궁사"},
                                                  {31, -1, "궁사"},
                                                  {32, -1, "정령사"},
                                              });
}

// The community window's system messages: friend answers and the mode
// switches going off (98 and a friend's whereabouts, 206, are in the main
// table).
std::string CommunitySystemMessages() {
    // The switch numbers are part of the wording: 126 names option 11, 127 option 12 and 325
    // option 16. Renumbering the options does not reach these texts. 325 lies within the guild
    // messages' range, and GuildSystemMessages leaves it out.
    return Table("community system messages: id, kind (notice channel), text",
                 {
                     {125, 0, "파티 거부를 껐습니다."},
                     {126, 0, "옵션 11을 껐습니다."},
                     {127, 0, "옵션 12를 껐습니다."},
                     {217, 0, "이미 친구 목록에 있는 이름입니다."},
                     {219, 0, "상대방이 접속해 있지 않습니다."},
                     {220, 0, "친구 목록에서 지웠습니다."},
                     {325, 0, "옵션 16을 껐습니다."},
                 });
}

// The community windows' clicks: the party prompts, the unite's refusals
// and the friend name checks.
std::string CommunityClickMessages() {
    // The level limit in 154, 30, is plain wording that nothing here compares. 216 and 218
    // alternate with 217 and 219 in CommunitySystemMessages, so look at both blocks before giving
    // a friend message a new number.
    return Table("community click system messages: id, kind (notice channel), text",
                 {
                     {38, 0, "초대할 캐릭터를 클릭한 뒤 파티 초대를 누르세요."},
                     {39, 0, "파티장만 초대할 수 있습니다."},
                     {154, 0, "레벨 30 이상은 합체할 수 없습니다."},
                     {210, 0, "대전 상태가 다르면 합체할 수 없습니다."},
                     {216, 0, "자기 자신은 친구로 등록할 수 없습니다."},
                     {218, 0, "친구 이름을 입력해 주세요."},
                 });
}

// The invitation window's kind lines (long texts 2, 3, 4 and 83).
std::string InvitationLongTexts() {
    // The party invitation is 2, the unite 3, the trade 4 and the friend request 83, so the id of
    // a fourth kind cannot be had by adding a base to its position. None of the four ends in a
    // full stop; long text 1 holds one by itself.
    return Table("invitation long texts: id, text", {
                                                        {2, -1, "파티에 초대했습니다"},
                                                        {3, -1, "합체를 요청했습니다"},
                                                        {4, -1, "거래를 요청했습니다"},
                                                        {83, -1, "친구 등록을 요청했습니다"},
                                                    });
}

// The guild windows' messages: founding, the guild NPC's refusals,
// inviting and expelling.
std::string GuildSystemMessages() {
    // The rows here are all of kind 0. The guild messages that need an answer are in the main
    // block: 312 to 314 ask about leaving, expelling and dissolving, and 321 and 322 check the
    // guild's name with an OK button.
    return Table("guild system messages: id, kind (notice channel), text",
                 {
                     {311, 0, "이미 길드에 가입되어 있습니다."},
                     {315, 0, "이미 있는 길드 이름입니다."},
                     {316, 0, "길드를 만들 수 없습니다."},
                     {318, 0, "길드를 만들었습니다."},
                     {320, 0, "접속하지 않은 길드원입니다."},
                     {323, 0, "이름에 사용할 수 없는 글자가 있습니다."},
                     {324, 0, "초대할 이름을 입력해 주세요."},
                     {326, 0, "길드원 목록에 없는 이름입니다."},
                     {327, 0, "자기 자신은 추방할 수 없습니다."},
                 });
}

// The grade names of the guild's member list: 70, 80, 90, the master and
// a plain member (short texts 280..284); the grade window's labels of the
// grades 70, 80 and 90 (285..287).
std::string GuildShortTexts() {
    // Grade g of 70, 80 or 90 has its list name at 280 + (g - 70) / 10 and its window label five
    // higher: 80 gives 281 and 286. The letters in brackets stand in the labels alone, so the two
    // sets are not interchangeable.
    return Table("guild grades: id, text", {
                                               {280, -1, "정예"},
                                               {281, -1, "간부"},
                                               {282, -1, "부마스터"},
                                               {283, -1, "마스터"},
                                               {284, -1, "길드원"},
                                               {285, -1, "정예 (F)"},
                                               {286, -1, "간부 (P)"},
                                               {287, -1, "부마스터 (Z)"},
                                           });
}

// The friend note (long texts 0, 84 and 1 around the name) and the guild's
// chat lines (long texts 85..105 after a member's name, second long text 62).
std::string CommunityLongTexts() {
    // The friend note is made of pieces: 84 lacks its full stop because text 1 supplies it. 85,
    // 86, 94 and 96 to 103 begin with an ending that needs a name in front, while 95 and 105 speak
    // of the guild and take none. 89 to 93 are used by other blocks of the long section.
    return Table("community long texts: id, text", {
                                                       {0, -1, "님이"},
                                                       {1, -1, "."},
                                                       {84, -1, "당신을 친구로 등록했습니다"},
                                                       {85, -1, "님이 접속했습니다."},
                                                       {86, -1, "님이 접속을 종료했습니다."},
                                                       {94, -1, "님이 길드에 가입했습니다."},
                                                       {95, -1, "길드가 해체되었습니다."},
                                                       {96, -1, "님이 길드를 탈퇴했습니다."},
                                                       {97, -1, "님이 길드에서 추방되었습니다."},
                                                       {98, -1, "님의 호칭이 바뀌었습니다."},
                                                       {99, -1, "님이 길드 마스터가 되었습니다."},
                                                       {100, -1, "님이 부마스터가 되었습니다."},
                                                       {101, -1, "님이 간부가 되었습니다."},
                                                       {102, -1, "님이 정예 길드원이 되었습니다."},
                                                       {103, -1, "님이 일반 길드원이 되었습니다."},
                                                       {104, -1, "길드에 초대했습니다"},
                                                       {105, -1, "길드 공지가 바뀌었습니다."},
                                                   });
}

// The main bar's and the cash shop's messages.
std::string BarSystemMessages() {
    // This row ends the system message file. The bar's other line, 59, is a second long text and
    // comes from BarSecondTexts.
    return Table("main bar and cash shop messages: id, kind, text", {
                                                                        {333, 0, "선물할 친구를 고르세요."},
                                                                    });
}

// The tooltip has a 59 too, but among the long texts. Ids are unique within a section only, so
// this block must be called after the second long section opens.
std::string BarSecondTexts() {
    return Table("main bar second long texts: id, text", {
                                                             {59, -1, "채팅 탭을 먼저 고르세요."},
                                                         });
}

// Kept apart from CommunityLongTexts because it belongs to the next section. In the long texts 62
// is one of the tooltip's resistances.
std::string CommunitySecondTexts() {
    return Table("community second long texts: id, text", {
                                                              {62, -1, "길드 던전 일정이 바뀌었습니다."},
                                                          });
}

// The item tooltip's labels: requirement, attribute and durability labels,
// the horse item's lines and the category groups (short texts).
std::string ItemTooltipShortTexts() {
    // The numbers missing between these labels are in the base table of InterfaceStrings: 19, 20,
    // 22 to 26 and 262, for example. A label that seems to be absent should be looked for there
    // before a row is added.
    return Table(
        "item tooltip texts: id, text",
        {
            {8, -1, "공격력"},       {9, -1, "방어력"},       {10, -1, "명중"},        {11, -1, "회피"},
            {12, -1, "마법 공격력"}, {13, -1, "마법 방어력"}, {14, -1, "최대 생명력"}, {15, -1, "최대 마력"},
            {16, -1, "내구도"},      {17, -1, "남은 횟수"},   {18, -1, "남은 기간"},   {21, -1, "이름"},
            {27, -1, "상태"},        {28, -1, "종류"},        {29, -1, "레벨"},        {30, -1, "힘 보너스"},
            {31, -1, "민첩 보너스"}, {54, -1, "추가 조건"},   {251, -1, "야생"},       {257, -1, "초원"},
            {258, -1, "사막"},       {259, -1, "설원"},       {260, -1, "화산"},       {261, -1, "서식지"},
            {263, -1, "특성"},
        });
}

// The item tooltip's option labels and units, and the special lines (long
// texts).
std::string ItemTooltipLongTexts() {
    // 51, the year, ends with a space to set it off from what follows. Its companions month, day,
    // hour and minute are 52 to 55 in the base rows of InterfaceStrings. 56 to 65 name options,
    // and 66 to 69 are bare words of change such as increase and decrease.
    return Table("item tooltip long texts: id, text", {
                                                          {51, -1, "년 "},
                                                          {56, -1, "치명타 확률"},
                                                          {57, -1, "치명타 피해"},
                                                          {58, -1, "공격 속도"},
                                                          {59, -1, "이동 속도"},
                                                          {60, -1, "생명력 흡수"},
                                                          {61, -1, "마력 흡수"},
                                                          {62, -1, "화염 저항"},
                                                          {63, -1, "냉기 저항"},
                                                          {64, -1, "번개 저항"},
                                                          {65, -1, "피해 반사"},
                                                          {66, -1, "증가"},
                                                          {67, -1, "흡수"},
                                                          {68, -1, "상승"},
                                                          {69, -1, "감소"},
                                                          {74, -1, "사용 기한"},
                                                          {75, -1, "충전"},
                                                          {89, -1, "경험치"},
                                                      });
}

// The quest window's and the quest panels' texts: the short texts of the
// panel lines, the category headings, the panels' header with its close
// word and the area map's label and close words, the window's time-limit texts, and
// the message that a finished quest cannot be given up.
std::string QuestShortTexts() {
    // 341 and 342 have the same wording but are words for separate places, so dropping the seeming
    // duplicate would leave one of them without a text. 295 to 299 are the main, job, party,
    // repeatable and event headings, in that order.
    return Table("quest panel texts: id, text", {
                                                    {288, -1, "[이동]"},
                                                    {289, -1, "▶"},
                                                    {290, -1, "보고"},
                                                    {291, -1, "[처치]"},
                                                    {292, -1, "[수집]"},
                                                    {293, -1, "완료"},
                                                    {294, -1, "퀘스트"},
                                                    {295, -1, "주 퀘스트"},
                                                    {296, -1, "직업 퀘스트"},
                                                    {297, -1, "파티 퀘스트"},
                                                    {298, -1, "반복 퀘스트"},
                                                    {299, -1, "이벤트"},
                                                    {340, -1, "위치"},
                                                    {341, -1, "닫기"},
                                                    {342, -1, "닫기"},
                                                    {343, -1, "퀘스트 안내"},
                                                });
}

// 38 and 39 stand around a number of minutes, 40 is for a quest without a limit and 41 for an
// empty list. Long texts 250 and 252 have the same words as 38 and 39, but changing one pair
// leaves the other as it is.
std::string QuestSecondTexts() {
    return Table("quest window texts: id, text", {
                                                     {38, -1, "남은 시간"},
                                                     {39, -1, "분"},
                                                     {40, -1, "시간 제한 없음"},
                                                     {41, -1, "받은 퀘스트가 없습니다."},
                                                 });
}

// 208 lies between 207 and 209 of the main block. It refuses what question 184 there asks about,
// giving up a quest.
std::string QuestSystemMessages() {
    return Table("quest messages: id, kind (notice channel), text",
                 {
                     {208, 0, "완료한 퀘스트는 포기할 수 없습니다."},
                 });
}

// The catalogue's labels (short texts 300..317) and its price unit (318).
std::string CatalogueShortTexts() {
    // The labels form one run, so label n from 0 to 17 is text 300 + n; label 10 is 310, the
    // mounts. The price unit follows directly at 318, so a nineteenth label cannot be appended
    // without moving it.
    return Table("catalogue labels: id, text",
                 {
                     {300, -1, "신상품"}, {301, -1, "인기"},   {302, -1, "할인"}, {303, -1, "한정"},
                     {304, -1, "추천"},   {305, -1, "기간제"}, {306, -1, "세트"}, {307, -1, "이벤트"},
                     {308, -1, "선물용"}, {309, -1, "꾸미기"}, {310, -1, "탈것"}, {311, -1, "성장"},
                     {312, -1, "편의"},   {313, -1, "특가"},   {314, -1, "묶음"}, {315, -1, "재입고"},
                     {316, -1, "마지막"}, {317, -1, "예약"},   {318, -1, "캐시"},
                 });
}

// The combination services' instruction lines (second-section texts 9..34)
// and the recipe line's middle word (long text 93).
std::string ServiceWindowSecondTexts() {
    // Ids 9 to 29 are seven groups of three, two lines of instruction and then the cost. Group g
    // from 0 starts at 9 + 3 * g, so g = 1 has 12, 13 and 14. The sums of 1000, 2000 and 3000 are
    // wording and have to be changed by hand if the prices change. 30 to 34 serve the choice of a
    // recipe and leave this pattern.
    return Table("combination service second texts: id, text",
                 {
                     {9, -1, "부적을 만들 재료를 올려 주세요."},
                     {10, -1, "재료가 많을수록 좋은 부적이 나옵니다."},
                     {11, -1, "만들기 비용은 1000 루보입니다."},
                     {12, -1, "강화할 부적을 올려 주세요."},
                     {13, -1, "같은 등급의 재료가 필요합니다."},
                     {14, -1, "만들기 비용은 2000 루보입니다."},
                     {15, -1, "합성할 부적 두 개를 올려 주세요."},
                     {16, -1, "합성에 실패하면 재료가 사라집니다."},
                     {17, -1, "만들기 비용은 3000 루보입니다."},
                     {18, -1, "만들 장신구의 재료를 올려 주세요."},
                     {19, -1, "보석이 있으면 성공률이 오릅니다."},
                     {20, -1, "만들기 비용은 1000 루보입니다."},
                     {21, -1, "다듬을 장신구를 올려 주세요."},
                     {22, -1, "다듬을수록 능력이 오릅니다."},
                     {23, -1, "만들기 비용은 2000 루보입니다."},
                     {24, -1, "분해할 아이템을 올려 주세요."},
                     {25, -1, "분해하면 재료를 얻습니다."},
                     {26, -1, "분해 비용은 없습니다."},
                     {27, -1, "바꿀 아이템을 올려 주세요."},
                     {28, -1, "같은 종류의 다른 아이템이 됩니다."},
                     {29, -1, "바꾸기 비용은 1000 루보입니다."},
                     {30, -1, "만들 물건의 재료를 올려 주세요."},
                     {31, -1, "재료에 맞는 제조법이 나타납니다."},
                     {32, -1, "제조법을 골라 만들기를 누르세요."},
                     {33, -1, "고른 제조법:"},
                     {34, -1, "재료"},
                 });
}

// The rest of the combination services' lines are second long texts; this one belongs to the long
// section, and placed with them it would leave that section without a 93.
std::string ServiceWindowLongTexts() {
    return Table("combination service long texts: id, text", {
                                                                 {93, -1, "제조 비용"},
                                                             });
}

// Writes three sections into one file, and an id is unique within its section only. 41 is a close
// word in the short texts, a loss message in the long texts and the empty quest list in the second
// long texts. A block added under the wrong brace therefore yields wrong words and no error.
// Within a section the base rows and the added blocks share no id.
std::string InterfaceStrings() {
    std::string out = "// interface strings: three sections, each opened by a brace line\r\n";
    // Brace lines are written directly and not through Table, so they lack the leading colon that
    // marks a row. Their words are ASCII and need no conversion.
    out += "{ short texts\r\n";
    // Some words stand under two ids: black, brown and white are 24 to 26 and again 222 to 224,
    // and 23 and 231 are both the word for horse. Merging such rows would leave an id without a
    // text.
    out += Table(
        "short texts: id, text",
        {
            {0, -1, "없음"},         {1, -1, "있음"},       {2, -1, "강화"},         {3, -1, "직업"},
            {4, -1, "필요 레벨"},    {5, -1, "필요 힘"},    {7, -1, "필요 지혜"},    {19, -1, "가격"},
            {20, -1, "말 정보"},     {22, -1, "루보"},      {23, -1, "말"},          {24, -1, "흑색"},
            {25, -1, "갈색"},        {26, -1, "백색"},      {51, -1, "실내 지역"},   {52, -1, "이름없는 말"},
            {53, -1, "ㅋㅋㅋ"},      {194, -1, "갈기"},     {195, -1, "경비대장"},   {196, -1, "경비병"},
            {197, -1, "마구간지기"}, {198, -1, "대장장이"}, {199, -1, "약초꾼"},     {200, -1, "촌장"},
            {201, -1, "부적상인"},   {202, -1, "무기상인"}, {203, -1, "방어구상인"}, {204, -1, "잡화상인"},
            {205, -1, "상인"},       {206, -1, "훈련교관"}, {207, -1, "순례자"},     {208, -1, "던전지기"},
            {209, -1, "장인"},       {210, -1, "마법사"},   {211, -1, "모험가"},     {212, -1, "사냥꾼"},
            {213, -1, "어부"},       {214, -1, "광부"},     {215, -1, "나무꾼"},     {216, -1, "이야기꾼"},
            {217, -1, "악사"},       {218, -1, "요리사"},   {219, -1, "정원사"},     {220, -1, "문지기"},
            {221, -1, "현자"},       {222, -1, "흑색"},     {223, -1, "갈색"},       {224, -1, "백색"},
            {225, -1, "길드"},       {226, -1, "던전"},     {227, -1, "요새"},       {228, -1, "세금"},
            {229, -1, "입장료"},     {230, -1, "어린흑마"}, {231, -1, "말"},         {232, -1, "애완동물"},
            {233, -1, "회색"},       {234, -1, "얼룩"},     {235, -1, "금빛"},       {236, -1, "은빛"},
            {239, -1, "채널"},       {243, -1, "말 가방"},  {244, -1, "창고"},       {262, -1, "어린백마"},
        });
    // The blocks share no id, so their order among themselves does not change which text an id
    // has. They do have to come before the closing brace.
    out += LoginScreenShortTexts();
    out += StatusTitleTexts();
    out += ItemTooltipShortTexts();
    out += NpcServiceShortTexts();
    out += GuildShortTexts();
    out += GuideHeadingTexts();
    out += QuestShortTexts();
    out += CatalogueShortTexts();
    // One literal closes the short texts and opens the long ones. Moving a call across this line
    // moves its rows to another section.
    out += "}\r\n{ long texts\r\n";
    // The rows are not sorted, 39 to 42 standing before 35 to 38. 41, 42, 47 and 48 begin with a
    // particle and 43 with an ending for a name, so they need a word in front. 42 and 48 differ in
    // the full stop alone, and 253 ends with a space so that more can follow.
    out += Table("long texts: id, text", {
                                             {39, -1, "[대화]"},
                                             {40, -1, "Enter: 입력  PgUp/PgDn: 이전 대화"},
                                             {41, -1, "을(를) 잃었습니다."},
                                             {42, -1, "을(를) 얻었습니다."},
                                             {35, -1, "소지금이 부족하여 살 수 없습니다."},
                                             {36, -1, "소지품 칸이 부족합니다."},
                                             {37, -1, "물건을 팔았습니다."},
                                             {38, -1, "을(를) 배웠습니다."},
                                             {43, -1, "님이 합체 요청을 거절했습니다."},
                                             {44, -1, "레벨이 되었습니다."},
                                             {45, -1, "에 올라탔습니다."},
                                             {46, -1, "와(과) 함께 달립니다."},
                                             {47, -1, "을(를) 샀습니다."},
                                             {48, -1, "을(를) 얻었습니다"},
                                             {49, -1, "님이"},
                                             {50, -1, "포인트"},
                                             {52, -1, "월"},
                                             {53, -1, "일"},
                                             {54, -1, "시"},
                                             {55, -1, "분"},
                                             {90, -1, "지금은 살 수 없는 물건입니다."},
                                             {250, -1, "남은 시간"},
                                             {251, -1, "초"},
                                             {252, -1, "분"},
                                             {253, -1, "스크린샷을 저장했습니다 "},
                                         });
    // The blocks fill numbers the base rows leave open: 51, the year before 52, comes from
    // ItemTooltipLongTexts, and 91 to 93 after 90 from TradeLongTexts and ServiceWindowLongTexts.
    out += CommunityLongTexts();
    out += InvitationLongTexts();
    out += ItemTooltipLongTexts();
    out += ItemBillingLongTexts();
    out += TradeLongTexts();
    out += ItemWindowLongTexts();
    out += ServiceWindowLongTexts();
    // The place of the call decides the section, not the name of the builder: NpcServiceLongTexts
    // is called below this line and so lands in the second long texts.
    out += "}\r\n{ second long texts\r\n";
    // Here too the order of the rows is not that of the ids: 54 and 55 stand before 49 and 50. The
    // leading space of 46 becomes part of the text, since Table trims nothing.
    out += Table("second long texts: id, text", {
                                                    {1, -1, "북쪽 성문이 열렸다"},
                                                    {2, -1, "지금은 이동할 수 없습니다."},
                                                    {3, -1, "이동 비용이 부족합니다."},
                                                    {42, -1, "퀘스트를 받았습니다."},
                                                    {43, -1, "퀘스트를 마쳤습니다."},
                                                    {44, -1, "퀘스트를 포기했습니다."},
                                                    {45, -1, "퀘스트 보상"},
                                                    {46, -1, " 을(를) 받았습니다."},
                                                    {47, -1, "보상 아이템을 받았습니다."},
                                                    {48, -1, "하늘이 붉게 물들었다"},
                                                    {54, -1, "말의 상태가 바뀌었습니다."},
                                                    {55, -1, "말의 모습이 바뀌었습니다."},
                                                    {49, -1, "땅이 흔들리기 시작했다"},
                                                    {50, -1, "마을에 종소리가 울린다"},
                                                    {63, -1, "시험 서버에 오신 것을 환영합니다."},
                                                    {64, -1, "아이디와 비밀번호를 입력해 주세요."},
                                                    {65, -1, "?"},
                                                    {66, -1, "점검 시간: 매주 목요일 오전"},
                                                    {67, -1, "즐거운 모험 되세요!"},
                                                });
    out += UpgradeWindowTexts();
    out += LoginScreenNoticeTexts();
    out += ShopTitleHints();
    out += CommunitySecondTexts();
    out += NpcServiceLongTexts();
    out += TradeSecondTexts();
    out += ItemWindowSecondTexts();
    out += QuestSecondTexts();
    out += BarSecondTexts();
    out += ServiceWindowSecondTexts();
    // Closes the last section. A fourth one would need its own opening brace line after this, as
    // the literals above do for the second and third.
    out += "}\r\n";
    return out;
}

// The first column is the job number itself and not a running index, so 3 is simply left out.
// MoreJobNames goes on with 13 and 30 to 32, and brings its own comment heading into the middle of
// the file.
std::string JobNames() {
    return Table("job names: job, text",
                 {
                     {0, -1, "견습생"},
                     {1, -1, "검사"},
                     {2, -1, "궁수"},
                     {4, -1, "견습 마법사"},
                     {5, -1, "마법사"},
                     {6, -1, "치유사"},
                     {7, -1, "기사"},
                     {8, -1, "검투사"},
                     {9, -1, "사냥꾼"},
                     {10, -1, "명사수"},
                     {11, -1, "대마법사"},
                     {12, -1, "사제"},
                 }) +
           MoreJobNames();
}

// The text holds two columns, code and name, parted by the embedded tab, so the last row comes out
// as colon, 2, 268448768 and the name. Codes known in hexadecimal have to be converted first:
// 268448768 is 0x10003400, and the two potions are 0x10009D00 and 0x10009D01.
std::string ListedItems() {
    // index, item code (decimal), name
    return Table("listed items: index, item code, name", {
                                                             {0, -1, "268475648\t작은 체력 물약"},
                                                             {1, -1, "268475649\t작은 마력 물약"},
                                                             {2, -1, "268448768\t나무 방패"},
                                                         });
}

// The limit of four bytes counts code page 949, where a Hangul syllable takes two: two syllables
// fill it exactly, although they take six bytes in this UTF-8 source. Nothing checks the length,
// so a third syllable would go out unnoticed.
std::string FilterStrings() {
    return Table("name filter strings: index, text (at most four bytes)", {
                                                                              {0, -1, "GM"},
                                                                              {1, -1, "운영"},
                                                                              {2, -1, "관리"},
                                                                              {3, -1, "도움"},
                                                                          });
}

// The id holds the job filter and the text the ten other columns, so a missing tab shifts the
// values behind it. The first row reads filter 255, giver 1, availability 1, quest 101, levels 1
// to 10, icon kind 1, three zeros and the name. Filters repeat, but no quest number does. The four
// quests of giver 13 differ in filter, number and name alone.
std::string QuestList() {
    // job filter, giver, availability, number, minimum and maximum level,
    // icon kind, three values, name
    return Table("quest list", {
                                   {255, -1, "1\t1\t101\t1\t10\t1\t0\t0\t0\t마을 입구의 늑대"},
                                   {3, -1, "8\t1\t102\t1\t20\t2\t0\t0\t0\t잃어버린 편지"},
                                   {1, -1, "13\t3\t501\t10\t30\t3\t0\t0\t0\t검의 길"},
                                   {2, -1, "13\t3\t502\t10\t30\t3\t0\t0\t0\t활의 길"},
                                   {5, -1, "13\t3\t511\t10\t30\t3\t0\t0\t0\t마법의 길"},
                                   {0, -1, "7\t1\t110\t5\t15\t1\t0\t0\t0\t광산의 박쥐"},
                                   {0, -1, "13\t3\t503\t10\t30\t3\t0\t0\t0\t견습의 길"},
                                   {255, -1, "1\t1\t62\t0\t0\t3\t0\t0\t0\t마을 안내"},
                                   // The guard's quest for job 30 (his letter's quest).
                                   {30, -1, "1\t1\t121\t1\t20\t2\t0\t0\t0\t개 쫓기"},
                               });
}

// The bubble frame: a 63 x 34 rounded box (dark inside, a light border);
// opaque black outside it, which the panel's colour key makes transparent.
// The left piece is x 0..33, the middle piece (repeated) 34..45 and the
// right piece 46..62.
std::string BubbleFrame() {
    // The pieces add up to the width: 34 + 12 + 17 = 63. The curves take 9 columns at either end,
    // so columns 9 to 53 are alike and the middle piece can be repeated without a seam. A radius
    // above 17 would carry the right curve into the middle piece.
    constexpr int kW = 63, kH = 34, kRadius = 9;
    // The TGA header is 18 bytes. Those left at zero mean no image id, no colour map and an origin
    // of 0, 0, so the pixels follow directly.
    std::string tga(18, '\0');
    // Type 2 is uncompressed true colour, which lets the loop append plain pixels without run
    // packets.
    tga[2] = 2;
    // Width and height are 16-bit fields, low byte first. 63 and 34 fit into bytes 12 and 14 while
    // 13 and 15 stay zero; a side above 255 would need its high byte set as well.
    tga[12] = static_cast<char>(kW);
    tga[14] = static_cast<char>(kH);
    tga[16] = 32;
    tga[17] = 0x28; // top-down, 8 alpha bits
    // Clamps the pixel to the rectangle between the corner centres, x 9 to 53 and y 9 to 24, and
    // returns the squared radius less the squared distance to it. The result is thus not in
    // pixels, and no root is needed. Corner (0, 0) gives 81 - 162 = -81, side pixel (0, 17) gives
    // 81 - 81 = 0, and a pixel within the rectangle gives 81.
    const auto distanceOutside = [](int x, int y) {
        // Distance of the pixel centre into the rounded box (negative outside).
        const int cx = x < kRadius ? kRadius : (x > kW - 1 - kRadius ? kW - 1 - kRadius : x);
        const int cy = y < kRadius ? kRadius : (y > kH - 1 - kRadius ? kH - 1 - kRadius : y);
        // Beside the straight edges one of the two differences is 0, so the circle test turns into
        // a plain distance from the edge. Both count in the corners alone, which is what rounds
        // them.
        const int dx = x - cx, dy = y - cy;
        return kRadius * kRadius - (dx * dx + dy * dy);
    };
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const int inside = distanceOutside(x, y);
            const bool edgeRow = y < 2 || y > kH - 3;
            // Kept for the pixels outside the corners. The key is opaque black, so the alpha has
            // to be 0xFF here; with 0 the pixel would no longer be that colour.
            uint32_t argb = 0xFF000000u; // transparent through the key
            // 0 counts as inside: the outermost pixels of the straight sides give exactly 0, and a
            // test for more than 0 would cut them off.
            if (inside >= 0) {
                // The bound of 18 makes the curved rim about as wide as the straight one. One
                // pixel in from the side gives 81 - 64 = 17, still border, and two pixels in give
                // 81 - 49 = 32, already fill. The other tests pick rows 0, 1, 32 and 33 and
                // columns 0, 1, 61 and 62.
                const bool border = edgeRow || inside < 2 * kRadius || x < 2 || x > kW - 3;
                // The border is opaque and the fill has alpha 0xE0. Neither is black, so the
                // colour key leaves both in place.
                argb = border ? 0xFFD8C48Au : 0xE0202838u;
            }
            // Low byte first turns the value into blue, green, red, alpha, the order TGA stores:
            // the fill 0xE0202838 goes out as 38 28 20 E0. The whole picture comes to 18 + 63 * 34
            // * 4 = 8586 bytes.
            for (int b = 0; b < 4; ++b)
                tga.push_back(static_cast<char>(argb >> (8 * b) & 0xFF));
        }
    }
    return tga;
}

// The NPC service, upgrade, charm, mail and automatic-play windows' refusals.
std::string ServiceWindowMessages() {
    // 57 in TradeSystemMessages, 61 here and 332 in RefusalMessages all say that an item cannot be
    // upgraded, so a change of wording has to be made in three places. The refusals to teach a
    // skill are just as scattered within this block: 40, 64 and 337.
    return Table("system messages of the service windows",
                 {
                     {40, 0, "레벨이 부족하여 배울 수 없습니다."},
                     {61, 0, "강화할 수 없는 물건입니다."},
                     {62, 0, "이 칸에 넣을 수 없는 재료입니다."},
                     {63, 0, "강화할 물건을 먼저 올려 주세요."},
                     {64, 0, "이 직업은 배울 수 없는 기술입니다."},
                     {116, 0, "지금은 이동할 수 없습니다."},
                     {139, 0, "가방에 있는 물건만 올릴 수 있습니다."},
                     {168, 0, "이 칸에 넣을 수 없는 물건입니다."},
                     {169, 0, "재료를 먼저 올려 주세요."},
                     {278, 0, "이미 받은 물건입니다."},
                     {279, 0, "첨부된 물건이 없습니다."},
                     {288, 0, "제련할 물건을 먼저 올려 주세요."},
                     {289, 0, "부여할 물건을 먼저 올려 주세요."},
                     {291, 0, "제련에 쓸 수 없는 재료입니다."},
                     {292, 0, "이 창에서 다룰 수 없는 물건입니다."},
                     {300, 0, "등급을 올릴 재료가 없습니다."},
                     {301, 0, "등급에 쓸 수 없는 재료입니다."},
                     {308, 0, "자동 사냥을 시작합니다."},
                     {337, 0, "이 기술은 여기서 배울 수 없습니다."},
                 });
}

} // namespace

// Every system-message block of the sample, one line each.
// The refusals and notices the client shows by number that no table above
// names: each says why the request went nowhere or what happened (an entry
// without a text would show an empty notice box).
std::string RefusalMessages() {
    // The ids fill holes between the other blocks' numbers, so a row can be added here only for an
    // id that none of them has. 128 to 132, 137 and 146 belong together: they ask for a guild mark
    // in an uncompressed BMP file of 8 or 24 bits, 16 x 16 in size. Those limits are wording;
    // nothing here looks at a picture.
    return Table("refusal system messages: id, kind (notice channel), text",
                 {
                     {53, 0, "지금은 움직일 수 없습니다."},
                     {67, 0, "물건을 들고 있을 때는 쓸 수 없습니다."},
                     {103, 0, "말에서 내렸습니다."},
                     {106, 0, "말을 떠나보냈습니다."},
                     {107, 0, "말의 이름을 입력해 주세요."},
                     {109, 0, "말을 탄 채로는 쓸 수 없는 기술입니다."},
                     {110, 0, "이 기술에 맞는 무기를 들고 있지 않습니다."},
                     {113, 0, "물건을 들고 있을 때는 할 수 없습니다."},
                     {114, 0, "지금 상태에서는 할 수 없습니다."},
                     {117, 0, "말이 이 지역에 없습니다."},
                     {119, 0, "들고 있는 물건을 먼저 내려놓아 주세요."},
                     {128, 0, "길드 문장을 저장하지 못했습니다."},
                     {129, 0, "길드 문장 파일이 없습니다."},
                     {130, 0, "길드 문장 파일이 BMP 파일이 아닙니다."},
                     {131, 0, "압축된 BMP 파일은 길드 문장으로 쓸 수 없습니다."},
                     {132, 0, "길드 문장을 읽을 메모리가 부족합니다."},
                     {135, 0, "말을 찾을 수 없습니다."},
                     {137, 0, "길드 문장은 8비트나 24비트 BMP 파일이어야 합니다."},
                     {140, 0, "지금은 말을 새로 받을 수 없습니다."},
                     {146, 0, "길드 문장은 16 x 16 크기여야 합니다."},
                     {156, 0, "말을 타고 있지 않습니다."},
                     {157, 0, "필요한 물건이 없습니다."},
                     {158, 0, "지금은 말을 놓아 줄 수 없습니다."},
                     {167, 0, "게임을 종료합니다."},
                     {212, 0, "말을 탄 채로는 바꿀 수 없습니다."},
                     {221, 0, "필요한 책을 가지고 있지 않습니다."},
                     {302, 0, "먼저 바꿀 아이템을 올려 주세요."},
                     {332, 0, "이 물건은 강화할 수 없습니다."},
                 });
}

// Joins the blocks by plain appending. No id occurs in two of them, but nothing would notice if
// one did, so the number of a new row has to be searched for in all the blocks first. The blocks
// do not follow the order of the ids.
std::string AllSystemMessages() {
    // Brings the billing rows along, because SystemMessages ends with ItemBillingSystemMessages.
    // Adding that block here again would write its rows twice.
    std::string out = SystemMessages();
    out += RefusalMessages();
    out += CommunitySystemMessages();
    out += CommunityClickMessages();
    out += GuildSystemMessages();
    out += ItemNoticeMessages();
    out += UpgradeAndConsumableMessages();
    out += TradeSystemMessages();
    out += ClassChangeMessages();
    out += PickUpAndUseMessages();
    out += ItemWindowSystemMessages();
    out += QuestSystemMessages();
    out += ServiceWindowMessages();
    out += InventoryDropMessages();
    out += BarSystemMessages();
    return out;
}

// Returns pairs of member name and finished contents, built anew on each call. The strings hold
// bytes in code page 949, and errormsg.tga is a picture with zero bytes in its header, so a caller
// has to go by the string's size and not stop at the first zero.
std::vector<std::pair<std::string, std::string>> SampleTextTables() {
    std::vector<std::pair<std::string, std::string>> tables = {
        {"Interface\\sysmsg.dat", AllSystemMessages()},
        {"Interface\\svrmsg.dat", ServerMessages() + NpcServiceServerMessages()},
        {"Interface\\interfacestr.dat", InterfaceStrings()},
        {"Interface\\jobname.dat", JobNames()},
        {"Interface\\item\\JenyItem_Index.dat", ListedItems()},
        {"Etc\\IDCreateFilterStr.dat", FilterStrings()},
        {"Etc\\Quest\\QuestList.dat", QuestList()},
        {"interface\\Tex\\errormsg.tga", BubbleFrame()},
    };
    // The quest members go after the eight built above. Moving each pair hands its strings over
    // instead of copying them; the moved-from pairs are not read again.
    for (auto& member : SampleQuestMembers())
        tables.push_back(std::move(member));
    return tables;
}
