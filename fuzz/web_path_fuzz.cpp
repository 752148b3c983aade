// libFuzzer target for the one part of the WebSocket port's HTTP handling that is ours (the
// library parses requests and frames): mapping a request target to a file of the web folder.
// Whatever the target, the path that comes out stays inside the folder: relative, no "." or
// ".." segment, no hidden name, no empty segment, no backslash and no control character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/WebFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view target(reinterpret_cast<const char*>(data), size);
    auto path = server::WebPathOf(target);
    if (!path) return 0;
    if (path->empty() || path->front() == '/' || path->back() == '/') __builtin_trap();
    std::size_t start = 0;
    while (start <= path->size()) {
        auto end = path->find('/', start);
        auto seg =
            std::string_view(*path).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (seg.empty() || seg.front() == '.') __builtin_trap();
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (unsigned char ch : *path)
        if (ch < 0x20 || ch == 0x7f || ch == '\\') __builtin_trap();
    return 0;
}
