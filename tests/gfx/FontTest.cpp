// The fonts: the game's own first, and a font that cannot be opened stops the window with its
// path instead of drawing every menu without text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/gfx/Renderer2D.h"
#include "platform/gfx/TextCache.h"

using namespace platform;
namespace fs = std::filesystem;

// The lookup returns the path under the given directory when the font is there and otherwise goes
// to the system, so both weights are checked first against the real resource directory.
TEST(Fonts, TheGamesOwnFontsComeFirstAndAMissingOneFallsBackToTheSystem) {
    EXPECT_EQ(FindFont(SPINSHOT_RESOURCE_DIR, false), SPINSHOT_RESOURCE_DIR "/Fonts/DejaVuSans.ttf");
    EXPECT_EQ(FindFont(SPINSHOT_RESOURCE_DIR, true), SPINSHOT_RESOURCE_DIR "/Fonts/DejaVuSans-Bold.ttf");
    const std::string elsewhere = FindFont("/nonexistent-spinshot", true);
    // A search that starts at 0 can match only at the very beginning, so npos means the path does
    // not lie under the missing directory.
    EXPECT_EQ(elsewhere.rfind("/nonexistent-spinshot", 0), std::string::npos)
        << "a system font (this machine has fontconfig and fonts), not the missing file: " << elsewhere;
}

TEST(Fonts, AFontThatCannotBeOpenedIsAnErrorNamingIt) {
    const fs::path dir = fs::temp_directory_path() / ("spinshot-font-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string notAFont = (dir / "Broken.ttf").string();
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // Create reads it.
    std::ofstream(notAFont) << "{\"not\": \"a font\"}";
    for (const std::string& bad : {notAFont, (dir / "Missing.ttf").string()}) {
        for (bool bold : {false, true}) {
            // Fresh options on each pass leave one font bad and the other at its default, so each
            // weight must fail alone.
            RendererOptions o;
            o.headless = true;
            (bold ? o.boldFont : o.regularFont) = bad;
            std::string err;
            EXPECT_EQ(Renderer2D::Create(o, &err), nullptr) << bad;
            EXPECT_NE(err.find("cannot load the font " + bad), std::string::npos) << err;
        }
    }
    fs::remove_all(dir);
}
