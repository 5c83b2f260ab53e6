// Quest files: a ".qst" definition and the ".qtx" texts it names, read by
// QuestRecord::Load from the game's data. Input: byte 0 splits the rest
// (the ".qst" takes byte 0 * 4 bytes, at most what there is), the rest is
// the ".qtx"; bytes 4-5 of the ".qst" name the ".qtx" as the reader finds
// it. Every line the record keeps ends within 63 bytes, no list holds more
// than its slots, the title and heading end within their fields.
#include "FuzzSupport.h"

#include "player/QuestRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

void CheckLines(const OwnedText* lines, int nSlots, int nCount) {
    if (nCount < 0 || nCount > nSlots)
        __builtin_trap();
    for (int i = 0; i < nSlots; ++i) {
        const char* text = lines[i].Get();
        if ((i < nCount) != (text != nullptr) || (text != nullptr && std::strlen(text) > 63))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::AddDefaultFlags(argc, argv, {"-max_len=1400"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t split = std::min<size_t>(static_cast<size_t>(data[0]) * 4, size - 1);
    const std::string_view qst(reinterpret_cast<const char*>(data + 1), split);
    const std::string_view qtx(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);
    uint16_t textFile = 0;
    if (qst.size() >= 6)
        std::memcpy(&textFile, qst.data() + 4, sizeof(textFile));
    const std::string qtxName = "Etc\\Quest\\" + std::to_string(textFile) + ".qtx";
    // Both lie in no folder archive: the main archive serves them.
    if (!fuzz::OpenGameData({{"Etc\\Quest\\1.qst", qst}, {qtxName, qtx}}, false))
        return 0;

    static auto record = std::make_unique<QuestRecord>();
    record->Clear();
    record->Load(1);
    record->Load(2); // missing: the record stays
    if (record->m_bLoaded != (qst.size() >= QuestRecord::kDefinitionSize ? 1 : 0))
        __builtin_trap();
    if (::strnlen(record->m_szTitle, sizeof(record->m_szTitle)) > 63 ||
        ::strnlen(record->m_szHeading, sizeof(record->m_szHeading)) > 31)
        __builtin_trap();
    CheckLines(record->m_Texts.first, QuestTextBlock::kFirstSlots, record->m_byDescCount);
    CheckLines(record->m_Texts.second, QuestTextBlock::kSecondSlots, record->m_byGoalCount);
    CheckLines(record->m_Texts.third, QuestTextBlock::kThirdSlots, record->m_byNoteCount);
    for (int n = -1; n <= QuestRecord::kRewards; ++n)
        (void)record->Reward(n);
    return 0;
}
