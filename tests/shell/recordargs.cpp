// Stand-in for a program that the shell starts: writes its arguments, each followed by a NUL byte,
// to the file named by KD_RECORDARGS_FILE, then exits. A test reads the file to see exactly what
// arrived, byte for byte, without any shell in between.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
    return 0;
}
