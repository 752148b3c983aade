// The web build's files over HTTP: what a request target may name, the reply's type,
// validator and gzip form, and the same through spinshot-server's own port.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "WsFixtures.h"
#include "server/WebFiles.h"

using namespace nettest;
namespace fs = std::filesystem;

namespace {

// The 15 + 16 makes zlib accept a gzip wrapper with the largest window. One inflate call with
// Z_FINISH has to decode everything into the 1 MiB buffer. Cut-off input, other formats or longer
// output miss Z_STREAM_END, and the marker string then fails the caller's comparison.
std::string Gunzip(const std::string& in) {
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    std::string out(1 << 20, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    int r = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return r == Z_STREAM_END ? out : "(not gzip)";
}

// A web folder beside a file outside it that a link inside points to.
struct WebFolder {
    // The process id keeps test programs running side by side apart. Tests in one process share
    // this path and rely on the destructor clearing it between them. root is built from base, so
    // base must stay declared first.
    fs::path base = fs::temp_directory_path() / ("spinshot-web-" + std::to_string(::getpid()));
    fs::path root = base / "web";
    std::string page = std::string(2000, 'p');
    WebFolder() {
        fs::create_directories(root / "assets");
        Write(root / "index.html", "<!doctype html>" + page);
        // 4000 + 4 = 4004 bytes, the length the HEAD test expects. The readable tail lets that
        // test see whether a body was sent.
        Write(root / "spinshot.wasm", std::string(4000, '\0') + "wasm");
        Write(root / "assets" / "index.html", "inner");
        Write(root / ".env", "secret");
        Write(base / "outside.txt", "outside");
        // The link's own name lies inside root, so it can be refused only by finding out where it
        // leads.
        fs::create_symlink(base / "outside.txt", root / "escape.txt");
    }
    ~WebFolder() { fs::remove_all(base); }
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // a test asks for them.
    static void Write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
};

}  // namespace

TEST(WebFiles, MapsTargetsInsideTheFolderAndRefusesTheRest) {
    // Query and fragment are cut off, and escapes are decoded before the path is judged:
    // %73pin%2Ejs gives spin.js, while %2e%2e turns into .. and is refused. Dot names, empty
    // segments, backslashes, control characters and broken escapes are refused as well.
    struct Case {
        const char* target;
        const char* path;  // nullptr: refused
    } cases[] = {
        {"/", "index.html"},
        {"/spinshot.wasm?v=3#top", "spinshot.wasm"},
        {"/assets/", "assets/index.html"},
        {"/%73pin%2Ejs", "spin.js"},
        {"/a%20b.png", "a b.png"},
        {"", nullptr},
        {"index.html", nullptr},
        {"/../etc/passwd", nullptr},
        {"/assets/../../x", nullptr},
        {"/%2e%2e/x", nullptr},
        {"/.git/config", nullptr},
        {"/a//b", nullptr},
        {"/a\\..\\b", nullptr},
        {"/a%00b", nullptr},
        {"/a%2", nullptr},
        {"/a%zz", nullptr},
        {"/a%0ab", nullptr},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.target);
        auto got = server::WebPathOf(k.target);
        if (k.path) {
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, k.path);
        } else {
            // The streamed *got is evaluated only when the check fails, which is when there is a
            // value to show.
            EXPECT_FALSE(got) << *got;
        }
    }
    EXPECT_FALSE(server::WebPathOf("/" + std::string(2000, 'a')));
    EXPECT_EQ(server::MimeTypeOf("x/spinshot.wasm"), "application/wasm");
    EXPECT_EQ(server::MimeTypeOf("index.html"), "text/html; charset=utf-8");
    EXPECT_EQ(server::MimeTypeOf("noext"), "application/octet-stream");
}

