#include "net/ClientSession.h"

// TODO: the login steps (account check, zone login) arrive with the
// connection object.
void CClientSession::OnConnect() {}

// TODO: the reconnect to the zone server and the lost-connection notice
// arrive with the connection object.
void CClientSession::OnDisconnect() {}
