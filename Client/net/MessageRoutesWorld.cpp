// Received types of the zone server, 331..479: parties, skills, horses,
// notices, guilds, shops and the list windows.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "net/MessageRoutes.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/DungeonList.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <cstdint>
#include <cstring>

namespace {

using S = CClientSession;
using M = MessageReader;
constexpr RouteKind H = RouteKind::Handler;
// Such a row has no handler but is still needed: it gives the type its size, without which the
// framer would stop the stream at that message.
constexpr RouteKind None = RouteKind::None;
// These rows also carry a null handler, so the kind has to be checked before the handler is
// called.
constexpr RouteKind Default = RouteKind::Default;

// Shortens the rows below; it returns the one global interface object, not a copy.
CInterfaceManager& Ui() {
    return g_InterfaceManager;
}

// For rows whose message answers a request: it clears the waiting byte and returns true, so it can
// stand as the handler's last expression.
constexpr auto Done = EndWaitingReply;

// Fields start at offset 8, behind the header. Rows that pass m.Msg() hand over a bare pointer
// without a length, so their handlers rely on the size given here; lowering it could let them read
// past the message. Arguments follow the handler's parameters, not the message layout: type 336
// passes byte 13 before byte 12, and type 363 passes the word at 16 before the one at 12. Most
// handlers here yield true, but rows that call OnListMessage return its own answer, so that call
// can end the dispatch for this update.
const MessageRoute kRoutes[] = {
    {331, 16, None, nullptr},
    {332, 16, H, [](S&, const M& m) { return Ui().OnSM_332(m.Byte(8), m.Int(12)), true; }},
    {333, 28, H,
     [](S&, const M& m) { return Ui().OnSM_333(m.At(8), m.Int(20), m.Byte(24), m.Byte(25)), true; }},
    {334, 16, H, [](S&, const M& m) { return Ui().OnSM_334(m.Int(8), m.Byte(12)), true; }},
    {335, 32, H, [](S&, const M& m) { return g_Pc.OnSM_335(m.Msg()), true; }},
    {336, 16, H, [](S&, const M& m) { return Ui().OnSM_336(m.Int(8), m.Byte(13), m.Byte(12)), true; }},
    {337, 12, H, [](S&, const M& m) { return Ui().OnSM_337(m.Byte(8)), true; }},
    {338, 24, H, [](S&, const M& m) { return g_HorseList.OnSM_338(m.Msg()), true; }},
    {339, 24, H, [](S&, const M& m) { return g_GuildManager.OnSM_339(m.Msg()), true; }},
    {341, 24, H,
     [](S&, const M& m) {
         const int skill = m.Int(8);
         // Skills 41 to 45 and 58 go straight to PlaySkillAction with a fixed first argument of -1
         // and last of 0; 43 takes this path, 46 goes to OnSM_341. Both paths receive the same
         // three words.
         if ((skill >= 41 && skill <= 45) || skill == 58)
             g_Pc.PlaySkillAction(-1, skill, m.Int(12), m.Int(16), m.Int(20), 0);
         else
             g_Pc.OnSM_341(skill, m.Int(12), m.Int(16), m.Int(20));
         // Either path lets the dispatch go on.
         return true;
     }},
    {345, 28, H, [](S&, const M& m) { return g_Pc.OnSM_345(m.Msg()), true; }},
    {347, 12, H, [](S&, const M& m) { return g_Pc.OnSM_347(m.Msg()), true; }},
    {349, 16, H, [](S&, const M& m) { return g_Pc.OnSM_349(m.Msg()), true; }},
    {351, 28, H,
     [](S&, const M& m) {
         // The first field is two bytes wide, so bytes 10 and 11 are not read; the last word ends
         // exactly at the row's size of 28.
         return g_Pc.OnSM_351(m.U16(8), m.Int(12), m.Int(16), m.Int(20), m.Int(24)), true;
     }},
    {352, 8, None, nullptr},
    {353, 16, H, [](S&, const M& m) { return g_GuildManager.OnSM_353(m.Byte(8), m.Byte(9), m.Int(12)), true; }},
    {355, 24, H,
     [](S&, const M& m) {
         // The last argument is the constant -1, not a field: the 24 bytes are used up by the word
         // at 20.
         return g_Pc.OnSM_HORSE_RIDE(m.U16(8), m.Int(12), m.Int(16), m.Int(20), -1), true;
     }},
    {357, 12, H, [](S&, const M& m) { return g_Pc.OnSM_357(m.Msg()), true; }},
    {358, 40, H,
     [](S&, const M& m) {
         // The last two arguments are swapped against the layout: the byte at 36 is passed before
         // the word at 32. Keep this order when changing either side.
         g_Map.OnSM_358(m.Int(8), m.Int(12), m.Int(16), m.Int(20), m.Int(24), m.Byte(28), m.Byte(36), m.Int(32));
         return true;
     }},
    {359, 12, H, [](S&, const M& m) { return Ui().OnSM_359(m.Byte(8)), true; }},
    {363, 20, H, [](S&, const M& m) { return Ui().OnSM_363(m.Int(8), m.Int(16), m.Int(12)), true; }},
    {364, 20, H, [](S&, const M& m) { return g_Pc.OnSM_364(m.Msg()), true; }},
    {368, 12, H, [](S&, const M& m) { return g_HorseList.OnSM_368(m.Int(8)), true; }},
    {370, 36, H, [](S&, const M& m) { return g_HorseList.OnSM_370(m.Msg()), true; }},
    {372, 24, H,
     [](S&, const M& m) {
         // Same layout as type 355, a two-byte field and three words, but without an extra
         // constant argument.
         return g_Pc.OnSM_TAMING_HORSE(m.U16(8), m.Int(12), m.Int(16), m.Int(20)), true;
     }},
    {374, 12, H, [](S&, const M& m) { return g_Pc.OnSM_374(m.U16(8)), true; }},
    {375, 16, H, [](S&, const M& m) { return g_Map.RemoveNpc(m.Int(8), m.Int(12)), true; }},
    {377, 32, H,
     [](S&, const M& m) {
         // After the word at 12 the fields go in swapped pairs, 20 before 16 and 28 before 24, so
         // sorting the offsets would change what the handler receives.
         return g_Pc.OnSM_377(m.Byte(8), m.Int(12), m.Int(20), m.Int(16), m.Int(28), m.Int(24)), true;
     }},
    {378, 12, H, [](S&, const M& m) { return Ui().OnSM_378(m.Msg()), true; }},
    {380, 12, H,
     [](S& s, const M& m) {
         // The interface handles the answer while the waiting byte still has its old value; the
         // byte is cleared last.
         Ui().OnSM_380(m.Byte(8));
         s.ResetCursor();
         // Done supplies the true that keeps the dispatch going.
         return Done(s);
     }},
    {382, 72, H, [](S& s, const M& m) { return s.OnNoticeMessage(m), true; }},
    {383, 24, H, [](S&, const M& m) { return g_Map.OnSM_383(m.Int(8), m.Int(12), m.Int(16)), true; }},
    {384, 8, Default, nullptr},
    {385, 12, H,
     [](S&, const M& m) { return Ui().OnSM_385(m.Byte(8), m.Byte(9), m.Byte(10), m.Byte(11)), true; }},
    {388, 8, H, [](S& s, const M&) { return s.OnKillClient(), true; }},
    {393, 16, H, [](S&, const M& m) { return g_Pc.OnSM_393(m.Msg()), true; }},
    {395, 20, H, [](S&, const M& m) { return g_Map.OnSM_395(m.Int(8), m.Int(12), m.Byte(16)), true; }},
    {396, 20, H, [](S&, const M& m) { return g_Map.OnSM_396(m.Int(8), m.Int(12), m.Byte(16)), true; }},
    {397, 24, H,
     [](S&, const M& m) { return g_Map.OnSM_397(m.Int(8), m.Int(12), m.Int(16), m.Byte(20)), true; }},
    {398, 16, H, [](S&, const M& m) { return g_Pc.OnSM_398(m.Msg()), true; }},
    {399, 12, Default, nullptr},
    {400, 12, H, [](S& s, const M&) { return s.SendInputLog(), true; }},
    {401, 16, H, [](S&, const M& m) { return Ui().OnSM_401(m.Msg()), true; }},
    {402, 20, None, nullptr},
    {403, 16, H, [](S&, const M& m) { return g_Pc.OnSM_403(m.Msg()), true; }},
    {404, 20, H,
     [](S&, const M& m) {
         // Two receivers share this message: both get the words at 8 and 12, and only the
         // interface gets the one at 16.
         g_Pc.OnSM_404(m.Int(8), m.Int(12));
         Ui().OnSM_404(m.Int(8), m.Int(12), m.Int(16));
         return true;
     }},
    {405, 16, Default, nullptr},
    {406, 16, H, [](S&, const M& m) { return g_Pc.OnSM_406(m.Msg()), true; }},
    {407, 16, H, [](S&, const M& m) { return g_Pc.OnModeChange(m.Msg()), true; }},
    {409, 12, H, [](S&, const M& m) { return g_SkillManager.ForgetSkill(m.Int(8)), true; }},
    {410, 16, H, [](S&, const M& m) { return g_Pc.OnSM_410(m.Int(8), m.Byte(12), m.Byte(13)), true; }},
    {413, 24, H,
     [](S& s, const M& m) {
         // Resets the cursor like type 380, but leaves the waiting byte as it is.
         Ui().OnSM_413(m.Msg());
         s.ResetCursor();
         return true;
     }},
    {415, 12, H, [](S&, const M& m) { return Ui().OnSM_415(m.Int(8), nullptr, 0), true; }},
    {416, 140, H, [](S& s, const M& m) { return s.OnNoticeMessage(m), true; }},
    {417, 12, H, [](S&, const M& m) { return g_Pc.OnSM_417(m.Byte(9), m.Byte(8)), true; }},
    {418, 12, H, [](S&, const M& m) { return g_Pc.OnSM_418(m.Byte(8)), true; }},
    {419, 72, H, [](S&, const M& m) { return g_Pc.OnSM_419(m.Msg()), true; }},
    {420, 84, H, [](S& s, const M& m) { return s.OnNoticeMessage(m), true; }},
    {421, 16, H,
     [](S&, const M& m) {
         // A zero level byte means there is no level to set: system message 44 is shown and the
         // skill is left alone. Skill 7 with byte 3 becomes SetSkillLevel(7, 3).
         if (m.Byte(12) != 0)
             g_SkillManager.SetSkillLevel(m.Int(8), m.Byte(12));
         else
             Ui().ShowSystemMessage(44);
         return true;
     }},
    {422, 24, H,
     [](S&, const M& m) { return g_Pc.OnSM_422(m.Int(8), m.Int(12), m.Int(16), m.Int(20)), true; }},
    {423, 20, H, [](S&, const M& m) { return g_Pc.OnSM_423(m.Int(8), m.Int(12), m.Int(16)), true; }},
    {424, 28, H,
     [](S&, const M& m) {
         // Two single-byte fields sit side by side at 20 and 21; bytes 22 and 23 are skipped
         // before the word at 24.
         return g_Pc.OnSM_424(m.Int(8), m.Int(12), m.Int(16), m.Byte(20), m.Byte(21), m.Int(24)), true;
     }},
    {425, 12, H, [](S&, const M& m) { return g_Pc.OnSM_425(m.Byte(8), 1), true; }},
    {426, 20, H, [](S&, const M& m) { return Ui().OnSM_426(m.At(8)), true; }},
    {427, 144, H,
     [](S& s, const M& m) {
         // The record is copied into a local, so the handler gets an object apart from the receive
         // buffer, whose bytes the framer later overwrites.
         HorseRecord record;
         // At checks only that offset 8 is inside the message, so record.bytes must not be larger
         // than the 136 bytes that follow the header.
         std::memcpy(record.bytes, m.At(8), sizeof(record.bytes));
         g_HorseList.OnSM_427(record);
         // Clears the waiting byte only after the horse list has taken the record.
         return Done(s);
     }},
    {428, 36, H, [](S&, const M& m) { return g_HorseList.OnSM_428(m.Msg()), true; }},
    {429, 12, H, [](S&, const M& m) { return g_HorseList.OnSM_429(m.Int(8)), true; }},
    {432, 12, H, [](S&, const M& m) { return g_GuildManager.OnSM_432(m.Int(8)), true; }},
    {433, 784, H, [](S&, const M& m) { return g_GuildManager.UpdateGuildMark(m.Int(8), m.Int(12), m.At(16)), true; }},
    {434, 24, H, [](S&, const M& m) { return g_Pc.OnSP_Quest(m.Msg()), true; }},
    {435, 20, Default, nullptr},
    {436, 72, H, [](S&, const M& m) { return Ui().OnSM_PRIVATESHOP(m.Msg()), true; }},
    {437, 616, H, [](S&, const M& m) { return Ui().OnSM__PRIVATESHOPCONNECT(m.Msg()), true; }},
    {439, 28, H, [](S&, const M& m) { return Ui().OnSM_439(m.Msg()), true; }},
    {440, 20, H, [](S&, const M& m) { return Ui().OnSM_440(m.Msg()), true; }},
    {441, 488, Default, nullptr},
    {442, 2212, H, [](S&, const M& m) { return Ui().OnSM_442(m.Msg()), true; }},
    {443, 36, H, [](S&, const M& m) { return Ui().OnSM_443(m.Msg()), true; }},
    {444, 392, H, [](S&, const M& m) { return DungeonList(m.Msg()), true; }},
    {445, 24, H, [](S&, const M& m) { return Ui().OnSP_Item_Billing(m.Msg()), true; }},
    {446, 28, H, [](S& s, const M& m) { return s.OnNameChange(m.Msg()), Done(s); }},
    {447, 28, H, [](S&, const M& m) { return g_Map.OnSM_447(m.Msg()), true; }},
    {448, 132, H, [](S&, const M& m) { return Ui().OnSM_448(m.Msg()), true; }},
    {449, 1180, H, [](S&, const M& m) { return Ui().OnSM_449(m.Msg()), true; }},
    {450, 12, H, [](S& s, const M& m) { return s.OnNoticeMessage(m), true; }},
    {452, 28, Default, nullptr},
    {455, 20, H, [](S&, const M& m) { return g_App.m_MiniMap.OnNpcLocation(m.Msg()), true; }},
    {456, 16, H, [](S&, const M& m) { return g_Pc.OnSM_456(m.Msg()), true; }},
    {457, 16, H, [](S& s, const M& m) { return s.OnListMessage(m); }},
    {458, 28, H, [](S&, const M& m) { return Ui().OnSM_458(m.Msg()), true; }},
    {459, 24, H, [](S& s, const M& m) { return s.OnListMessage(m); }},
    {460, 56, H, [](S& s, const M& m) { return s.OnListMessage(m); }},
    {461, 464, H, [](S& s, const M& m) { return s.OnListMessage(m); }},
    {462, 16, H, [](S& s, const M& m) { return s.OnListMessage(m); }},
    {463, 12, H, [](S& s, const M& m) { return s.OnListMessage(m); }},
    {464, 32, H, [](S& s, const M& m) { return s.OnListMessage(m); }},
    {479, 136, H, [](S& s, const M& m) { return s.OnListMessage(m); }},
};

} // namespace

// The span views the static array without copying it. A row added there reaches both the size
// table and FindRoute through this call, provided its type is below kMessageTypeCount; otherwise
// both skip it.
std::span<const MessageRoute> WorldRoutes() {
    return kRoutes;
}
