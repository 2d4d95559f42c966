#include "compat/Trampoline.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace compat::trampoline {

namespace {

bool sendAll(int socket, const void* data, size_t size) {
    ssize_t n;
    while ((n = ::send(socket, data, size, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(size);
}

ssize_t receive(int socket, void* data, size_t size) {
    ssize_t n;
    while ((n = ::recv(socket, data, size, 0)) < 0 && errno == EINTR) {
    }
    return n;
}

void closeReceived(msghdr& msg) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            ::close(fd);
        }
    }
}

} // namespace

bool sendRequest(int socket, const std::vector<std::string>& command, int descriptor) {
    std::string body;
    for (const auto& element : command) {
        if (element.find('\0') != std::string::npos)
            return false;
        body += element;
        body += '\0';
    }
    if (command.empty() || body.size() > kMaxRequest)
        return false;

    iovec iov{body.data(), body.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &descriptor, sizeof descriptor);

    ssize_t n;
    while ((n = ::sendmsg(socket, &msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(body.size());
}

int receiveRequest(int socket, std::vector<std::string>& command, int& descriptor) {
    // One byte more than the bound, so that an oversized message shows as truncated.
    std::string body(kMaxRequest + 1, '\0');
    iovec iov{body.data(), body.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    while ((n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (n < 0)
        return -1;
    if (n == 0 && msg.msg_controllen == 0)
        return 0;

    int fd = -1, fds = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            fds += static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
        }
    }
    body.resize(static_cast<size_t>(n));
    bool wellFormed = fds == 1 && !(msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) && !body.empty() &&
                      body.back() == '\0' && body.front() == '/';
    if (!wellFormed) {
        closeReceived(msg);
        return -2;
    }
    command.clear();
    for (size_t start = 0; start < body.size();) {
        size_t end = body.find('\0', start);
        command.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    descriptor = fd;
    return 1;
}

bool sendAnswer(int socket, int error) {
    int32_t value = error;
    return sendAll(socket, &value, sizeof value);
}

int receiveAnswer(int socket) {
    int32_t value = -1;
    if (receive(socket, &value, sizeof value) != static_cast<ssize_t>(sizeof value) || value < 0)
        return -1;
    return value;
}

bool sendReady(int socket) {
    return sendAll(socket, kReady, sizeof kReady - 1);
}

bool receiveReady(int socket) {
    char buffer[sizeof kReady];
    ssize_t n = receive(socket, buffer, sizeof buffer);
    return n == static_cast<ssize_t>(sizeof kReady - 1) &&
           std::memcmp(buffer, kReady, sizeof kReady - 1) == 0;
}

} // namespace compat::trampoline
