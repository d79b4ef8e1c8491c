#include "chunk_header.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <cstdio>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane {

ChunkHeader readChunkHeader(const std::string& path) {
    ChunkHeader out;
    unsigned char head[5] = {};
    std::size_t got = 0;
#ifdef _WIN32
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    got = std::fread(head, 1, sizeof head, f);
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return out;
#else
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return out;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return out;
    }
    while (got < sizeof head) {
        ssize_t n = read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return out;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
#endif
    if (got == sizeof head && head[0] == 0x1B && head[1] == 'L' && head[2] == 'u' && head[3] == 'a') {
        out.Kind = ChunkKind::Chunk;
        out.Version = head[4];
    } else {
        out.Kind = ChunkKind::NotAChunk;
    }
    return out;
}

}  // namespace corvane
