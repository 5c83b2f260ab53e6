// Received types of the zone server, 257..330: characters, items, the map's
// NPCs, chat.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ErrorLog.h"
#include "effect/EffectManager.h"
#include "net/ClientSession.h"
#include "net/MessageRoutes.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <cstdint>

namespace {

using S = CClientSession;
using M = MessageReader;
// Short names for the route kinds keep the rows below readable. In this table an H row carries a
// handler and a None row carries nullptr, so the kind has to be looked at before the handler is
// called.
constexpr RouteKind H = RouteKind::Handler;
constexpr RouteKind None = RouteKind::None;

CInterfaceManager& Ui() {
    return g_InterfaceManager;
}

// Rows that end with Done(s) return the result of EndWaitingReply as their own, while rows that
// end with true report a fixed result.
constexpr auto Done = EndWaitingReply;

// The rows stand in ascending type order, and numbers without a row, such as 261 or 274, are
// simply left out. Field offsets count from the start of the record, so the first one after the
// 8-byte header is 8. The second number bounds them: in row 258 the integer at 12 ends exactly at
// 16. In "call, true" the comma runs the call first and then yields true.
const MessageRoute kRoutes[] = {
    {257, 20, H, [](S&, const M& m) { return g_Pc.OnSM_257(m.Msg()), true; }},
    {258, 16, H, [](S&, const M& m) { return Ui().OnSM_258(m.Byte(8), m.Int(12)), true; }},
    {259, 928, H,
     [](S&, const M& m) {
         // The part that starts at 24 has 128 bytes before the integer at 152, and the part at 160
         // has the remaining 768 of the 928 bytes.
         g_GuildManager.OnSM_259(m.Int(8), m.At(12), m.At(24), m.Int(152), m.Int(156), m.At(160));
         return true;
     }},
    {260, 164, H, [](S&, const M& m) { return g_Pc.OnSM_260(m.Msg()), true; }},
    {262, 20, H, [](S&, const M& m) { return g_Pc.OnSM_262(m.Msg()), true; }},
    {264, 12, H, [](S& s, const M&) { return s.OnLoginZone(); }},
    {265, 8, H, [](S& s, const M&) { return s.Echo(389), true; }},
    {266, 76, H, [](S& s, const M& m) { return s.OnChatMessage(m), true; }},
    {267, 72, H, [](S& s, const M& m) { return s.OnChatMessage(m), true; }},
    {268, 76, H, [](S& s, const M& m) { return s.OnChatMessage(m), true; }},
    {269, 76, H, [](S& s, const M& m) { return s.OnChatMessage(m), true; }},
    {270, 88, H, [](S& s, const M& m) { return s.OnChatMessage(m), true; }},
    {271, 32, H,
     [](S& s, const M& m) { return Ui().OnSM_271(m.Byte(8), m.Int(12), m.At(16), m.Byte(28)), Done(s); }},
    {272, 12, H, [](S&, const M& m) { return g_NpcTalk.OnSM_272(m.Byte(8), m.Byte(9)), true; }},
    {273, 12, H,
     [](S&, const M& m) {
         // The byte at 8 selects the outcome. Values above 2 change nothing, yet the message still
         // counts as handled.
         switch (m.Byte(8)) {
         case 0:
             g_NpcTalk.EndService();
             break;
         case 1:
         case 2:
             // The text number is the byte plus one: 1 fetches text (2, 2) and 2 fetches text (2,
             // 3). The handler of message 415 is borrowed to show it, with fixed first and last
             // arguments.
             Ui().OnSM_415(-1, Ui().GetInterfaceText(2, m.Byte(8) + 1), 1);
             break;
         default:
             break;
         }
         return true;
     }},
    {275, 20, H, [](S&, const M& m) { return g_Map.OnSM_275(m.Int(8), m.Int(12), m.Byte(16)), true; }},
    {276, 52, H, [](S&, const M& m) { return g_Map.OnSM_276(m.Msg(), -1), true; }},
    {277, 32, H,
     [](S&, const M& m) {
         // The arguments do not follow the record's order: the integer at 12 is passed fifth,
         // after those at 16, 20 and 24.
         return g_Map.OnSM_277(m.Int(8), m.Int(16), m.Int(20), m.Int(24), m.Int(12), m.Byte(28)), true;
     }},
    {278, 36, H, [](S& s, const M& m) { return s.OnWarp(m); }},
    {281, 20, H,
     [](S& s, const M& m) {
         // The integer at 12 decides who takes the message. A non-zero potion kind sends it to the
         // interface, anything else to g_Pc, never to both.
         if (Ui().GetPotionKind(m.Int(12)) != 0)
             Ui().OnSM_281(m.Int(8), m.Int(12), m.Int(16));
         else
             g_Pc.OnSM_281(m.Int(8), m.Int(12), m.Int(16));
         s.ResetCursor();
         return Done(s);
     }},
    {283, 28, H, [](S& s, const M& m) { return s.OnItemReturn(m), true; }},
    {285, 16, H,
     [](S& s, const M& m) {
         // Both sides get the same two values, g_Pc before the interface, and the waiting reply
         // ends after both have run.
         g_Pc.OnSM_285(m.Int(8), m.Int(12));
         Ui().OnSM_285(m.Int(8), m.Int(12));
         return Done(s);
     }},
    {286, 32, H,
     [](S&, const M& m) {
         // The item is added to the map before the effect is requested with the same values from 8
         // and 16. The byte at 24 goes to the map as well and decides below whether there is an
         // effect.
         g_Map.AddDroppedItem(m.Int(8), m.Int(12), m.Byte(24), m.Int(16), m.Int(28));
         // Only items newly on the ground sparkle.
         if (m.Byte(24) == 0)
             g_EffectManager.AddDropItemEffect(m.Int(8), m.Int(16));
         return true;
     }},
    {288, 28, H,
     [](S&, const M& m) {
         // Offset 24 is read twice, as a byte and as a whole integer. Records are little-endian,
         // so the byte is the integer's lowest one: 258 arrives as 2 and 258.
         return Ui().OnSM_288(m.Byte(16), m.Int(8), m.Int(12), m.Int(20), m.Byte(24), m.Int(24)), true;
     }},
    {289, 24, H,
     [](S&, const M& m) { return g_Map.RemoveDroppedItem(m.Int(16), m.Int(8), m.Int(12)), true; }},
    {291, 28, H,
     [](S& s, const M& m) {
         // The third argument is not on the wire and is fixed at 0. The bytes at 24, 25 and 26 are
         // three separate values.
         Ui().OnSM_291(m.Int(8), m.Int(12), 0, m.Int(20), m.Byte(24), m.Byte(25), m.Byte(26));
         return Done(s);
     }},
    {292, 12, H, [](S& s, const M& m) { return Ui().OnSM_292(m.Byte(8)), Done(s); }},
    {294, 32, H,
     [](S&, const M& m) {
         return g_Pc.OnSM_294(m.Int(16), m.Int(12), m.Int(20), m.Int(24), m.Int(8), m.Byte(28)), true;
     }},
    {296, 16, H,
     [](S&, const M& m) {
         g_SceneTint.HandleMessage(m.Int(8), m.Int(12));
         WriteDebugOutput("\nWeather Received");
         return true;
     }},
    {297, 28, H,
     [](S&, const M& m) {
         // The map is updated before the balloon is added. The balloon call takes the integers at
         // 12 and 8 in the opposite order to the map call.
         g_Map.OnSM_297(m.Int(8), m.Int(16), m.Int(20), m.Int(12));
         if (m.Byte(24) == 1)
             g_ChatManager.AddNpcSpeechBalloon(m.Int(12), m.Int(8), 0);
         return true;
     }},
    {298, 28, H,
     [](S&, const M& m) {
         g_Map.OnSM_298(m.Int(8), m.Int(12), m.Byte(24));
         // Here the balloon flag sits at 16, while in message 297 it sits at 24, an offset whose
         // byte this message gives to the map. Just the value 1 adds a balloon.
         if (m.Byte(16) == 1)
             g_ChatManager.AddNpcSpeechBalloon(m.Int(12), m.Int(8), 3);
         return true;
     }},
    {300, 16, H, [](S& s, const M&) { return Ui().OnSM_300(), Done(s); }},
    {301, 8, H, [](S& s, const M&) { return Ui().OnSM_301(), Done(s); }},
    {302, 40, H,
     [](S&, const M& m) {
         g_Map.OnSM_302(m.Int(8), m.Int(12), m.Int(20), m.Int(24), m.Int(16), m.Int(36));
         // The last argument is the wire value plus 4, so 0 gives 4 and 2 gives 6, apart from the
         // fixed 0 and 3 of messages 297 and 298. The sum is unsigned because a signed one could
         // overflow on a large value.
         if (m.Byte(32) == 1)
             g_ChatManager.AddNpcSpeechBalloon(m.Int(12), m.Int(8), static_cast<int>(m.UInt(28) + 4u));
         return true;
     }},
    {304, 12, None, nullptr},
    {305, 16, H, [](S&, const M& m) { return g_Map.TakeDroppedItem(m.Int(8), m.Int(12), 1), true; }},
    {306, 24, H,
     [](S&, const M& m) { return g_Map.OnSM_306(m.Int(8), m.Int(12), m.Int(20), m.Int(16)), true; }},
    {307, 16, H, [](S&, const M& m) { return g_Map.TakeDroppedItem(m.Int(8), m.Int(12), 0), true; }},
    {309, 28, H,
     [](S&, const M& m) {
         return g_Pc.OnSM_309(m.Int(12), m.Int(16), m.Int(8), m.Int(20), m.Int(24)), true;
     }},
    {310, 20, H,
     [](S&, const M& m) { return g_ChatManager.AddNpcSpeechBalloon(m.Int(12), m.Int(8), m.Byte(16)), true; }},
    {311, 20, H, [](S&, const M& m) { return Ui().OnSM_311(m.Int(8), m.Int(12), m.Int(16)), true; }},
    {312, 12, H, [](S&, const M& m) { return g_Pc.OnSM_312(m.Int(8)), true; }},
    {313, 24, H,
     [](S&, const M& m) {
         // Kind 1 goes to the horse list without the integer at 16. Kinds 0 and 2 go to g_Pc
         // together with the kind, and other kinds are ignored but still reported as handled.
         const uint8_t kind = m.Byte(20);
         if (kind == 1)
             g_HorseList.OnSM_313(m.Int(8), m.Int(12));
         else if (kind == 0 || kind == 2)
             g_Pc.OnSM_313(m.Int(8), m.Int(12), m.Int(16), kind);
         return true;
     }},
    {315, 16, H,
     [](S&, const M& m) {
         // A zero byte at 9 leaves the interface untouched.
         if (m.Byte(9) != 0)
             Ui().OnSM_315(m.Int(12));
         return true;
     }},
    {316, 24, H,
     [](S&, const M& m) {
         // Kinds 0, 2 and 3 hand over the whole record, while kind 1 takes just the integer at 16
         // for the horse list. Other kinds have no effect.
         const uint8_t kind = m.Byte(8);
         if (kind == 0 || kind == 2 || kind == 3)
             Ui().OnSM_316(m.Msg());
         else if (kind == 1)
             g_HorseList.SetCurrentValue(m.Int(16));
         return true;
     }},
    {317, 12, H, [](S& s, const M& m) { return s.OnPointTotal(m), true; }},
    {318, 64, H, [](S&, const M& m) { return Ui().OnSM_318(m.Msg()), true; }},
    {321, 20, H, [](S&, const M& m) { return g_Pc.OnSM_321(m.Int(8), m.Int(12)), true; }},
    {323, 12, H, [](S&, const M& m) { return g_Pc.OnSM_323(m.Int(8)), true; }},
    {325, 16, H, [](S&, const M& m) { return g_Pc.OnSM_325(m.Int(8), m.Int(12)), true; }},
    {327, 20, H, [](S&, const M& m) { return g_Pc.OnSM_327(m.Int(8), m.Int(12), m.Int(16)), true; }},
    {329, 12, None, nullptr},
};

} // namespace

// The span refers to the static table and copies nothing, so it stays valid as long as the program
// runs.
std::span<const MessageRoute> ZoneRoutes() {
    return kRoutes;
}
