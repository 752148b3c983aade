/*
 * Turns JSON shape files into Shape objects and keeps them in a map by name. LoadFolder gathers
 * the paths, sorts them and hands each to LoadShapeFile; what parses goes through Add, and what
 * fails leaves its message in errors_ while the loop carries on. Find and Names only read that
 * map.
 */
#include "platform/gfx/ShapeLibrary.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/JsonText.h"
#include "platform/core/Storage.h"
#include "platform/gfx/JsonRead.h"

namespace platform {

std::optional<Shape> LoadShapeFile(const std::string& path, std::string* error) {
    const std::string name = std::filesystem::path(path).filename().string();
    std::string text, why;
    if (!ReadTextFile(path, text, kMaxDataFileBytes, &why)) {
        if (error) *error = why;
        return std::nullopt;
    }
    try {
        const nlohmann::json j = ParseJsonText(text);
        Shape s = ParseShape(j, name);
        // The map key in Add is taken from this field. A file "ball.json" without a name of its
        // own becomes "ball".
        if (s.name.empty()) s.name = std::filesystem::path(path).stem().string();
        return s;
    } catch (const JsonTextError& e) {
        if (error) *error = name + ": invalid JSON: " + e.what();
    } catch (const DataError& e) {
        if (error) *error = e.what();
    }
    return std::nullopt;
}

int ShapeLibrary::LoadFolder(const std::string& folder) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) {
        errors_.push_back(folder + ": cannot read folder: " + ec.message());
        return 0;
    }
    // Directory iteration has no fixed order. Sorting makes it repeatable which file wins when two
    // carry the same name: the later one replaces the earlier, and both count as loaded.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& f : files) {
        std::string err;
        if (auto s = LoadShapeFile(f.string(), &err)) {
            Add(std::move(*s));
            ++loaded;
        } else {
            errors_.push_back(err);
        }
    }
    return loaded;
}

const Shape& ShapeLibrary::Add(Shape shape) {
    // The slot is looked up while shape still holds its name; the next line moves the shape away.
    auto& slot = shapes_[shape.name];
    slot = std::make_unique<Shape>(std::move(shape));
    return *slot;
}

const Shape* ShapeLibrary::Find(const std::string& name) const {
    auto it = shapes_.find(name);
    return it == shapes_.end() ? nullptr : it->second.get();
}

std::vector<std::string> ShapeLibrary::Names() const {
    std::vector<std::string> out;
    for (const auto& [name, s] : shapes_) out.push_back(name);
    return out;
}

}  // namespace platform
