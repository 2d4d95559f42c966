#pragma once
// The exchange between the authorization layer and its privileged trampoline over a private
// SOCK_SEQPACKET socket pair: the trampoline says it is ready once; then each request is one
// message holding the tool's path and arguments and, as SCM_RIGHTS, the descriptor that becomes the
// tool's standard input and output; each answer is one message with 0 or the start's errno.

#include <string>
#include <vector>

namespace compat::trampoline {

inline constexpr const char kReady[] = "tarnhold-privtramp-ready";
// The trampoline's file name, next to the Installer executable (tools/privtramp gives it). pkexec's prompt
// names the program it runs by its path, so the name is what the user knows the installer by: the title
// of its window.
inline constexpr const char* kProgramName = "Tarnhold II 1.8.4 Installer";
// Bounds every request; no command of the installer comes near it.
inline constexpr size_t kMaxRequest = 64 * 1024;

// Sends the command (path first) with the descriptor; false when the socket failed or the command
// is too long or empty.
bool sendRequest(int socket, const std::vector<std::string>& command, int descriptor);

// Receives one request. Result: 1 with command and descriptor (close-on-exec), 0 at the end of the
// socket, -1 when the socket failed, -2 for a malformed request (nothing is left open).
int receiveRequest(int socket, std::vector<std::string>& command, int& descriptor);

bool sendAnswer(int socket, int error);
// The errno of the start (0: started), or -1 when the socket failed or the answer is malformed.
int receiveAnswer(int socket);

bool sendReady(int socket);
// True when the next message is the ready message; false at the end of the socket or on anything else.
bool receiveReady(int socket);

} // namespace compat::trampoline
