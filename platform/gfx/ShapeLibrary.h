#pragma once
// The game's pictures, loaded from a folder of shape JSON files
// (resources/Shapes). A shape is named by its file name without ".json"
// unless the file gives a "name". Pointers stay valid for the library's life.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Shape.h"

namespace platform {

// Reads and parses one shape file; on failure returns nullopt and fills
// *error with the file and field.
std::optional<Shape> LoadShapeFile(const std::string& path, std::string* error = nullptr);

class ShapeLibrary {
  public:
    // Loads every *.json in `folder` (sorted by name). Bad files are skipped
    // and their errors kept in Errors(); returns the number loaded.
    int LoadFolder(const std::string& folder);
    // Adds or replaces a shape under its name.
    const Shape& Add(Shape shape);
    // The shape of that name, or null.
    const Shape* Find(const std::string& name) const;
    std::vector<std::string> Names() const;
    const std::vector<std::string>& Errors() const { return errors_; }

  private:
    std::map<std::string, std::unique_ptr<Shape>> shapes_;
    std::vector<std::string> errors_;
};

}  // namespace platform
