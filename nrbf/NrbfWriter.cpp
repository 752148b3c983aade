/*
 * Turns a Document into MS-NRBF bytes in one breadth-first pass. The root is queued first; writing
 * an object puts new strings and value types in place, while other new objects get an id, a
 * reference record and a place in the queue. Libraries are written before the first record that
 * cites them, and class metadata is written in full once and then cited by id. Nulls in arrays are
 * counted and come out as one run before the next record. The id counter, the null run and the
 * tables of known classes and libraries are shared by all methods, so the order of calls decides
 * the bytes.
 */
#include "nrbf/NrbfWriter.h"

#include <bit>
#include <climits>
#include <deque>
#include <string>
#include <unordered_map>

#include "nrbf/NrbfRecordType.h"

// Object ids follow the standard formatter's counter exactly: every id request
// for a reference object or string takes the next number, also when the object
// already has an id (except for a repeat of the immediately preceding object);
// value types take the negated next number; a new library takes one too. That
// is what keeps our bytes identical to the runtime's for the same graph.

namespace nrbf {

namespace {

constexpr int kMaxNesting = 64;  // the reader's default limit, so our output always reads back

// Serves one Document for one call of run(): the tables are not reset and the buffer is moved out
// at the end. The id table is sized at construction, so the Document must not grow meanwhile.
class StreamWriter {
  public:
    explicit StreamWriter(const Document& doc) : doc_(doc), assigned_(doc.objects.size(), 0) {}

    std::vector<uint8_t> run() {
        // Called only for its range check, because idOf indexes the id table without one.
        doc_.object(doc_.root);
        bool isNew = false;
        // The first request of all, so the root gets id 1.
        const int32_t rootId = idOf(doc_.root, isNew);
        u8(static_cast<uint8_t>(RecordType::SerializedStreamHeader));
        i32(rootId);
        // The fixed rest of the header: header id -1, major version 1, minor version 0.
        i32(-1);
        i32(1);
        i32(0);
        queue_.push_back(doc_.root);
        // An object enters the queue only when it receives its id, so each is written once and a
        // cycle of references still ends.
        while (!queue_.empty()) {
            const uint32_t next = queue_.front();
            queue_.pop_front();
            topLevel(next);
        }
        u8(static_cast<uint8_t>(RecordType::MessageEnd));
        return std::move(out_);
    }

  private:
    // Both markers are negative and `previous_` is 64 bits wide, so neither can equal an object
    // index.
    static constexpr int64_t kNoPrevious = -1;
    static constexpr int64_t kLibraryPrevious = -2;

