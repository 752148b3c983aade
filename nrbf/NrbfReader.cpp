/*
 * Turns the bytes of one MS-NRBF stream into a Document, front to back with a single cursor. The
 * header gives the root id, then a loop reads top-level records until MessageEnd; class and array
 * records call back into the record reader for their contents, so nesting in the stream becomes
 * recursion here. Objects receive an arena index as soon as their id is known, and maps from
 * stream ids to objects, layouts and libraries are shared by the record methods. Only after the
 * last record are noted references turned into indexes, and the finished graph is then searched
 * for cycles. A broken rule throws FormatError, so no partial Document is returned.
 */
#include "nrbf/NrbfReader.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nrbf/NrbfRecordType.h"

// The stream is read in one pass. Objects are created in the Document as their
// records appear; member references are noted with the slot they fill and
// resolved once MessageEnd is reached, because the standard serialiser refers
// to objects before it writes them (breadth-first order after the root).

namespace nrbf {

namespace {

// Serves for one stream only: the cursor, the id maps and the running totals are not reset, and
// run() moves the Document out at its end.
class StreamReader {
  public:
    StreamReader(std::span<const uint8_t> in, const ReadLimits& limits) : in_(in), limits_(limits) {}

    // The order is fixed: header() must move the cursor to the first record, resolve() needs the
    // ids of all objects, and refuseCycles() needs the links that resolve() fills in.
    Document run() {
        const int32_t rootId = header();
        for (;;) {
            // Must precede the peek at in_[pos_], which has no bounds check of its own.
            if (remaining() == 0) fail("the stream ends before its MessageEnd record", pos_);
            if (in_[pos_] == static_cast<uint8_t>(RecordType::MessageEnd)) {
                ++pos_;
                break;
            }
            item(Where::Top);
        }
        resolve();
        auto root = byId_.find(rootId);
        // Offset 1 is where the root id stands, just after the header's record type byte.
        if (root == byId_.end()) fail("the root object id " + std::to_string(rootId) + " is not defined", 1);
        doc_.root = root->second;
        // Before resolve() a noted reference is still a null Value, so a search made earlier would
        // miss the cycles that pass through it.
        refuseCycles();
        return std::move(doc_);
    }

  private:
    // Where the record being read stands. Top level takes only libraries and object definitions, a
    // member slot also takes a typed primitive, a reference or a single null, and an array element
    // takes null runs as well.
    enum class Where { Top, Member, Element };
    // What one record yields to its container: a finished value, a reference still given as a
    // stream id, or a number of nulls. Only the field that matches kind has meaning.
    struct Item {
        enum class Kind { Value, Ref, Nulls } kind = Kind::Value;
        Value value;
        int32_t ref = 0;
        uint32_t nulls = 0;
    };
    // A slot waiting for its reference. It holds indexes and not pointers, because the object
    // table may reallocate as it grows; offset is kept so that a failure in resolve() can still
    // name the place of the reference.
    struct Pending {
        uint32_t object;
        uint32_t slot;
        int32_t id;
        size_t offset;
    };
    // Counts one level of nesting for as long as it lives, so each return from a class or array
    // record gives the level back. The limit bounds the recursion between item(), classRecord()
    // and arrayRecord(), and with it the call stack; with maxNesting 64 the 65th level fails.
    struct Nest {
        explicit Nest(StreamReader& r) : r_(r) {
            if (++r_.depth_ > r_.limits_.maxNesting) r_.fail("records are nested too deeply", r_.pos_);
        }
        ~Nest() { --r_.depth_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
        StreamReader& r_;
    };

