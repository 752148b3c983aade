/*
 * Works on a Document from two sides. ShapeBuilder appends strings, arrays and class instances to
 * its public `doc` and hands back Values that refer to them by index, so inner parts are built
 * first and then passed to the record that holds them; nothing here sets `doc.root`. ShapeReader
 * goes the other way: it looks members up by name, checks their kind and type, and throws a
 * FormatError that carries the dotted path. Its string and list reads draw on one budget that
 * lasts as long as the reader.
 */
#pragma once
// Helpers that build and take apart the runtime's standard shapes in a
// Document: generic List`1 (as Add grows it), strings, enumerations, and
// checked member access with errors that name the member ("GameSave.sockets").
// Used by RecordMapping; other saved records can use them the same way.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "nrbf/NrbfValue.h"

namespace nrbf {

inline TypeSpec i32Type() { return TypeSpec::prim(PrimitiveType::Int32); }
inline TypeSpec boolType() { return TypeSpec::prim(PrimitiveType::Boolean); }
inline TypeSpec floatType() { return TypeSpec::prim(PrimitiveType::Single); }
inline std::string intListName() { return listTypeName("System.Int32", kRuntimeLibrary); }
inline std::string stringListName() { return listTypeName("System.String", kRuntimeLibrary); }

// Builds a Document; layouts are made once per class name.
class ShapeBuilder {
  public:
    Document doc;

    // The name alone is the key: a second call with the same name returns the first index and
    // ignores `library` and `members`, so within one builder a name must stand for one set of
    // members.
    uint32_t layout(const std::string& name, const std::string& library, std::vector<MemberInfo> members) {
        auto it = layouts_.find(name);
        if (it != layouts_.end()) return it->second;
        const uint32_t index = doc.addLayout({name, library, std::move(members)});
        layouts_.emplace(name, index);
        return index;
    }

    static Value i32(int32_t v) { return Value::of(Primitive::int32(v)); }
    static Value boolean(bool v) { return Value::of(Primitive::boolean(v)); }
    static Value single(float v) { return Value::of(Primitive::single(v)); }
    // Adds a new String object on each call, also for equal text. To share one string object,
    // reuse the returned Value.
    Value str(const std::string& s) { return Value::ref(doc.addString(s)); }

    // The record is marked `inlineValue`, so the writer puts it in place inside its holder instead
    // of queueing it, unless the slot is declared Object.
    Value enumeration(const std::string& name, int32_t v) {
        const uint32_t l = layout(name, std::string(kGameLibrary), {{"value__", i32Type()}});
        return Value::ref(doc.addClass(l, {i32(v)}, true));
    }

    // A List`1 as Add builds it: capacity 0, then 4, doubling; `_version` counts
    // the Adds; every empty list of one element type shares the one empty array.
    Value list(const std::string& listName, const TypeSpec& itemsType, const TypeSpec& elementType,
               std::vector<Value> elements, Value filler) {
        // Taken before the resize below, because `_size` and `_version` count the real elements
        // and not the padding.
        const size_t size = elements.size();
        // Five elements give 4, then 8, so three filler slots follow them; four elements stay at
        // 4.
        size_t capacity = size == 0 ? 0 : 4;
        while (capacity < size) capacity *= 2;
        // The filler must suit the element type: the writer refuses a null in a primitive array,
        // while string and class arrays are padded with nulls.
        elements.resize(capacity, filler);
        uint32_t items = 0;
        auto shared = emptyArrays_.find(listName);
        // The list name contains the element type, so it can serve as the key of the shared empty
        // array. A list with elements gets an array of its own.
        if (capacity == 0 && shared != emptyArrays_.end()) {
            items = shared->second;
        } else {
            items = doc.addArray(elementType, std::move(elements));
            if (capacity == 0) emptyArrays_.emplace(listName, items);
        }
        const uint32_t l =
            layout(listName, "", {{"_items", itemsType}, {"_size", i32Type()}, {"_version", i32Type()}});
        const auto n = static_cast<int32_t>(size);
        return Value::ref(doc.addClass(l, {Value::ref(items), i32(n), i32(n)}));
    }

    Value intList(const std::vector<int32_t>& v) {
        std::vector<Value> elements;
        for (int32_t x : v) elements.push_back(i32(x));
        return list(intListName(), {BinaryType::PrimitiveArray, PrimitiveType::Int32, {}, {}},
                    TypeSpec::prim(PrimitiveType::Int32), std::move(elements), i32(0));
    }

