/*
 * Reads and writes input scripts: text with one JSON object per line, each an event with a game
 * time. Loading reads the file as text, splits it into lines, and checks each object strictly
 * before it becomes an event; the first problem throws InputDataError, so a caller gets a whole
 * script or none. Formatting is the reverse path and shares the type name table with the reader,
 * which keeps both directions in step.
 */
#include "platform/input/InputScript.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "platform/core/JsonText.h"
#include "platform/core/Storage.h"
#include "platform/input/InputError.h"
#include "platform/input/KeyNames.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

// Used in both directions, by ReadEvent and InputEventTypeName. A new event type needs a row here
// as well as a case in each switch over the types.
constexpr std::array<std::pair<InputEventType, const char*>, 7> kTypeNames{{
    {InputEventType::TouchDown, "touch_down"},
    {InputEventType::TouchMove, "touch_move"},
    {InputEventType::TouchUp, "touch_up"},
    {InputEventType::TouchCancel, "touch_cancel"},
    {InputEventType::KeyDown, "key_down"},
    {InputEventType::KeyUp, "key_up"},
    {InputEventType::Text, "text"},
}};

bool IsPositioned(InputEventType t) {
    return t == InputEventType::TouchDown || t == InputEventType::TouchMove || t == InputEventType::TouchUp;
}

// Reads one line; errors carry source, line number and field.
class LineReader {
  public:
    // Keeps references to the source name and the object, so both must outlive the reader;
    // ParseInputScript holds them for the length of each line's turn.
    LineReader(const std::string& source, std::size_t line, const Json& obj)
        : source_(source), line_(line), obj_(obj) {}

    // Builds messages such as: demo.txt:12: field "x": missing. Being noreturn, it lets callers
    // carry on below a check as if the value were good.
    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw InputDataError(source_ + ":" + std::to_string(line_) + ": field \"" + field + "\": " + what);
    }

    const Json& Need(const char* field) const {
        // The check must come first: operator[] on a const JSON object requires the key to exist
        // and cannot insert it.
        if (!obj_.contains(field)) Fail(field, "missing");
        return obj_[field];
    }

    double Number(const char* field) const {
        const Json& v = Need(field);
        // Whole numbers pass too, so a time may be written 2 or 2.0.
        if (!v.is_number()) Fail(field, "expected a number");
        const double d = v.get<double>();
        if (!std::isfinite(d)) Fail(field, "expected a finite number");
        return d;
    }

    std::string String(const char* field) const {
        const Json& v = Need(field);
        if (!v.is_string()) Fail(field, "expected a string");
        return v.get<std::string>();
    }

    // Refuses misspelt or misplaced fields instead of ignoring them: "repeat" is accepted on
    // key_down but is an error on key_up.
    void OnlyFields(std::initializer_list<const char*> allowed) const {
        for (const auto& [name, value] : obj_.items()) {
            bool ok = false;
            for (const char* a : allowed) ok = ok || name == a;
            if (!ok) Fail(name, "unknown field for this event type");
        }
    }

  private:
    const std::string& source_;
    std::size_t line_;
    const Json& obj_;
};

// Time and type are read first because the type decides which other fields are allowed. Fields an
// event type does not use keep their InputEvent defaults.
TimedInputEvent ReadEvent(const LineReader& r, const Json& obj) {
    TimedInputEvent out;
    out.time = r.Number("t");
    if (out.time < 0.0) r.Fail("t", "game time must not be negative");

    const std::string typeName = r.String("type");
    bool found = false;
    for (const auto& [type, name] : kTypeNames) {
        if (typeName == name) {
            out.event.type = type;
            found = true;
        }
    }
    if (!found) r.Fail("type", "unknown event type \"" + typeName + "\"");
    InputEvent& e = out.event;

    switch (e.type) {
        case InputEventType::TouchDown:
        case InputEventType::TouchMove:
        case InputEventType::TouchUp:
        case InputEventType::TouchCancel: {
            const Json& id = r.Need("id");
            // The integer test refuses 1.0 as well as 1.5. The range is tested as long long before
            // narrowing to int, so 5000000000 is reported rather than cut down to some other id.
            if (!id.is_number_integer() || id.get<long long>() < kMouseTouchId ||
                id.get<long long>() > 1000000) {
                r.Fail("id", "expected a whole number from -1 (the mouse) to 1000000");
            }
            e.id = id.get<int>();
            if (IsPositioned(e.type)) {
                r.OnlyFields({"t", "type", "id", "x", "y"});
                e.x = r.Number("x");
                e.y = r.Number("y");
                // Out-of-window positions are errors here, whereas Input clamps them for live
                // events; recorded positions have been clamped already, so they pass.
                if (e.x < 0.0 || e.x > 1.0)
                    r.Fail("x", "expected a number from 0 to 1 (fraction of the window width)");
                if (e.y < 0.0 || e.y > 1.0)
                    r.Fail("y", "expected a number from 0 to 1 (fraction of the window height)");
            } else {
                r.OnlyFields({"t", "type", "id"});
            }
            break;
        }
        case InputEventType::KeyDown:
        case InputEventType::KeyUp:
            if (e.type == InputEventType::KeyDown) {
                r.OnlyFields({"t", "type", "key", "repeat"});
                // The field is optional and a missing one means false, which matches
                // FormatInputEvent writing it just for repeats.
                if (obj.contains("repeat")) {
                    if (!obj["repeat"].is_boolean()) r.Fail("repeat", "expected true or false");
                    e.repeat = obj["repeat"].get<bool>();
                }
            } else {
                r.OnlyFields({"t", "type", "key"});
            }
            e.key = r.String("key");
            if (!IsKnownKeyName(e.key)) r.Fail("key", "unknown key name \"" + e.key + "\"");
            break;
        case InputEventType::Text:
            r.OnlyFields({"t", "type", "text"});
            e.text = r.String("text");
            // Input refuses empty text, so such a line could have no effect in a replay.
            if (e.text.empty()) r.Fail("text", "must not be empty");
            break;
    }
    return out;
}

}  // namespace