    [[noreturn]] void fail(const std::string& what, size_t at) const {
        throw FormatError("MS-NRBF stream, offset " + std::to_string(at) + ": " + what);
    }
    size_t remaining() const { return in_.size() - pos_; }
    // Compares n with what is left instead of adding it to pos_, so a huge n cannot wrap around.
    // The 64-bit parameter lets callers pass a count multiplied by an element size.
    void need(uint64_t n, const char* what) const {
        if (n > remaining()) {
            fail(std::string(what) + " needs " + std::to_string(n) + " bytes but only " +
                     std::to_string(remaining()) + " remain",
                 pos_);
        }
    }
    uint8_t u8() {
        need(1, "a byte");
        return in_[pos_++];
    }
    // Reads n bytes, at most 8, lowest first, whatever the byte order of the host: 2A 01 00 00
    // gives 0x12A, which is 298.
    uint64_t raw(size_t n) {
        need(n, "a value");
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(in_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(static_cast<uint32_t>(raw(4))); }
    // Reads a signed count and refuses negative ones, so callers may cast the result to an
    // unsigned type. The error names the offset of the count itself.
    int32_t count(const char* what) {
        const size_t at = pos_;
        const int32_t n = i32();
        if (n < 0) fail(std::string("negative ") + what + " " + std::to_string(n), at);
        return n;
    }

    // LengthPrefixedString: 7 bits of length per byte, at most 5 bytes, UTF-8 text.
    std::string lps(const char* what) {
        const size_t at = pos_;
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            const uint8_t b = u8();
            // The fifth byte supplies the bits from 28 up, so a value above 7 would pass 2^31 - 1.
            // The test also refuses a continuation bit here, which ends the loop after five bytes
            // at the latest.
            if (i == 4 && b > 0x07) fail(std::string("the length of ") + what + " is malformed", at);
            // Low groups come first: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
            length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        // Checked before the string is built, so a false length cannot cause a large allocation.
        need(length, what);
        std::string s(reinterpret_cast<const char*>(in_.data() + pos_), length);
        pos_ += length;
        return s;
    }

    PrimitiveType primitiveType() {
        const size_t at = pos_;
        const uint8_t b = u8();
        if (b == static_cast<uint8_t>(PrimitiveType::Decimal)) fail("Decimal values are not supported", at);
        // Codes 17 and 18 (Null and String) are refused here too, so the types that get through
        // have a size in minimumSize().
        if (b < 1 || b == 4 || b > 16) fail("invalid primitive type " + std::to_string(b), at);
        return static_cast<PrimitiveType>(b);
    }

    // The exact encoded size for every accepted type but Char, which takes 1 to 3 bytes.
    // primitive() uses it as the width to read, arrayRecord() as a lower bound for the whole
    // array.
    static size_t minimumSize(PrimitiveType t) {
        switch (t) {
            case PrimitiveType::Boolean:
            case PrimitiveType::Byte:
            case PrimitiveType::SByte:
            case PrimitiveType::Char:
                return 1;
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16:
                return 2;
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Single:
                return 4;
            default:
                return 8;
        }
    }

    // Narrow integers are not sign-extended: an Int16 of -1 is stored as 0xFFFF.
    Primitive primitive(PrimitiveType t) {
        if (t == PrimitiveType::Char) return {t, utf8Char()};
        uint64_t bits = raw(minimumSize(t));
        // Any nonzero byte becomes 1, so that two true values compare equal by their bits.
        if (t == PrimitiveType::Boolean) bits = bits != 0 ? 1 : 0;
        return {t, bits};
    }

    // One UTF-16 code unit encoded as UTF-8 (1 to 3 bytes, no surrogates).
    uint64_t utf8Char() {
        const size_t at = pos_;
        const uint8_t b0 = u8();
        if (b0 < 0x80) return b0;
        int extra = 0;
        uint32_t cp = 0;
        // The lead byte tells how many bytes follow: E2 82 AC starts with cp = 2, then becomes
        // 0x82 and finally 0x20AC. A stray continuation byte or the lead of a four-byte sequence,
        // which would not fit one code unit, fails below.
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            cp = b0 & 0x0F;
        } else {
            fail("invalid UTF-8 in a Char value", at);
        }
        for (int i = 0; i < extra; ++i) {
            const uint8_t b = u8();
            if ((b & 0xC0) != 0x80) fail("invalid UTF-8 in a Char value", at);
            cp = (cp << 6) | (b & 0x3F);
        }
        // Refuses encodings longer than needed, such as C0 80 for 0, and the surrogate range.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF)) {
            fail("invalid UTF-8 in a Char value", at);
        }
        return cp;
    }