    Value stringList(const std::vector<std::string>& v) {
        std::vector<Value> elements;
        for (const auto& s : v) elements.push_back(str(s));
        return list(stringListName(), {BinaryType::StringArray, PrimitiveType::Int32, {}, {}},
                    TypeSpec::string(), std::move(elements), Value::null());
    }

    // `elements` must refer to objects already added to this `doc`, or be null. The `_items`
    // member is declared as the class name with [] appended, the array's element type as the bare
    // class name.
    Value classList(const std::string& cls, std::vector<Value> elements) {
        return list(listTypeName(cls, kGameLibrary),
                    TypeSpec::userClass(cls + "[]", std::string(kGameLibrary)),
                    TypeSpec::userClass(cls, std::string(kGameLibrary)), std::move(elements), Value::null());
    }

  private:
    std::map<std::string, uint32_t> layouts_;
    std::map<std::string, uint32_t> emptyArrays_;
};

// Reads typed values out of a Document. Work is capped, so a small stream
// whose shared references fan out cannot expand without bound.
class ShapeReader {
  public:
    // Keeps only a reference, so the Document must outlive the reader. Returned objects and spans
    // point into it as well, and adding objects meanwhile can leave them dangling.
    explicit ShapeReader(const Document& doc) : doc_(doc) {}

    // Wraps the root index as a Value so that the root passes the same checks as a member; an
    // index past the end, as in an empty Document, throws.
    const Object& root(const std::string& expected) { return cls(Value::ref(doc_.root), expected, expected); }

    // A class instance of type `expected`; `where` names it in errors.
    const Object& cls(const Value& v, const std::string& expected, const std::string& where) {
        if (v.isObject()) {
            const Object& o = doc_.object(v.object);
            // The name must match exactly; the library is not compared. Null, strings, arrays and
            // other classes fall through to the failure.
            if (o.kind == Object::Kind::Class && doc_.layoutOf(o).name == expected) return o;
        }
        fail(where, "expected an instance of " + expected);
    }

    // A nested record member: nullptr when it is missing or null.
    const Object* optionalCls(const Object& o, const char* name, const std::string& expected,
                              const std::string& where) {
        const Value* v = doc_.member(o, name);
        if (v == nullptr || v->isNull()) return nullptr;
        // Only absence is tolerated: a value that is present but of another class still throws.
        return &cls(*v, expected, where + "." + name);
    }

    // There is no widening: an Int16 where Int32 is asked for is an error, and so is a null.
    const Primitive& prim(const Object& o, const char* name, PrimitiveType type, const std::string& where) {
        const Value* v = doc_.member(o, name);
        if (v == nullptr) fail(where + "." + name, "member is missing");
        if (v->kind != Value::Kind::Primitive || v->primitive.type != type) {
            fail(where + "." + name, "member has the wrong type");
        }
        return v->primitive;
    }
    int32_t i32(const Object& o, const char* name, const std::string& where) {
        return prim(o, name, PrimitiveType::Int32, where).asInt32();
    }
    bool boolean(const Object& o, const char* name, const std::string& where) {
        return prim(o, name, PrimitiveType::Boolean, where).asBool();
    }
    float single(const Object& o, const char* name, const std::string& where) {
        return prim(o, name, PrimitiveType::Single, where).asSingle();
    }

    // Null reads as an empty string, so a caller cannot tell the two apart.
    std::string text(const Value& v, const std::string& where) {
        if (v.isNull()) return {};
        if (v.isObject()) {
            const Object& s = doc_.object(v.object);
            if (s.kind == Object::Kind::String) {
                // The extra unit gives empty strings a cost too, so reading one over and over
                // still uses up the budget.
                charge(s.text.size() + 1, where);
                return s.text;
            }
        }
        fail(where, "expected a string");
    }
    std::string text(const Object& o, const char* name, const std::string& where) {
        const Value* v = doc_.member(o, name);
        if (v == nullptr) fail(where + "." + name, "member is missing");
        return text(*v, where + "." + name);
    }

