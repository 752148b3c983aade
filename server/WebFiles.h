// The web build's files, served over HTTP on the WebSocket listener's port (--web DIR): the
// request target is mapped to a file inside the folder or refused, with its MIME type, a
// validator for caching and a gzip form of what compresses. Knows nothing of sockets.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace server {

/// The path inside the web folder that a request target names ("/", "/a/b.js?v=2",
/// "/%73pin.wasm"), or nothing when the target must be refused: not absolute, a bad or NUL
/// escape, a backslash, an empty, "." or ".." segment or one that starts with a dot (hidden
/// files), or longer than 1024 bytes. A target that ends in "/" names that folder's index.html.
std::optional<std::string> WebPathOf(std::string_view target);

/// The Content-Type for a file name, by its extension (application/octet-stream when unknown).
std::string_view MimeTypeOf(std::string_view path);

class WebFiles {
  public:
    struct Reply {
        int status = 404;  // 200, 304 (the client's copy is current) or 404
        std::string type, etag;
        std::shared_ptr<const std::string> body;  // the file, or its gzip form when gzip is true
        bool gzip = false, compressible = false;
    };

    /// Throws std::runtime_error when root is not a readable folder.
    explicit WebFiles(const std::string& root);

    /// Looks a request up. ifNoneMatch is the request's If-None-Match header (may be empty).
    Reply Get(std::string_view target, bool acceptsGzip, std::string_view ifNoneMatch);

    const std::string& Root() const { return root_; }

  private:
    struct Cached {
        std::int64_t mtime = 0;  // ns
        std::uintmax_t size = 0;
        std::string etag;
        std::shared_ptr<const std::string> body, gz;
    };
    std::string root_;  // canonical, without a trailing slash
    std::map<std::string, Cached> cache_;
    std::size_t cachedBytes_ = 0;
};

}  // namespace server