    // A library must be defined earlier in the stream than its first use; unlike object
    // references, library ids are not looked up later.
    std::string libraryName(int32_t id, size_t at) const {
        auto it = libraries_.find(id);
        if (it == libraries_.end()) fail("undefined library id " + std::to_string(id), at);
        return it->second;
    }

    // Reads what follows a type code: a primitive code, a class name, or a class name and library
    // id. The other types have nothing more, so no byte is consumed for them.
    TypeSpec additionalInfo(BinaryType t) {
        TypeSpec spec;
        spec.type = t;
        switch (t) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                spec.primitive = primitiveType();
                break;
            case BinaryType::SystemClass:
                spec.className = lps("a class name");
                break;
            case BinaryType::Class: {
                spec.className = lps("a class name");
                const size_t at = pos_;
                spec.library = libraryName(i32(), at);
                break;
            }
            default:
                break;
        }
        return spec;
    }

    BinaryType binaryType() {
        const size_t at = pos_;
        const uint8_t b = u8();
        if (b > 7) fail("invalid binary type " + std::to_string(b), at);
        return static_cast<BinaryType>(b);
    }

    // Enters an object into the arena under its stream id and returns its index. Containers call
    // this before they read their contents, so a container stands before the objects nested in it,
    // and an id reused inside it is caught as a duplicate.
    uint32_t define(Object&& o, int32_t id, size_t at) {
        if (id == 0) fail("object id 0 is not allowed", at);
        o.streamId = id;
        // Taken before the push, so it is the position the new object will occupy.
        const uint32_t index = static_cast<uint32_t>(doc_.objects.size());
        if (!byId_.emplace(id, index).second)
            fail("object id " + std::to_string(id) + " is defined twice", at);
        doc_.objects.push_back(std::move(o));
        return index;
    }

    // Adds to one total for the whole stream. The bytes that remain cannot bound an array of
    // nulls, since one short run may stand for a huge number of slots; this limit does. n must not
    // be negative, which count() ensures.
    void countElements(int32_t n, size_t at) {
        elements_ += static_cast<size_t>(n);
        if (elements_ > limits_.maxArrayElements) {
            fail("the arrays of the stream hold more than " + std::to_string(limits_.maxArrayElements) +
                     " elements",
                 at);
        }
    }