const char* InputEventTypeName(InputEventType type) {
    for (const auto& [t, name] : kTypeNames) {
        if (t == type) return name;
    }
    return "?";
}

// Returns the events in file order with times that do not decrease. Text that is empty or holds
// just blank lines and comments gives an empty list, not an error.
std::vector<TimedInputEvent> ParseInputScript(std::string_view text, const std::string& source) {
    std::vector<TimedInputEvent> events;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    // With <=, text ending in a newline gets one more pass over an empty line, which is skipped.
    // Without a final newline, end becomes the text size and pos steps past it, ending the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counted before blank and comment lines are skipped, so error messages match the line
        // numbers an editor shows.
        ++lineNo;
        // Accepts files with Windows line endings, where splitting at the newline leaves a
        // carriage return behind.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;

        Json obj;
        try {
            obj = ParseJsonText(line);
        } catch (const JsonTextError& e) {
            throw InputDataError(source + ":" + std::to_string(lineNo) + ": not valid JSON: " + e.what());
        }
        // A bare number or array is valid JSON but has no fields, so it is refused before
        // LineReader looks any up.
        if (!obj.is_object()) {
            throw InputDataError(source + ":" + std::to_string(lineNo) +
                                 ": expected one JSON object per line");
        }
        const LineReader reader(source, lineNo, obj);
        TimedInputEvent ev = ReadEvent(reader, obj);
        // Equal times are allowed, since several events can share a frame. Order matters because
        // InputPlayer takes the last event's time as the end of the script.
        if (!events.empty() && ev.time < events.back().time) {
            reader.Fail("t", "game time goes backwards (previous event at " +
                                 std::to_string(events.back().time) + ")");
        }
        events.push_back(std::move(ev));
    }
    return events;
}

std::vector<TimedInputEvent> LoadInputScript(const std::string& path) {
    // A folder opens like a file here and then reads as empty: that would replay nothing.
    std::error_code ec;
    // The error_code form does not throw: for a path that cannot be examined it returns false, and
    // the read below reports the failure.
    if (std::filesystem::is_directory(path, ec))
        throw InputDataError(path + ": is a folder, not an input script");
    std::string text, why;
    if (!ReadTextFile(path, text, kMaxInputScriptFileBytes, &why))
        throw InputDataError(why + " (an input script)");
    return ParseInputScript(text, path);
}

// Gives one line without a newline at its end; the caller adds it. Fields appear in the order they
// are set, as in {"t":1.5,"type":"key_up","key":"Space"}. Line breaks inside typed text come out
// escaped, so an event cannot spill onto a second line.
std::string FormatInputEvent(const TimedInputEvent& te) {
    const InputEvent& e = te.event;
    Json j;
    j["t"] = te.time;
    j["type"] = InputEventTypeName(e.type);
    switch (e.type) {
        case InputEventType::TouchDown:
        case InputEventType::TouchMove:
        case InputEventType::TouchUp:
            j["id"] = e.id;
            j["x"] = e.x;
            j["y"] = e.y;
            break;
        case InputEventType::TouchCancel:
            j["id"] = e.id;
            break;
        case InputEventType::KeyDown:
            j["key"] = e.key;
            if (e.repeat) j["repeat"] = true;
            break;
        case InputEventType::KeyUp:
            j["key"] = e.key;
            break;
        case InputEventType::Text:
            j["text"] = e.text;
            break;
    }
    // Invalid UTF-8 in typed text is replaced rather than thrown on.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace platform