TEST(WebFiles, RepliesWithTypeValidatorAndGzipAndNothingOutsideTheFolder) {
    WebFolder f;
    server::WebFiles files(f.root.string());
    auto page = files.Get("/", true, "");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.type, "text/html; charset=utf-8");
    ASSERT_TRUE(page.gzip);
    // The page is 15 + 2000 bytes, nearly all one letter, so a gzip body under 200 bytes shows it
    // was really compressed.
    EXPECT_LT(page.body->size(), 200u);
    EXPECT_EQ(Gunzip(*page.body), "<!doctype html>" + f.page);
    EXPECT_FALSE(page.etag.empty());

    auto plain = files.Get("/", false, "");
    EXPECT_FALSE(plain.gzip);
    EXPECT_EQ(*plain.body, "<!doctype html>" + f.page);
    EXPECT_EQ(files.Get("/", true, page.etag).status, 304);

    // A changed file is read again, with a new validator.
    WebFolder::Write(f.root / "index.html", "changed");
    // The rewrite can fall in the same tick of the file clock as the first write. Two seconds more
    // makes the times differ for certain.
    fs::last_write_time(f.root / "index.html",
                        fs::last_write_time(f.root / "index.html") + std::chrono::seconds(2));
    // The old validator is sent on purpose: it must now bring the new body, not a 304.
    auto changed = files.Get("/", false, page.etag);
    ASSERT_EQ(changed.status, 200);
    EXPECT_EQ(*changed.body, "changed");
    EXPECT_NE(changed.etag, page.etag);

    EXPECT_EQ(files.Get("/spinshot.wasm", false, "").type, "application/wasm");
    // A link out, a dot file, a missing file, a climb out and a folder without its slash all get
    // the same 404.
    for (const char* refused :
         {"/escape.txt", "/.env", "/missing.js", "/assets/../../outside.txt", "/assets"})
        EXPECT_EQ(files.Get(refused, true, "").status, 404) << refused;
    EXPECT_THROW(server::WebFiles((f.root / "index.html").string()), std::runtime_error);
}

TEST(WebFiles, TheServerServesThePageOnItsWebSocketPort) {
    WebFolder f;
    ServerProcess server({"--web", f.root.string()});
    ASSERT_TRUE(server.Ready()) << server.Log();
    auto get = [&](const std::string& request) {
        TcpProbe p(server.WsPort());
        p.Send(request);
        return p.ReadAll();
    };
    auto page =
        get("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip, br\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page;
    for (const char* header : {"Content-Type: text/html; charset=utf-8", "Content-Encoding: gzip",
                               "Cache-Control: no-cache", "ETag: \"", "Vary: Accept-Encoding"})
        EXPECT_NE(page.find(header), std::string::npos) << header;
    // The body goes to Gunzip as it stands, so the reply must not be sent in chunks.
    auto body = page.substr(page.find("\r\n\r\n") + 4);
    EXPECT_EQ(Gunzip(body), "<!doctype html>" + f.page);

    auto wasm = get("HEAD /spinshot.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_NE(wasm.find("Content-Type: application/wasm"), std::string::npos) << wasm;
    EXPECT_NE(wasm.find("Content-Length: 4004"), std::string::npos) << wasm;
    // The search starts at the blank line because the Content-Type header holds "wasm" too.
    EXPECT_EQ(wasm.find("wasm", wasm.find("\r\n\r\n")), std::string::npos) << "HEAD sent a body";

    for (const char* target : {"/../outside.txt", "/%2e%2e/outside.txt", "/escape.txt", "/nothing-here"}) {
        auto r =
            get(std::string("GET ") + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(r.rfind("HTTP/1.1 404", 0), 0u) << target << ": " << r;
        // The word is both the outside file's content and part of two targets, so the reply may
        // neither leak the file nor echo the request.
        EXPECT_EQ(r.find("outside"), std::string::npos) << target;
    }
    auto post = get("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(post.rfind("HTTP/1.1 405", 0), 0u) << post;

    // A page from the server itself may upgrade; its Origin names the host it was loaded from.
    WsClient own;
    EXPECT_TRUE(own.Connect(server.WsPort(), true, "http://127.0.0.1:" + std::to_string(server.WsPort())));
}