    // Reads one record and whatever is nested in it. A break inside the switch means the record
    // type is known but not allowed at this place, and leads to the failure after the switch.
    Item item(Where where) {
        for (;;) {
            const size_t at = pos_;
            const auto type = static_cast<RecordType>(u8());
            Item it;
            switch (type) {
                case RecordType::BinaryLibrary: {
                    const int32_t id = i32();
                    std::string name = lps("a library name");
                    if (!libraries_.emplace(id, std::move(name)).second) {
                        fail("library id " + std::to_string(id) + " is defined twice", at);
                    }
                    // A library definition yields no value, so the loop goes on to the record that
                    // follows it, which may then name that library.
                    continue;
                }
                case RecordType::ClassWithId:
                case RecordType::SystemClassWithMembers:
                case RecordType::ClassWithMembers:
                case RecordType::SystemClassWithMembersAndTypes:
                case RecordType::ClassWithMembersAndTypes:
                    // A class record met inside a member or an element is marked as an inline
                    // value; one at top level is not.
                    it.value = Value::ref(classRecord(type, where != Where::Top, at));
                    return it;
                case RecordType::BinaryObjectString: {
                    const int32_t id = i32();
                    Object o;
                    o.kind = Object::Kind::String;
                    o.text = lps("a string");
                    it.value = Value::ref(define(std::move(o), id, at));
                    return it;
                }
                case RecordType::BinaryArray:
                case RecordType::ArraySinglePrimitive:
                case RecordType::ArraySingleObject:
                case RecordType::ArraySingleString:
                    it.value = Value::ref(arrayRecord(type, at));
                    return it;
                case RecordType::MemberPrimitiveTyped:
                    if (where == Where::Top) break;
                    it.value = Value::of(primitive(primitiveType()));
                    return it;
                case RecordType::MemberReference:
                    if (where == Where::Top) break;
                    it.kind = Item::Kind::Ref;
                    it.ref = i32();
                    return it;
                case RecordType::ObjectNull:
                    if (where == Where::Top) break;
                    it.kind = Item::Kind::Nulls;
                    it.nulls = 1;
                    return it;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple:
                    // A member slot takes exactly one value, so runs of nulls are accepted only
                    // among array elements.
                    if (where != Where::Element) break;
                    it.kind = Item::Kind::Nulls;
                    it.nulls = type == RecordType::ObjectNullMultiple256
                                   ? u8()
                                   : static_cast<uint32_t>(count("null count"));
                    // Without this an element record could fill no slot; now each one moves its
                    // array forward.
                    if (it.nulls == 0) fail("a null run of length 0", at);
                    return it;
                default:
                    fail("unknown or unsupported record type " + std::to_string(static_cast<int>(type)), at);
            }
            fail("record type " + std::to_string(static_cast<int>(type)) + " cannot stand here", at);
        }
    }

    // Reads a class record and returns the object's index. The layout is either declared in the
    // record or, for ClassWithId, taken from the earlier object whose id the record names.
    uint32_t classRecord(RecordType type, bool nested, size_t at) {
        Nest nest(*this);
        const int32_t id = i32();
        uint32_t layoutIndex = 0;
        if (type == RecordType::ClassWithId) {
            const size_t metaAt = pos_;
            const int32_t meta = i32();
            auto it = layoutById_.find(meta);
            if (it == layoutById_.end())
                fail("ClassWithId refers to unknown metadata id " + std::to_string(meta), metaAt);
            layoutIndex = it->second;
        } else {
            ClassLayout layout;
            layout.name = lps("a class name");
            const size_t countAt = pos_;
            const int32_t n = count("member count");
            // Each name takes at least its length byte, so a count above the remaining bytes is
            // false. This keeps the resize below in proportion to the input.
            need(static_cast<uint64_t>(n), "the member names");
            members_ += static_cast<size_t>(n);
            if (members_ > limits_.maxClassMembers) {
                fail("the class records of the stream declare more than " +
                         std::to_string(limits_.maxClassMembers) + " members",
                     countAt);
            }
            layout.members.resize(static_cast<size_t>(n));
            for (auto& m : layout.members) m.name = lps("a member name");
            // In a record without types the members keep the default TypeSpec, Object, so each of
            // their values is read as a full record.
            const bool typed = type == RecordType::SystemClassWithMembersAndTypes ||
                               type == RecordType::ClassWithMembersAndTypes;
            if (typed) {
                need(static_cast<uint64_t>(n), "the member types");
                // All the types come first, then the extra information of each.
                for (auto& m : layout.members) m.type.type = binaryType();
                for (auto& m : layout.members) m.type = additionalInfo(m.type.type);
            }
            if (type == RecordType::ClassWithMembers || type == RecordType::ClassWithMembersAndTypes) {
                const size_t libAt = pos_;
                layout.library = libraryName(i32(), libAt);
            }
            layoutIndex = doc_.addLayout(std::move(layout));
        }
        Object o;
        o.kind = Object::Kind::Class;
        o.layout = layoutIndex;
        o.inlineValue = nested;
        const uint32_t index = define(std::move(o), id, at);
        // Done before the members are read, so that a nested object of the same class can already
        // use this layout through ClassWithId. Only the declaring object's id is entered; the id
        // of an object that borrowed the layout cannot be named as metadata.
        if (type != RecordType::ClassWithId) layoutById_[id] = layoutIndex;

        const size_t n = doc_.layouts[layoutIndex].members.size();
        // Collected in a local vector, because nested records append to doc_.objects and could
        // move the object while it is being filled. The slots start as null.
        std::vector<Value> values(n);
        for (size_t i = 0; i < n; ++i) {
            // Re-read the layout each time: nested records may grow the layout table.
            const TypeSpec& spec = doc_.layouts[layoutIndex].members[i].type;
            // A member declared primitive is stored as bare bytes with no record type in front, so
            // it must not go through item().
            if (spec.type == BinaryType::Primitive) {
                values[i] = Value::of(primitive(spec.primitive));
                continue;
            }
            const size_t itemAt = pos_;
            Item it = item(Where::Member);
            if (it.kind == Item::Kind::Ref) {
                // The slot stays null until resolve() fills it. A null item needs no action at
                // all.
                pending_.push_back({index, static_cast<uint32_t>(i), it.ref, itemAt});
            } else if (it.kind == Item::Kind::Value) {
                values[i] = it.value;
            }
        }
        doc_.objects[index].values = std::move(values);
        return index;
    }

