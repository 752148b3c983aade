// Every file the game reads has a size cap: a larger file is refused before it is read, and the
// message names the file and the cap. The files are sparse, so a 2 GB one costs the test nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "flow/ServerManager.h"
#include "platform/audio/SynthRecipe.h"
#include "platform/core/DataError.h"
#include "platform/core/Engine.h"
#include "platform/core/Physics.h"
#include "platform/core/Storage.h"
#include "platform/core/Template.h"
#include "platform/gfx/ShapeLibrary.h"
#include "platform/input/InputError.h"
#include "platform/input/InputScript.h"
#include "platform/input/KeyBindings.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Runs read and returns what it said: the exception's text, or what it wrote to standard error.
std::string Said(const std::function<void()>& read) {
    // The capture starts before the reader runs and is closed after the catch, so a reader that
    // throws a standard exception does not leave standard error redirected for the tests that
    // follow.
    testing::internal::CaptureStderr();
    std::string thrown;
    try {
        read();
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    std::string log = testing::internal::GetCapturedStderr();
    // Some readers throw and others only log and carry on. A thrown text wins, and the log is then
    // dropped.
    return thrown.empty() ? log : thrown;
}

}  // namespace

TEST(FileCaps, AFileOverItsCapIsRefusedByNameBeforeItIsRead) {
    // The process id keeps test runs at the same time apart; leftovers under the same name are
    // cleared first.
    const fs::path dir = fs::temp_directory_path() / ("spinshot-caps-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    EngineConfig cfg;
    // Both folders are the test's own, so the template row can ask for "Huge" by its bare name and
    // reach the Huge.json made here.
    cfg.dataDir = dir.string();
    cfg.resourceDir = dir.string();
    Engine engine(cfg);
    // Makes the file by opening and closing it, since resize_file needs one that exists. The cast
    // comes before the shift so that 2 << 30, which is 2147483648 bytes, is worked out in a wide
    // unsigned type; a 32-bit int could not hold it.
    auto huge = [&](const std::string& name) {
        fs::path p = dir / name;
        { std::ofstream touch(p); }
        fs::resize_file(p, std::uintmax_t(2) << 30);
        return p.string();
    };
    // One row per reader: the file's name, the cap it must quote and the call that reads it. Some
    // calls hold the engine by reference, so the engine has to outlive the table.
    struct Case {
        const char* file;
        std::size_t cap;
        std::function<void(const std::string&)> read;
    } cases[] = {
        {"settings.json", kMaxSettingsFileBytes, [](const std::string& p) { SettingsStore store(p); }},
        {"Huge.json", kMaxTemplateFileBytes, [&](const std::string&) { engine.Templates().Load("Huge"); }},
        {"keys.json", kMaxDataFileBytes, [](const std::string& p) { KeyBindings::Load(p); }},
        {"taps.jsonl", kMaxInputScriptFileBytes, [](const std::string& p) { LoadInputScript(p); }},
        {"Tune.json", kMaxDataFileBytes, [](const std::string& p) { LoadSynthRecipe(p); }},
        {"Blob.json", kMaxDataFileBytes,
         [](const std::string& p) {
             // This loader reports failure through its result and an error string; throwing the
             // string lets Said treat it like the other readers.
             std::string error;
             if (!LoadShapeFile(p, &error)) throw std::runtime_error(error);
         }},
        {"Physics.json", kMaxDataFileBytes,
         [&](const std::string& p) { engine.physics().LoadLayerSettings(p); }},
        {"regions.json", kMaxDataFileBytes,
         [](const std::string& p) {
             std::vector<flow::ServerEntry> into;
             flow::ServerManager::ReadRegions(p, into);
         }},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.file);
        const std::string path = huge(k.file);
        std::string said = Said([&] { k.read(path); });
        EXPECT_NE(said.find(k.file), std::string::npos) << said;
        // The expected number is built from the constant, so a changed cap needs no change here.
        EXPECT_NE(said.find("larger than " + std::to_string(k.cap) + " bytes"), std::string::npos) << said;
        // Each huge file goes before the next is made, so only one exists at a time.
        fs::remove(path);
    }
    fs::remove_all(dir);
}
