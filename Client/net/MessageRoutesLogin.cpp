// Received types of the login server (128..141).
#include "net/ClientSession.h"
#include "net/MessageRoutes.h"
#include "ui/InterfaceManager.h"

namespace {

using S = CClientSession;
using M = MessageReader;
constexpr RouteKind H = RouteKind::Handler;

// The comma operator drops the handler's result and yields true, so no row here ends the dispatch.
// The size decides where the framer looks for the next message: a wrong one would shift everything
// after it. Type 136 is 8 bytes, just the header, so its handler reads no fields.
const MessageRoute kRoutes[] = {
    {128, 160, H, [](S& s, const M& m) { return s.OnLoginError(m), true; }},
    {129, 2100, H, [](S& s, const M& m) { return s.OnGroupServInfo(m), true; }},
    {130, 2664, H, [](S& s, const M& m) { return s.OnCharacterInfo(m), true; }},
    {131, 32, H, [](S& s, const M& m) { return s.OnLoginOk(m), true; }},
    {136, 8, H, [](S& s, const M&) { return s.Echo(136), true; }},
    {137, 1176, H, [](S& s, const M& m) { return s.OnCharacterStorage(m), true; }},
    {138, 144, H, [](S& s, const M& m) { return s.OnHorseLoad(m), true; }},
    {139, 28, H, [](S&, const M& m) { return g_InterfaceManager.OnLSM_139(m.Msg()), true; }},
    {140, 12, H, [](S& s, const M& m) { return s.OnLoginNotice(m), true; }},
    {141, 136, H, [](S& s, const M& m) { return s.OnAccountMessage(m), true; }},
};

} // namespace

// The array is static, so row addresses kept by FindRoute stay valid.
std::span<const MessageRoute> LoginRoutes() {
    return kRoutes;
}