    // Reads a one-dimensional array and returns its index. The four record types differ only in
    // how they state the element type; after that the same code fills the slots.
    uint32_t arrayRecord(RecordType type, size_t at) {
        Nest nest(*this);
        const int32_t id = i32();
        TypeSpec spec;
        int32_t length = 0;
        if (type == RecordType::BinaryArray) {
            const size_t shapeAt = pos_;
            const uint8_t shape = u8();
            if (shape != kBinaryArraySingle)
                fail("unsupported array shape " + std::to_string(shape), shapeAt);
            const size_t rankAt = pos_;
            const int32_t rank = i32();
            if (rank != 1) fail("unsupported array rank " + std::to_string(rank), rankAt);
            length = count("array length");
            spec = additionalInfo(binaryType());
        } else {
            length = count("array length");
            if (type == RecordType::ArraySinglePrimitive) {
                spec = TypeSpec::prim(primitiveType());
            } else {
                spec.type = type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
            }
        }
        // Runs before any slot is allocated. The product is 64 bits wide: 2^31 - 1 elements of 8
        // bytes do not overflow it. Chars may need more than this minimum, and utf8Char() checks
        // each byte it reads.
        if (spec.type == BinaryType::Primitive) {
            need(static_cast<uint64_t>(length) * minimumSize(spec.primitive), "the array elements");
        }
        countElements(length, at);
        Object o;
        o.kind = Object::Kind::Array;
        o.elementType = spec;
        const uint32_t index = define(std::move(o), id, at);

        const size_t slots = static_cast<size_t>(length);
        std::vector<Value> values;
        if (spec.type == BinaryType::Primitive) {
            values.resize(slots);  // the bytes for every element were checked above
            for (auto& v : values) v = Value::of(primitive(spec.primitive));
        } else {
            // The slots grow as the elements arrive: a short hostile stream that declares a
            // million elements fails after the few it holds instead of clearing them all first.
            // Every element record takes a byte at least; a null run, five at most for any count.
            values.reserve(std::min(slots, remaining()));
            while (values.size() < slots) {
                const size_t itemAt = pos_;
                Item it = item(Where::Element);
                if (it.kind == Item::Kind::Nulls) {
                    // Compares with the free slots instead of adding to the size: with 10 slots
                    // and 7 filled, a run of 4 exceeds the 3 left and fails.
                    if (it.nulls > slots - values.size()) fail("a null run overruns its array", itemAt);
                    values.resize(values.size() + it.nulls);
                } else if (it.kind == Item::Kind::Ref) {
                    // The slot number is the current size, so it must be noted before the empty
                    // placeholder is appended.
                    pending_.push_back({index, static_cast<uint32_t>(values.size()), it.ref, itemAt});
                    values.emplace_back();
                } else {
                    values.push_back(it.value);
                }
            }
        }
        doc_.objects[index].values = std::move(values);
        return index;
    }

