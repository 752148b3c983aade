#pragma once
// The value model of an MS-NRBF stream: a Document owns every object of one
// serialised graph in an arena (objects refer to each other by index, so a
// hostile stream can build neither leaks nor deep destructor chains).
// NrbfReader fills a Document from bytes, NrbfWriter turns one into bytes.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nrbf {

// Every error of the codec: malformed or hostile input, or a Document that
// cannot be written. The message names the offset or the member at fault.
class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// PrimitiveTypeEnumeration. Decimal is recognised but not supported.
enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// BinaryTypeEnumeration.
enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// The library names our streams use: the runtime's own library (implicit in
// system-class records) and the game's code library.
inline constexpr std::string_view kRuntimeLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
inline constexpr std::string_view kGameLibrary =
    "Spinshot, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// One primitive value; `bits` holds its raw little-endian bit pattern
// (booleans 0/1, Char as a UTF-16 code unit, float and double as IEEE bits).
struct Primitive {
    PrimitiveType type = PrimitiveType::Int32;
    uint64_t bits = 0;

    static Primitive boolean(bool v) { return {PrimitiveType::Boolean, v ? 1u : 0u}; }
    static Primitive int32(int32_t v) { return {PrimitiveType::Int32, static_cast<uint32_t>(v)}; }
    static Primitive int64(int64_t v) { return {PrimitiveType::Int64, static_cast<uint64_t>(v)}; }
    static Primitive single(float v);
    static Primitive float64(double v);

    // Typed reads; each throws FormatError when the type differs.
    bool asBool() const;
    int32_t asInt32() const;
    int64_t asInt64() const;
    float asSingle() const;
    double asDouble() const;

    friend bool operator==(const Primitive&, const Primitive&) = default;
};

// The declared type of a member or of array elements.
struct TypeSpec {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Int32;  // for Primitive and PrimitiveArray
    std::string className;                           // for SystemClass and Class
    std::string library;                             // for Class: the library's name

    static TypeSpec prim(PrimitiveType p) { return {BinaryType::Primitive, p, {}, {}}; }
    static TypeSpec string() { return {BinaryType::String, PrimitiveType::Int32, {}, {}}; }
    static TypeSpec systemClass(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::Int32, std::move(name), {}};
    }
    static TypeSpec userClass(std::string name, std::string lib) {
        return {BinaryType::Class, PrimitiveType::Int32, std::move(name), std::move(lib)};
    }
    friend bool operator==(const TypeSpec&, const TypeSpec&) = default;
};

struct MemberInfo {
    std::string name;
    TypeSpec type;
    friend bool operator==(const MemberInfo&, const MemberInfo&) = default;
};

// The metadata of a class record. An empty library means the runtime's own
// library (written as a system-class record).
struct ClassLayout {
    std::string name;
    std::string library;
    std::vector<MemberInfo> members;
};

// A member or array element: null, a primitive, or a reference to an object.
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Object };
    Kind kind = Kind::Null;
    Primitive primitive{};
    uint32_t object = 0;  // index into Document::objects

    static Value null() { return {}; }
    static Value of(Primitive p) { return {Kind::Primitive, p, 0}; }
    static Value ref(uint32_t index) { return {Kind::Object, {}, index}; }
    bool isNull() const { return kind == Kind::Null; }
    bool isObject() const { return kind == Kind::Object; }
};

struct Object {
    enum class Kind : uint8_t { String, Class, Array };
    Kind kind = Kind::String;
    std::string text;           // String
    uint32_t layout = 0;        // Class: index into Document::layouts
    bool inlineValue = false;   // Class: a value type (e.g. an enumeration) written in place
    TypeSpec elementType;       // Array: the element type
    std::vector<Value> values;  // Class: member values in layout order; Array: the elements
    int32_t streamId = 0;       // the id the object had in the stream it was read from
};

// One object graph. Build it with the add* calls; `root` names the root object.
class Document {
  public:
    std::vector<ClassLayout> layouts;
    std::vector<Object> objects;
    uint32_t root = 0;

    uint32_t addLayout(ClassLayout layout);
    uint32_t addString(std::string text);
    uint32_t addClass(uint32_t layout, std::vector<Value> values, bool inlineValue = false);
    uint32_t addArray(TypeSpec elementType, std::vector<Value> values);

    const Object& object(uint32_t index) const;  // throws FormatError when out of range
    const ClassLayout& layoutOf(const Object& cls) const;
    // The value of member `name` of a class object, or nullptr when the layout has no such member.
    const Value* member(const Object& cls, std::string_view name) const;
};

// "System.Collections.Generic.List`1[[<element>, <library>]]", the runtime's generic list.
std::string listTypeName(std::string_view elementType, std::string_view elementLibrary);

}  // namespace nrbf