    void u8(uint8_t v) { out_.push_back(v); }
    // Shifting puts the low byte first whatever the byte order of the host.
    void i32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    // The length prefix counts bytes, not characters, and carries seven bits per byte, low bits
    // first, with 0x80 set while more follow: 300 becomes AC 02. The loop runs at least once, so
    // an empty string still gets its zero byte.
    void lps(const std::string& s) {
        if (s.size() > INT32_MAX) throw FormatError("string too long for MS-NRBF");
        auto n = static_cast<uint32_t>(s.size());
        do {
            uint8_t b = n & 0x7F;
            n >>= 7;
            if (n != 0) b |= 0x80;
            out_.push_back(b);
        } while (n != 0);
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void rawBytes(uint64_t bits, int n) {
        for (int i = 0; i < n; ++i) out_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }

    void primitive(const Primitive& p) {
        switch (p.type) {
            case PrimitiveType::Boolean:
                u8(p.bits != 0 ? 1 : 0);
                return;
            case PrimitiveType::Byte:
            case PrimitiveType::SByte:
                rawBytes(p.bits, 1);
                return;
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16:
                rawBytes(p.bits, 2);
                return;
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Single:
                rawBytes(p.bits, 4);
                return;
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                rawBytes(p.bits, 8);
                return;
            // A Char goes out as UTF-8 in one to three bytes: 0x20AC becomes E2 82 AC. Half of a
            // surrogate pair has no UTF-8 form of its own, so it is refused.
            case PrimitiveType::Char: {
                const auto c = static_cast<uint32_t>(p.bits & 0xFFFF);
                if (c >= 0xD800 && c <= 0xDFFF) throw FormatError("a Char value holds a lone surrogate");
                if (c < 0x80) {
                    u8(static_cast<uint8_t>(c));
                } else if (c < 0x800) {
                    u8(static_cast<uint8_t>(0xC0 | (c >> 6)));
                    u8(static_cast<uint8_t>(0x80 | (c & 0x3F)));
                } else {
                    u8(static_cast<uint8_t>(0xE0 | (c >> 12)));
                    u8(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
                    u8(static_cast<uint8_t>(0x80 | (c & 0x3F)));
                }
                return;
            }
            // Decimal, Null, String and values outside the enumeration end here.
            default:
                throw FormatError("primitive type " + std::to_string(static_cast<int>(p.type)) +
                                  " cannot be written");
        }
    }

    int32_t nextId() {
        // Stopping short of INT32_MAX avoids signed overflow in the increment and keeps the
        // negated ids of value types in range.
        if (currentId_ == INT32_MAX) throw FormatError("too many objects for MS-NRBF ids");
        return currentId_++;
    }
    // Asking for A, B, A, C gives 1, 2, 1, 4: the second A uses up number 3 without showing it.
    // Asking for A twice in a row uses one number. `object` must already be range-checked.
    int32_t idOf(uint32_t object, bool& isNew) {
        if (static_cast<int64_t>(object) == previous_) {
            isNew = false;
            return previousId_;
        }
        const int32_t candidate = nextId();
        isNew = assigned_[object] == 0;
        if (isNew) assigned_[object] = candidate;
        previous_ = object;
        previousId_ = assigned_[object];
        return previousId_;
    }

    void ensureLibrary(const std::string& name) {
        if (libraries_.count(name) != 0) return;
        // Pending nulls belong to array slots ahead of this point, so they have to go out before
        // the library record.
        flushNulls();
        const int32_t id = nextId();
        // A library counts as the preceding request, so the object asked for before it takes a
        // fresh number when it comes up again.
        previous_ = kLibraryPrevious;
        libraries_.emplace(name, id);
        u8(static_cast<uint8_t>(RecordType::BinaryLibrary));
        i32(id);
        lps(name);
    }
    // Relies on ensureLibrary having run for this name; `at` throws when it has not.
    int32_t libraryId(const std::string& name) const { return libraries_.at(name); }

    // One null takes a plain record, 2 to 255 a count in one byte, more a count in four. Three
    // nulls thus take two bytes, and 256 take five.
    void flushNulls() {
        if (nullRun_ == 0) return;
        if (nullRun_ == 1) {
            u8(static_cast<uint8_t>(RecordType::ObjectNull));
        } else if (nullRun_ < 256) {
            u8(static_cast<uint8_t>(RecordType::ObjectNullMultiple256));
            u8(static_cast<uint8_t>(nullRun_));
        } else {
            u8(static_cast<uint8_t>(RecordType::ObjectNullMultiple));
            i32(static_cast<int32_t>(nullRun_));
        }
        nullRun_ = 0;
    }

    // The libraries an object's record names, in the order the formatter meets them.
    void librariesOf(uint32_t index) {
        const Object& o = doc_.object(index);
        if (o.kind == Object::Kind::Class) {
            const ClassLayout& layout = doc_.layoutOf(o);
            // An empty library marks a runtime class, whose record cites no library.
            if (!layout.library.empty()) ensureLibrary(layout.library);
        } else if (o.kind == Object::Kind::Array && o.elementType.type == BinaryType::Class) {
            ensureLibrary(o.elementType.library);
        }
    }

    void typeInfo(const TypeSpec& spec) {
        switch (spec.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                u8(static_cast<uint8_t>(spec.primitive));
                break;
            case BinaryType::SystemClass:
                lps(spec.className);
                break;
            case BinaryType::Class:
                lps(spec.className);
                i32(libraryId(spec.library));
                break;
            // The remaining types are fully described by their type byte and add nothing.
            default:
                break;
        }
    }

    // `id` is negative for a value type written in place. `depth` starts at 1 for a queued object
    // and grows with each value type inside another, which also stops a value type that contains
    // itself.
    void classRecord(int32_t id, uint32_t index, int depth) {
        if (depth > kMaxNesting) throw FormatError("value types are nested too deeply");
        const Object& o = doc_.object(index);
        const ClassLayout& layout = doc_.layoutOf(o);
        // The loops below index `o.values` by member number and depend on this.
        if (o.values.size() != layout.members.size()) {
            throw FormatError("class " + layout.name + " has " + std::to_string(o.values.size()) +
                              " values for " + std::to_string(layout.members.size()) + " members");
        }
        if (!layout.library.empty()) ensureLibrary(layout.library);
        // Libraries go out before the record starts, since its header cites them and cannot be
        // interrupted. For each member the library of the actual object comes before that of the
        // declared type; swapping the two would change the ids.
        for (size_t i = 0; i < layout.members.size(); ++i) {
            const TypeSpec& spec = layout.members[i].type;
            if (spec.type == BinaryType::Primitive || spec.type == BinaryType::String) continue;
            if (o.values[i].isObject()) librariesOf(o.values[i].object);
            if (spec.type == BinaryType::Class) ensureLibrary(spec.library);
        }
        flushNulls();
        auto known = classes_.find(layout.name);
        // A repeated class cites the id of the record that carried its metadata, which may be
        // negative. The members are compared as well, because two layouts can share a name; the
        // differing one gets full metadata.
        if (known != classes_.end() && doc_.layouts[known->second.layout].members == layout.members) {
            u8(static_cast<uint8_t>(RecordType::ClassWithId));
            i32(id);
            i32(known->second.id);
        } else {
            const bool system = layout.library.empty();
            u8(static_cast<uint8_t>(system ? RecordType::SystemClassWithMembersAndTypes
                                           : RecordType::ClassWithMembersAndTypes));
            i32(id);
            lps(layout.name);
            i32(static_cast<int32_t>(layout.members.size()));
            // The format wants all names, then all type bytes, then all extra type details, hence
            // three passes.
            for (const auto& m : layout.members) lps(m.name);
            for (const auto& m : layout.members) u8(static_cast<uint8_t>(m.type.type));
            for (const auto& m : layout.members) typeInfo(m.type);
            if (!system) i32(libraryId(layout.library));
            // The first record with a given name stays the one that later records cite.
            if (known == classes_.end()) classes_.emplace(layout.name, Known{id, o.layout});
        }
        for (size_t i = 0; i < layout.members.size(); ++i) {
            member(layout.members[i].type, o.values[i], depth, layout.name, layout.members[i].name);
        }
    }

    void member(const TypeSpec& spec, const Value& v, int depth, const std::string& cls,
                const std::string& name) {
        if (spec.type == BinaryType::Primitive) {
            // A primitive member carries no type of its own in the stream, so another type here
            // would make a reader misread the bytes that follow.
            if (v.kind != Value::Kind::Primitive || v.primitive.type != spec.primitive) {
                throw FormatError("member " + cls + "." + name +
                                  " must hold a primitive of its declared type");
            }
            primitive(v.primitive);
            return;
        }
        // A null member gets its own record at once; only array elements are gathered into runs.
        if (v.isNull()) {
            flushNulls();
            u8(static_cast<uint8_t>(RecordType::ObjectNull));
            return;
        }
        reference(v, depth, spec.type == BinaryType::Object);
    }

    // A non-null value in a member or element slot of a non-primitive type. A
    // value type in a slot declared Object is boxed: it gets an id of its own.
    void reference(const Value& v, int depth, bool objectSlot) {
        if (v.kind == Value::Kind::Primitive) {
            flushNulls();
            u8(static_cast<uint8_t>(RecordType::MemberPrimitiveTyped));
            u8(static_cast<uint8_t>(v.primitive.type));
            primitive(v.primitive);
            return;
        }
        const Object& o = doc_.object(v.object);
        if (o.kind == Object::Kind::Class && o.inlineValue && !objectSlot) {
            // Runs before the id is taken, so a library new at this point gets the lower number:
            // library 5, then value -6.
            librariesOf(v.object);
            classRecord(-nextId(), v.object, depth + 1);
            return;
        }
        bool isNew = false;
        const int32_t id = idOf(v.object, isNew);
        flushNulls();
        // A new string is written in place and never queued. If it comes up again, it takes the
        // reference path below.
        if (o.kind == Object::Kind::String && isNew) {
            u8(static_cast<uint8_t>(RecordType::BinaryObjectString));
            i32(id);
            lps(o.text);
            return;
        }
        // The reference may point forward: the object itself follows when its turn in the queue
        // comes.
        if (isNew) queue_.push_back(v.object);
        u8(static_cast<uint8_t>(RecordType::MemberReference));
        i32(id);
    }

    void array(int32_t id, const Object& o) {
        const TypeSpec& spec = o.elementType;
        if (o.values.size() > INT32_MAX) throw FormatError("array too long for MS-NRBF");
        const auto length = static_cast<int32_t>(o.values.size());
        // Has to precede the array record, because typeInfo cites the library id inside it.
        if (spec.type == BinaryType::Class) ensureLibrary(spec.library);
        flushNulls();
        switch (spec.type) {
            case BinaryType::Primitive:
                u8(static_cast<uint8_t>(RecordType::ArraySinglePrimitive));
                i32(id);
                i32(length);
                u8(static_cast<uint8_t>(spec.primitive));
                // Primitive elements follow as bare values without record bytes, so a null has no
                // form here and is refused.
                for (const Value& v : o.values) {
                    if (v.kind != Value::Kind::Primitive || v.primitive.type != spec.primitive) {
                        throw FormatError("a primitive array holds a value of another type");
                    }
                    primitive(v.primitive);
                }
                return;
            case BinaryType::String:
            case BinaryType::Object:
                u8(static_cast<uint8_t>(spec.type == BinaryType::String ? RecordType::ArraySingleString
                                                                        : RecordType::ArraySingleObject));
                i32(id);
                i32(length);
                break;
            // Class elements and arrays of arrays need the general record, which states the shape,
            // a rank of one, the length and the element type.
            default:
                u8(static_cast<uint8_t>(RecordType::BinaryArray));
                i32(id);
                u8(kBinaryArraySingle);
                i32(1);
                i32(length);
                u8(static_cast<uint8_t>(spec.type));
                typeInfo(spec);
                break;
        }
        for (const Value& v : o.values) {
            if (v.isNull()) {
                // Only counted here; the next non-null element writes the run before its own
                // record.
                ++nullRun_;
            } else {
                reference(v, 1, spec.type == BinaryType::Object);
            }
        }
        // Nulls at the end, such as the spare slots of a list, must be out before the next queued
        // object starts.
        flushNulls();
    }

    void topLevel(uint32_t index) {
        const Object& o = doc_.objects[index];
        const int32_t id = assigned_[index];
        switch (o.kind) {
            // Reached only when the root itself is a string, since other strings are written in
            // place.
            case Object::Kind::String:
                flushNulls();
                u8(static_cast<uint8_t>(RecordType::BinaryObjectString));
                i32(id);
                lps(o.text);
                break;
            case Object::Kind::Class:
                librariesOf(index);
                classRecord(id, index, 1);
                break;
            case Object::Kind::Array:
                array(id, o);
                break;
        }
    }

    // `id` is that of the record with the full metadata, `layout` the index used to compare
    // members.
    struct Known {
        int32_t id;
        uint32_t layout;
    };

    const Document& doc_;
    std::vector<uint8_t> out_;
    // Ids by object index; 0 means none yet, which works because the counter starts at 1.
    std::vector<int32_t> assigned_;
    std::deque<uint32_t> queue_;
    std::unordered_map<std::string, int32_t> libraries_;
    std::unordered_map<std::string, Known> classes_;
    int32_t currentId_ = 1;
    int64_t previous_ = kNoPrevious;
    int32_t previousId_ = 0;
    uint32_t nullRun_ = 0;
};

}  // namespace

// A fresh writer per call, so ids start at 1 again and equal Documents give equal bytes.
std::vector<uint8_t> writeDocument(const Document& doc) { return StreamWriter(doc).run(); }

}  // namespace nrbf
