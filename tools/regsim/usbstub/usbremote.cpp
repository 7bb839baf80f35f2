/*
 * Carries requests to another process over a Unix stream socket and blocks until each answer is
 * whole. call() sends a header and payload with sendAll(), then reads an answer header and its
 * data with receiveAll(). The connection carries one exchange at a time, so two threads must not
 * use call() on the same object at once.
 */
#include "usbremote.h"

#include "usbwire.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

bool UsbRemote::open(const std::string& socketPath)
{
    close();
    sockaddr_un addr;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // A path of the full array size would leave no room for the closing NUL that memset()
    // supplies.
    if (socketPath.empty() || socketPath.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, socketPath.data(), socketPath.size());
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        return true;
    close();
    return false;
}

void UsbRemote::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool UsbRemote::sendAll(const char* data, size_t length)
{
    while (length > 0)
    {
        // MSG_NOSIGNAL turns a vanished peer into an error here instead of a SIGPIPE that ends the
        // program.
        const ssize_t n = ::send(m_fd, data, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

bool UsbRemote::receiveAll(char* data, size_t length)
{
    while (length > 0)
    {
        const ssize_t n = ::recv(m_fd, data, length, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

int UsbRemote::call(uint8_t op, int32_t a, int32_t b, const char* data, int length, char* bytes, int size)
{
    if (m_fd < 0)
        return -ENODEV;
    const uint32_t payload = uint32_t(length > 0 ? length : 0);
    char header[regsim::usbwire::kRequestHeader];
    header[0] = char(op);
    std::memcpy(header + 1, &a, 4);
    std::memcpy(header + 5, &b, 4);
    std::memcpy(header + 9, &payload, 4);
    char answer[regsim::usbwire::kAnswerHeader];
    int32_t result = 0;
    uint32_t count = 0;
    if (!sendAll(header, sizeof header) || (payload > 0 && !sendAll(data, payload)) ||
        !receiveAll(answer, sizeof answer))
    {
        // A broken exchange leaves the stream at an unknown place, so the connection is given up.
        close();
        return -ENODEV;
    }
    std::memcpy(&result, answer, 4);
    std::memcpy(&count, answer + 4, 4);
    if (count > regsim::usbwire::kMaxPayload)
    {
        close();
        return -ENODEV;
    }
    // Read whole even when the caller wants less, or the rest would be taken for the next answer's
    // header: of 100 bytes with size 64, 64 are copied and 36 dropped.
    std::vector<char> received(count);
    if (count > 0 && !receiveAll(received.data(), count))
    {
        close();
        return -ENODEV;
    }
    const size_t copied = std::min(size_t(size > 0 ? size : 0), size_t(count));
    if (copied > 0 && bytes)
        std::memcpy(bytes, received.data(), copied);
    return result;
}