    // Checks the 17-byte header and returns the root id. The root need not be defined yet, so
    // run() looks it up at the end.
    int32_t header() {
        if (remaining() == 0 || in_[0] != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) {
            fail("not an MS-NRBF stream (no serialization header)", 0);
        }
        ++pos_;
        const int32_t rootId = i32();
        i32();  // header id
        const int32_t major = i32();
        const int32_t minor = i32();
        if (major != 1 || minor != 0) {
            // Offset 9 is the major version: one type byte, the root id and the header id come
            // before it.
            fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor), 9);
        }
        return rootId;
    }

    // Replaces the noted stream ids by arena indexes. Each slot exists by now, since every class
    // and array has stored its values before its record ended.
    void resolve() {
        for (const Pending& p : pending_) {
            auto it = byId_.find(p.id);
            if (it == byId_.end()) fail("reference to undefined object id " + std::to_string(p.id), p.offset);
            doc_.objects[p.object].values[p.slot] = Value::ref(it->second);
        }
    }

    // Our records never contain cycles; refusing them keeps every later walk finite.
    void refuseCycles() const {
        // White is not yet visited, Grey is on the path being followed, Black is finished with
        // everything below it.
        enum : uint8_t { White, Grey, Black };
        std::vector<uint8_t> colour(doc_.objects.size(), White);
        // An explicit stack of an object and its next value to look at. Chains of references are
        // not bounded by maxNesting, so recursion could exhaust the call stack.
        std::vector<std::pair<uint32_t, size_t>> stack;
        // Starts from every object, so a cycle that the root does not reach is refused too.
        for (uint32_t start = 0; start < doc_.objects.size(); ++start) {
            if (colour[start] != White) continue;
            colour[start] = Grey;
            stack.push_back({start, 0});
            while (!stack.empty()) {
                // Both names refer into the top entry of the stack. The push below may move the
                // entries, so next is advanced before it and neither name is used after it.
                auto& [obj, next] = stack.back();
                const auto& values = doc_.objects[obj].values;
                if (next == values.size()) {
                    colour[obj] = Black;
                    stack.pop_back();
                    continue;
                }
                const Value& v = values[next++];
                if (!v.isObject()) continue;
                // Only a Grey target closes a cycle. A shared object is fine: if A holds B and C
                // and both hold D, D is Black when C reaches it and is passed over.
                if (colour[v.object] == Grey) {
                    fail("reference cycle through object id " +
                             std::to_string(doc_.objects[v.object].streamId),
                         in_.size());
                }
                if (colour[v.object] == White) {
                    colour[v.object] = Grey;
                    stack.push_back({v.object, 0});
                }
            }
        }
    }

    // A view of the caller's bytes, which must stay valid while the reader runs.
    std::span<const uint8_t> in_;
    // Never exceeds in_.size(), because each advance follows a check; remaining() relies on this,
    // as its subtraction is unsigned.
    size_t pos_ = 0;
    ReadLimits limits_;
    Document doc_;
    // Stream id to index in doc_.objects.
    std::unordered_map<int32_t, uint32_t> byId_;
    std::unordered_map<int32_t, std::string> libraries_;
    // Id of the object whose record declared a layout, to the index of that layout.
    std::unordered_map<int32_t, uint32_t> layoutById_;
    std::vector<Pending> pending_;
    size_t elements_ = 0;
    size_t members_ = 0;
    int depth_ = 0;
};

}  // namespace

// Each call uses a fresh reader, so ids and totals do not carry over between streams. Names and
// strings are copied into the Document, which therefore does not depend on bytes after the return.
Document readDocument(std::span<const uint8_t> bytes, const ReadLimits& limits) {
    return StreamReader(bytes, limits).run();
}

}  // namespace nrbf