    // The used slots of a List`1 member; empty when the list is missing or null.
    std::span<const Value> list(const Object& o, const char* name, const std::string& where) {
        const std::string at = where + "." + name;
        const Value* v = doc_.member(o, name);
        if (v == nullptr || v->isNull()) return {};
        if (!v->isObject() || doc_.object(v->object).kind != Object::Kind::Class) fail(at, "expected a list");
        const Object& list = doc_.object(v->object);
        // The prefix accepts a list of any element type; checking the elements is left to the
        // callers.
        if (!doc_.layoutOf(list).name.starts_with("System.Collections.Generic.List`1"))
            fail(at, "expected a list");
        const int32_t size = i32(list, "_size", at);
        const Value* items = doc_.member(list, "_items");
        if (items == nullptr) fail(at + "._items", "member is missing");
        // Tested ahead of the casts to size_t, which would turn -1 into a huge count.
        if (size < 0) fail(at + "._size", "is negative");
        if (items->isNull()) {
            if (size != 0) fail(at + "._items", "is null while _size is " + std::to_string(size));
            return {};
        }
        const Object* array = items->isObject() ? &doc_.object(items->object) : nullptr;
        if (array == nullptr || array->kind != Object::Kind::Array) fail(at + "._items", "expected an array");
        // A `_size` of 5 over 4 slots would make the span run past the array. Spare slots beyond
        // `_size` are accepted and stay out of the span.
        if (static_cast<size_t>(size) > array->values.size()) {
            fail(at + "._size",
                 std::to_string(size) + " exceeds the capacity " + std::to_string(array->values.size()));
        }
        // Charged on every read, so a list that many records share is paid for at each visit.
        charge(static_cast<size_t>(size), at);
        return {array->values.data(), static_cast<size_t>(size)};
    }

    std::vector<int32_t> intList(const Object& o, const char* name, const std::string& where) {
        std::vector<int32_t> out;
        for (const Value& v : list(o, name, where)) {
            // A null slot is an error here and is not read as 0.
            if (v.kind != Value::Kind::Primitive || v.primitive.type != PrimitiveType::Int32) {
                fail(where + "." + name, "expected Int32 elements");
            }
            out.push_back(v.primitive.asInt32());
        }
        return out;
    }

    std::vector<std::string> stringList(const Object& o, const char* name, const std::string& where) {
        std::vector<std::string> out;
        for (const Value& v : list(o, name, where)) out.push_back(text(v, where + "." + name));
        return out;
    }

    // T cannot be deduced from a lambda, so such callers name it. It must be default constructible
    // for the null case. `map` receives the object and the path of the list, without an element
    // index.
    template <class T>
    std::vector<T> classList(const Object& o, const char* name, const std::string& cls,
                             const std::string& where,
                             const std::function<T(const Object&, const std::string&)>& map) {
        std::vector<T> out;
        const std::string at = where + "." + name;
        for (const Value& v : list(o, name, where)) {
            if (v.isNull()) {
                // A null element keeps its place as a default T, so positions still match the list
                // in the stream.
                out.emplace_back();
            } else {
                // The parameter `cls` hides the method of that name, hence `this->`.
                out.push_back(map(this->cls(v, cls, at), at));
            }
        }
        return out;
    }

    // An enumeration member: its class record with `value__`, or a plain Int32.
    int32_t enumeration(const Object& o, const char* name, const std::string& type,
                        const std::string& where) {
        const std::string at = where + "." + name;
        const Value* v = doc_.member(o, name);
        if (v == nullptr) fail(at, "member is missing");
        if (v->kind == Value::Kind::Primitive && v->primitive.type == PrimitiveType::Int32) {
            return v->primitive.asInt32();
        }
        // Anything else, null included, has to be a class record named `type` whose `value__` is
        // an Int32.
        return i32(cls(*v, type, at), "value__", at);
    }

  private:
    [[noreturn]] static void fail(const std::string& where, const std::string& what) {
        throw FormatError(where + ": " + what);
    }
    // Shared references could make a small stream expand enormously; cap the work.
    void charge(size_t units, const std::string& where) {
        // Testing before subtracting keeps the unsigned budget from wrapping around.
        if (units > budget_) fail(where, "the record expands beyond the size limit");
        budget_ -= units;
    }

    const Document& doc_;
    // 16,777,216 units for all reads through this reader. A 1,000-byte string costs 1,001 units
    // each time, so it can be read 16,760 times.
    size_t budget_ = size_t{1} << 24;
};

}  // namespace nrbf
