// The page's files: an offered file becomes a download of the browser, a picked one comes
// from the browser's file chooser (pre.js: offerFile, pickFile), read whole and handed over on
// the next frame that asks.
#include "platform/app/HostFiles.h"

#include <emscripten.h>

namespace platform {

namespace {

class PageFiles final : public DeviceFiles {
  public:
    bool CanExchange() const override { return true; }

    bool Offer(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& error) override {
        const int ok = EM_ASM_INT(
            {
                try {
                    Module.spinshot.offerFile(UTF8ToString($0), HEAPU8.slice($1, $1 + $2));
                    return 1;
                } catch (e) {
                    return 0;
                }
            },
            name.c_str(), bytes.data(), bytes.size());
        if (!ok) error = "the browser refused the download";
        return ok != 0;
    }

    void Pick(const std::string& accept) override {
        EM_ASM({ Module.spinshot.pickFile(UTF8ToString($0)); }, accept.c_str());
    }

    bool TakePicked(std::vector<std::uint8_t>& bytes, std::string& name, std::string& error) override {
        // -2: nothing picked, -1: picked but unreadable, else its size.
        const int size = EM_ASM_INT({
            var p = Module.spinshot.picked;
            return !p ? -2 : p.error ? -1 : p.data.length;
        });
        if (size == -2) return false;
        char text[512] = {};
        EM_ASM(
            {
                var p = Module.spinshot.picked;
                stringToUTF8(p.name || "", $0, 256);
                stringToUTF8(p.error || "", $0 + 256, 256);
            },
            text);
        name = text;
        error = text + 256;
        bytes.assign(static_cast<std::size_t>(size < 0 ? 0 : size), 0);
        EM_ASM(
            {
                var p = Module.spinshot.picked;
                if (p.data) HEAPU8.set(p.data, $0);
                Module.spinshot.picked = null;
            },
            bytes.data());
        return true;
    }
};

}  // namespace

std::shared_ptr<DeviceFiles> MakeHostFiles() { return std::make_shared<PageFiles>(); }

}  // namespace platform
