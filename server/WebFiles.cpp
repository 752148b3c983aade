/*
 * Turns HTTP request targets into replies built from files under one folder. Get sends the target
 * through WebPathOf, resolves symbolic links, checks that the result still lies under root_, then
 * answers from cache_ or reads the file and makes its gzip form and etag. A cache entry holds as
 * long as its size and modification time match a fresh stat, so an edited file shows up on the
 * next request. Get changes the cache without a lock, so its calls must come from one thread at a
 * time.
 */
#include "server/WebFiles.h"

#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace server {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxTarget = 1024;
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;  // larger files are not served
constexpr std::size_t kMaxCachedBytes = 256u << 20;   // beyond this, files are read per request

int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Packs the whole string in one deflate call; 15 + 16 asks zlib for its largest window and a gzip
// wrapper. Null means the packing failed, and the plain form is sent then. The uInt casts hold
// because Get passes no file above kMaxFileBytes.
std::shared_ptr<const std::string> Gzip(const std::string& in) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return nullptr;
    std::string out(deflateBound(&z, uLong(in.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) return nullptr;
    return std::make_shared<const std::string>(std::move(out));
}

}  // namespace

std::optional<std::string> WebPathOf(std::string_view target) {
    if (target.size() > kMaxTarget || target.empty() || target[0] != '/') return std::nullopt;
    // The query goes before the decoding, so an escaped "%3F" stays part of the file name.
    if (auto q = target.find_first_of("?#"); q != std::string_view::npos) target = target.substr(0, q);
    std::string path;
    for (std::size_t i = 0; i < target.size(); ++i) {
        char ch = target[i];
        if (ch == '%') {
            // Two digits must follow: in "/%4" i is 1 and the size 3, so 3 >= 3 refuses it, while
            // "/%41" passes and yields 'A'.
            if (i + 2 >= target.size()) return std::nullopt;
            int hi = HexValue(target[i + 1]), lo = HexValue(target[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            ch = char(hi * 16 + lo);
            i += 2;
        }
        if (ch == '\0' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            return std::nullopt;
        path += ch;
    }
    // Every segment after the leading "/" must be a plain name; the last may be empty ("a/").
    std::string rel;
    std::size_t start = 1;
    // The split works on decoded text, so "%2e%2e" and "%2F" meet the same checks as the plain
    // characters. A path that ends in "/" leaves start equal to its size, hence the <=: the empty
    // last segment gets its turn and "/a/" becomes "a/index.html".
    while (start <= path.size()) {
        auto end = path.find('/', start);
        bool last = end == std::string::npos;
        auto seg = std::string_view(path).substr(start, last ? std::string::npos : end - start);
        if (seg.empty() && !last) return std::nullopt;           // "//"
        if (!seg.empty() && seg[0] == '.') return std::nullopt;  // ".", "..", hidden files
        if (!rel.empty() && !seg.empty()) rel += '/';
        rel += seg;
        if (last) {
            if (seg.empty()) rel += rel.empty() ? "index.html" : "/index.html";
            break;
        }
        start = end + 1;
    }
    return rel;
}

std::string_view MimeTypeOf(std::string_view path) {
    static const std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".webmanifest", "application/manifest+json"},
        {".ttf", "font/ttf"},
        {".woff2", "font/woff2"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".data", "application/octet-stream"},
    }};
    for (auto& [ext, type] : kTypes)
        if (EndsWith(path, ext)) return type;
    return "application/octet-stream";
}

namespace {
bool Compressible(std::string_view type) {
    // Unknown extensions count as octet-stream and so are compressed too; PNG, JPEG, icons, audio
    // and woff2 go as they are.
    return type.starts_with("text/") || type == "application/wasm" || type == "application/json" ||
           type == "image/svg+xml" || type == "application/octet-stream" || type == "font/ttf" ||
           type == "application/manifest+json";
}
}  // namespace

