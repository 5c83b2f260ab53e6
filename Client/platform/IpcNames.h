#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Where this user's programs find each other: the folder that holds the
// window sockets and the names of shared-memory blocks. Both belong to the
// user alone. A namespace keeps test runs of the same user apart.
namespace plat {

// "" (the default) is the one namespace of the real programs. Characters
// other than letters, digits, '-' and '_' become '_'.
void SetIpcNamespace(std::string_view name);
std::string IpcNamespace();

// The socket folder: "$XDG_RUNTIME_DIR/verholt" or, without a usable
// runtime folder, "/tmp/verholt-<uid>", with ".<namespace>" appended when
// one is set. Made with mode 0700 when missing; refused (logged, empty
// result) when it is a link, not a folder, not ours or open to others.
std::string IpcFolder();

// The user id of the program at the other end of a connected local socket;
// false when it cannot be told. Tests replace it to play another user.
using PeerUserFunction = bool (*)(int fd, uint32_t& uid);
void SetPeerUserFunction(PeerUserFunction function); // nullptr: the system's
bool PeerUser(int fd, uint32_t& uid);
// True when the peer is a program of this user.
bool IsPeerOfThisUser(int fd);

} // namespace plat
