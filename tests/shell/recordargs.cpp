// Stand-in for a program that the shell starts: writes its arguments, each followed by a NUL byte,
// to the file named by KD_RECORDARGS_FILE, says it is up when its starter waits for that, then
// exits. A test reads the file to see exactly what arrived, byte for byte, without any shell in
// between.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// As our programs do once their window is up (TUpNotice).
static void sayUp()
{
    const char* path = std::getenv("KD_UP_NOTICE");
    sockaddr_un address = {};
    if (!path || std::strlen(path) >= sizeof address.sun_path)
        return;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        (void)::send(fd, "up\n", 3, MSG_NOSIGNAL);
    if (fd >= 0)
        ::close(fd);
}

int main(int argc, char** argv)
{
    const char* path = std::getenv("KD_RECORDARGS_FILE");
    if (!path)
        return 2;
    std::FILE* tmp = std::fopen((std::string(path) + ".part").c_str(), "wb");
    if (!tmp)
        return 3;
    for (int i = 1; i < argc; ++i)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, tmp);
    std::fclose(tmp);
    // Appear complete or not at all.
    std::rename((std::string(path) + ".part").c_str(), path);
    sayUp();
    return 0;
}