WebFiles::WebFiles(const std::string& root) {
    std::error_code ec;
    auto canonical = fs::canonical(root, ec);
    if (ec || !fs::is_directory(canonical, ec))
        throw std::runtime_error("--web: '" + root + "' is not a folder that can be read");
    root_ = canonical.string();
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

WebFiles::Reply WebFiles::Get(std::string_view target, bool acceptsGzip, std::string_view ifNoneMatch) {
    Reply reply;
    auto rel = WebPathOf(target);
    if (!rel) return reply;
    // Symbolic links may point anywhere: the file's real place must be inside the folder.
    std::error_code ec;
    auto real = fs::canonical(fs::path(root_) / *rel, ec);
    if (ec) return reply;
    auto realStr = real.string();
    // The slash after the prefix keeps siblings out: with root "/srv/web", "/srv/web2/a" matches
    // the first 8 characters but has '2' where the slash must be.
    if (realStr.size() <= root_.size() || realStr.compare(0, root_.size(), root_) != 0 ||
        realStr[root_.size()] != '/')
        return reply;
    struct stat st {};
    auto mtimeNs = [&] { return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; };
    if (::stat(realStr.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        std::uintmax_t(st.st_size) > kMaxFileBytes)
        return reply;
    reply.type = std::string(MimeTypeOf(*rel));
    reply.compressible = Compressible(reply.type);

    auto it = cache_.find(realStr);
    if (it == cache_.end() || it->second.mtime != mtimeNs() ||
        it->second.size != std::uintmax_t(st.st_size)) {
        std::ifstream in(realStr, std::ios::binary);
        if (!in) return reply;
        std::string body(std::size_t(st.st_size), '\0');
        // A file that shrank since the stat gives a short read and a 404; an older cache entry
        // stays in place then.
        if (!in.read(body.data(), std::streamsize(body.size()))) return reply;
        Cached c;
        c.mtime = mtimeNs();
        c.size = std::uintmax_t(st.st_size);
        char etag[64];
        // The tag is size and modification time in hex: 256 bytes written one second after the
        // epoch give "100-3b9aca00", quotes included.
        std::snprintf(etag, sizeof etag, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                      static_cast<unsigned long long>(mtimeNs()));
        c.etag = etag;
        c.body = std::make_shared<const std::string>(std::move(body));
        // Worth it only where it saves something; small files go as they are.
        if (reply.compressible && c.body->size() >= 256) {
            c.gz = Gzip(*c.body);
            if (c.gz && c.gz->size() >= c.body->size()) c.gz.reset();
        }
        std::size_t bytes = c.body->size() + (c.gz ? c.gz->size() : 0);
        // The old entry leaves the count and the map before the limit is tested, so a changed file
        // competes only with the others. A Reply that still holds the old body keeps it alive.
        if (it != cache_.end()) {
            cachedBytes_ -= it->second.body->size() + (it->second.gz ? it->second.gz->size() : 0);
            cache_.erase(it);
        }
        // Nothing is evicted to make room: a file that does not fit is read and packed again on
        // each request. Both forms count, so 200 MiB with a gzip form of 60 MiB is over the limit.
        if (cachedBytes_ + bytes <= kMaxCachedBytes) {
            cachedBytes_ += bytes;
            it = cache_.emplace(realStr, std::move(c)).first;
        } else {
            reply.status = 200;
            reply.etag = c.etag;
            reply.gzip = acceptsGzip && c.gz;
            reply.body = reply.gzip ? c.gz : c.body;
            return reply;
        }
    }
    const Cached& c = it->second;
    reply.etag = c.etag;
    if (!ifNoneMatch.empty() && (ifNoneMatch == c.etag || ifNoneMatch == "*")) {
        reply.status = 304;
        return reply;
    }
    reply.status = 200;
    reply.gzip = acceptsGzip && c.gz;
    reply.body = reply.gzip ? c.gz : c.body;
    return reply;
}

}  // namespace server
