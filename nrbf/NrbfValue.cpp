/*
 * Backs the value model: typed access to primitives, and the arena that holds one object graph. A
 * primitive keeps raw bits beside a type tag, and the typed reads check the tag before they
 * interpret the bits. Document's add calls append to vectors and return the new index, which stays
 * good while the graph grows because nothing here removes or reorders entries. The lookups check
 * such indexes and throw FormatError.
 */
#include "nrbf/NrbfValue.h"

#include <bit>

namespace nrbf {

namespace {

const char* typeName(PrimitiveType t) {
    // Without a default label, compilers can warn when a new enumerator is not named here. A value
    // cast from a byte outside the enumeration reaches the return at the end.
    switch (t) {
        case PrimitiveType::Boolean:
            return "Boolean";
        case PrimitiveType::Byte:
            return "Byte";
        case PrimitiveType::Char:
            return "Char";
        case PrimitiveType::Decimal:
            return "Decimal";
        case PrimitiveType::Double:
            return "Double";
        case PrimitiveType::Int16:
            return "Int16";
        case PrimitiveType::Int32:
            return "Int32";
        case PrimitiveType::Int64:
            return "Int64";
        case PrimitiveType::SByte:
            return "SByte";
        case PrimitiveType::Single:
            return "Single";
        case PrimitiveType::TimeSpan:
            return "TimeSpan";
        case PrimitiveType::DateTime:
            return "DateTime";
        case PrimitiveType::UInt16:
            return "UInt16";
        case PrimitiveType::UInt32:
            return "UInt32";
        case PrimitiveType::UInt64:
            return "UInt64";
        case PrimitiveType::Null:
            return "Null";
        case PrimitiveType::String:
            return "String";
    }
    return "unknown";
}

void expect(const Primitive& p, PrimitiveType want) {
    if (p.type != want) {
        throw FormatError(std::string("expected a primitive ") + typeName(want) + ", found " +
                          typeName(p.type));
    }
}

}  // namespace

Primitive Primitive::single(float v) { return {PrimitiveType::Single, std::bit_cast<uint32_t>(v)}; }
Primitive Primitive::float64(double v) { return {PrimitiveType::Double, std::bit_cast<uint64_t>(v)}; }

bool Primitive::asBool() const {
    expect(*this, PrimitiveType::Boolean);
    return bits != 0;
}
int32_t Primitive::asInt32() const {
    expect(*this, PrimitiveType::Int32);
    // int32() stores -1 as 0xFFFFFFFF with the upper half zero; narrowing to 32 bits first brings
    // the sign back.
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}
int64_t Primitive::asInt64() const {
    expect(*this, PrimitiveType::Int64);
    return static_cast<int64_t>(bits);
}
float Primitive::asSingle() const {
    expect(*this, PrimitiveType::Single);
    return std::bit_cast<float>(static_cast<uint32_t>(bits));
}
double Primitive::asDouble() const {
    expect(*this, PrimitiveType::Double);
    return std::bit_cast<double>(bits);
}

uint32_t Document::addLayout(ClassLayout layout) {
    layouts.push_back(std::move(layout));
    return static_cast<uint32_t>(layouts.size() - 1);
}

uint32_t Document::addString(std::string text) {
    Object o;
    o.kind = Object::Kind::String;
    o.text = std::move(text);
    objects.push_back(std::move(o));
    return static_cast<uint32_t>(objects.size() - 1);
}

// Neither the layout index nor the number of values is checked here; layoutOf and the writer check
// them on use. None of the add calls sets `root`.
uint32_t Document::addClass(uint32_t layout, std::vector<Value> values, bool inlineValue) {
    Object o;
    o.kind = Object::Kind::Class;
    o.layout = layout;
    o.inlineValue = inlineValue;
    o.values = std::move(values);
    objects.push_back(std::move(o));
    return static_cast<uint32_t>(objects.size() - 1);
}

uint32_t Document::addArray(TypeSpec elementType, std::vector<Value> values) {
    Object o;
    o.kind = Object::Kind::Array;
    o.elementType = std::move(elementType);
    o.values = std::move(values);
    objects.push_back(std::move(o));
    return static_cast<uint32_t>(objects.size() - 1);
}

const Object& Document::object(uint32_t index) const {
    if (index >= objects.size()) {
        throw FormatError("object index " + std::to_string(index) + " is out of range");
    }
    // Refers into a vector, so a later add call can invalidate it; hold the index instead.
    return objects[index];
}

const ClassLayout& Document::layoutOf(const Object& cls) const {
    if (cls.kind != Object::Kind::Class || cls.layout >= layouts.size()) {
        throw FormatError("object is not a class instance with a valid layout");
    }
    return layouts[cls.layout];
}

const Value* Document::member(const Object& cls, std::string_view name) const {
    const ClassLayout& layout = layoutOf(cls);
    // Stops at the shorter of the two lists, so a name without a value counts as missing. If a
    // name occurs twice, the first one wins.
    for (size_t i = 0; i < layout.members.size() && i < cls.values.size(); ++i) {
        if (layout.members[i].name == name) return &cls.values[i];
    }
    return nullptr;
}

// ShapeReader::list matches on the part before the brackets, so the two must change together.
std::string listTypeName(std::string_view elementType, std::string_view elementLibrary) {
    std::string s = "System.Collections.Generic.List`1[[";
    s += elementType;
    s += ", ";
    s += elementLibrary;
    s += "]]";
    return s;
}

}  // namespace nrbf
