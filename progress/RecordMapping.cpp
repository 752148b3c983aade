/*
 * Turns the root records into NRBF documents and back, and those documents into bytes and files.
 * Both directions walk a record through the shared field list: a Writer collects a class layout
 * with its values, a Reader looks the same names up in a class instance. Nested records recurse
 * through written() or read(), so one walk from the root covers the whole tree. Saving goes from
 * toValue to encode to an atomic file write; loading runs the same path backwards and hands over a
 * record only once all of it has been read.
 */
#include "progress/RecordMapping.h"

#include "nrbf/NrbfReader.h"
#include "nrbf/NrbfShapes.h"
#include "nrbf/NrbfWriter.h"
#include "progress/RecordFields.h"
#include "progress/SafeFile.h"

namespace progress::saved {

using nrbf::BinaryType;
using nrbf::boolType;
using nrbf::Document;
using nrbf::floatType;
using nrbf::FormatError;
using nrbf::i32Type;
using nrbf::intListName;
using nrbf::MemberInfo;
using nrbf::Object;
using nrbf::Primitive;
using nrbf::PrimitiveType;
using nrbf::stringListName;
using nrbf::TypeSpec;
using nrbf::Value;
using Builder = nrbf::ShapeBuilder;
using Mapper = nrbf::ShapeReader;

namespace {

// Every record class, saved enumeration and list element type is stored as belonging to this one
// library. It is built during static initialisation, so the conversions must not run from another
// file's static initialiser.
const std::string kGame(nrbf::kGameLibrary);

TypeSpec userType(const std::string& name) { return TypeSpec::userClass(name, kGame); }
std::string classListName(const std::string& cls) { return nrbf::listTypeName(cls, kGame); }

// The class name each record is stored under.
template <class T>
struct Stored;
// The primary template has no body, so walking a type without a specialisation here fails to
// compile. Writer and Reader take the name from the same place; changing one cuts the new code off
// from files already written under the old name.
template <>
struct Stored<SkillList> {
    static constexpr const char* name = "SaveManager+SkillList";
};
template <>
struct Stored<GameSave> {
    static constexpr const char* name = "SaveManager+GameSave";
};
template <>
struct Stored<StatSave> {
    static constexpr const char* name = "StatManager+StatSave";
};
template <>
struct Stored<LevelDescription> {
    static constexpr const char* name = "TrainingManager+LevelDescription";
};
// This one is an enumeration, not a record: Stored serves both, because enumeration() needs a
// stored type name just as record() does.
template <>
struct Stored<CampaignWinCriteria> {
    static constexpr const char* name = "TrainingManager+CampaignWinCriteria";
};
template <>
struct Stored<PlanetDescription> {
    static constexpr const char* name = "TrainingManager+PlanetDescription";
};
template <>
struct Stored<SpawnerDescription> {
    static constexpr const char* name = "TrainingManager+SpawnerDescription";
};
template <>
struct Stored<AsteroidDescription> {
    static constexpr const char* name = "TrainingManager+AsteroidDescription";
};
template <>
struct Stored<PVector> {
    static constexpr const char* name = "TrainingManager+PVector";
};
template <>
struct Stored<PQuaternion> {
    static constexpr const char* name = "TrainingManager+PQuaternion";
};

// ---- Writing: each field becomes a member of the class layout and its value.

template <class T>
Value written(Builder& b, const T& record);

// Visitor that records one member and one value per field. The parameters are non-const references
// only because the same Fields walk also serves Reader; nothing here changes them.
class Writer {
  public:
    explicit Writer(Builder& b) : b_(b) {}
    void i32(const char* name, int32_t& x) { add(name, i32Type(), Builder::i32(x)); }
    void boolean(const char* name, bool& x) { add(name, boolType(), Builder::boolean(x)); }
    void single(const char* name, float& x) { add(name, floatType(), Builder::single(x)); }
    void text(const char* name, std::string& x) { add(name, TypeSpec::string(), b_.str(x)); }
    void intList(const char* name, std::vector<int32_t>& x) {
        // Lists are declared as system classes, unlike records and enumerations, which are
        // declared through userType() as classes of the game library.
        add(name, TypeSpec::systemClass(intListName()), b_.intList(x));
    }
    void stringList(const char* name, std::vector<std::string>& x) {
        add(name, TypeSpec::systemClass(stringListName()), b_.stringList(x));
    }
    template <class E>
    void enumeration(const char* name, E& x) {
        // The value is stored as a 32-bit integer tagged with its enumeration's type name, so the
        // enumerators' numbers are part of the file format and must not be renumbered.
        add(name, userType(Stored<E>::name), b_.enumeration(Stored<E>::name, static_cast<int32_t>(x)));
    }
    template <class T>
    void record(const char* name, T& x) {
        // written() runs while the parent's fields are still being walked, so a nested record
        // enters the document before the record that refers to it.
        add(name, userType(Stored<T>::name), written(b_, x));
    }
    template <class T>
    void recordList(const char* name, std::vector<T>& list) {
        // Elements are written first and the list built from the finished references; an empty
        // vector still yields a list, with no elements.
        std::vector<Value> elements;
        for (const T& x : list) elements.push_back(written(b_, x));
        add(name, TypeSpec::systemClass(classListName(Stored<T>::name)),
            b_.classList(Stored<T>::name, std::move(elements)));
    }

    // Parallel vectors: values[i] belongs to members[i]. Both are moved out by written(), so a
    // Writer serves exactly one record.
    std::vector<MemberInfo> members;
    std::vector<Value> values;

  private:
    // The only place that appends, which keeps the two vectors the same length and in the same
    // order.
    void add(const char* name, TypeSpec type, Value v) {
        members.push_back({name, std::move(type)});
        values.push_back(std::move(v));
    }
    Builder& b_;
};

// Adds one record, and through the walk everything nested in it, to the builder's document and
// returns a reference to it.
template <class T>
Value written(Builder& b, const T& record) {
    Writer w(b);
    Fields(w, const_cast<T&>(record));  // the writer only reads the fields
    // The layout can be asked for only after the walk, since the walk is what fills the member
    // list.
    const uint32_t layout = b.layout(Stored<T>::name, kGame, std::move(w.members));
    return Value::ref(b.doc.addClass(layout, std::move(w.values)));
}

template <class T>
Document document(const T& record) {
    Builder b;
    // The root is set last because its object exists only once all its nested records have been
    // added.
    b.doc.root = written(b, record).object;
    return std::move(b.doc);
}

// ---- Reading: each field is looked up by name in the class instance; `where` names the
// ---- member in errors ("GameSave.skillList.minePunch").

template <class T>
void read(Mapper& m, const Object& o, const std::string& where, T& out);

// Visitor that fills a record from one class instance. It borrows the mapper and the instance, so
// both must outlive it, but keeps its own copy of the error path.
class Reader {
  public:
    Reader(Mapper& m, const Object& o, const std::string& where) : m_(m), o_(o), at_(where) {}
    void i32(const char* name, int32_t& x) { x = m_.i32(o_, name, at_); }
    void boolean(const char* name, bool& x) { x = m_.boolean(o_, name, at_); }
    void single(const char* name, float& x) { x = m_.single(o_, name, at_); }
    void text(const char* name, std::string& x) { x = m_.text(o_, name, at_); }
    void intList(const char* name, std::vector<int32_t>& x) { x = m_.intList(o_, name, at_); }
    void stringList(const char* name, std::vector<std::string>& x) { x = m_.stringList(o_, name, at_); }
    template <class E>
    void enumeration(const char* name, E& x) {
        x = static_cast<E>(m_.enumeration(o_, name, Stored<E>::name, at_));
    }
    // A missing or null nested record reads as a new one.
    template <class T>
    void record(const char* name, T& x) {
        // The reset comes first so that an absent nested record cannot leave earlier values in x.
        // The path grows by one step per level: "GameSave" and "skillList" give
        // "GameSave.skillList".
        x = T{};
        if (const Object* nested = m_.optionalCls(o_, name, Stored<T>::name, at_))
            read(m_, *nested, at_ + "." + name, x);
    }
    template <class T>
    void recordList(const char* name, std::vector<T>& list) {
        Mapper& m = m_;
        // The callback reads one element, with the path that classList hands it, into a fresh T,
        // so no element inherits values from the one before.
        list = m.classList<T>(o_, name, Stored<T>::name, at_, [&m](const Object& o, const std::string& w) {
            T x;
            read(m, o, w, x);
            return x;
        });
    }

  private:
    Mapper& m_;
    const Object& o_;
    std::string at_;
};

// Reader::record and recordList call back into this function, so the recursion ends at records
// that contain no further records.
template <class T>
void read(Mapper& m, const Object& o, const std::string& where, T& out) {
    Reader r(m, o, where);
    Fields(r, out);
}

// The root record of doc, whose errors start with where; out is assigned only when all of it
// was read.
template <class T>
void fromDocument(const Document& doc, const std::string& where, T& out) {
    Mapper m(doc);
    // Reading into a local, not into out, is what keeps the caller's record intact when a member
    // deep in the tree throws.
    T record;
    read(m, m.root(Stored<T>::name), where, record);
    out = std::move(record);
}

}  // namespace

// These overloads settle which types can be a root; the templates behind them stay private to this
// file.
Document toValue(const GameSave& s) { return document(s); }
Document toValue(const StatSave& s) { return document(s); }
Document toValue(const LevelDescription& l) { return document(l); }
void fromValue(const Document& doc, GameSave& out) { fromDocument(doc, "GameSave", out); }
void fromValue(const Document& doc, StatSave& out) { fromDocument(doc, "StatSave", out); }
void fromValue(const Document& doc, LevelDescription& out) { fromDocument(doc, "LevelDescription", out); }

// ---- Bytes and files -----------------------------------------------------

std::vector<uint8_t> encode(const GameSave& s) { return nrbf::writeDocument(toValue(s)); }
std::vector<uint8_t> encode(const StatSave& s) { return nrbf::writeDocument(toValue(s)); }
std::vector<uint8_t> encode(const LevelDescription& l) { return nrbf::writeDocument(toValue(l)); }
// The temporary document lives until fromValue returns, which is long enough because the record
// holds its own strings and vectors.
void decode(std::span<const uint8_t> bytes, GameSave& out) { fromValue(nrbf::readDocument(bytes), out); }
void decode(std::span<const uint8_t> bytes, StatSave& out) { fromValue(nrbf::readDocument(bytes), out); }
void decode(std::span<const uint8_t> bytes, LevelDescription& out) {
    fromValue(nrbf::readDocument(bytes), out);
}

template <class Record>
void saveRecordFile(const std::string& path, const Record& record) {
    // Encoding finishes before the file is touched, so a failure here leaves the disk as it was.
    const std::vector<uint8_t> bytes = encode(record);
    writeFileAtomically(path, bytes);
}

template <class Record>
void loadRecordFile(const std::string& path, Record& out) {
    const std::vector<uint8_t> bytes = readWholeFile(path);
    // Only decoding is wrapped: readWholeFile already puts the path in its own errors. The type
    // stays FormatError, so callers can still tell bad content from a failed read.
    try {
        decode(bytes, out);
    } catch (const FormatError& e) {
        throw FormatError(path + ": " + e.what());
    }
}

// The templates are defined only in this file, so each record type that other files save or load
// must be instantiated here. A new root also needs its own toValue, fromValue, encode and decode
// overloads.
template void saveRecordFile(const std::string&, const GameSave&);
template void saveRecordFile(const std::string&, const StatSave&);
template void saveRecordFile(const std::string&, const LevelDescription&);
template void loadRecordFile(const std::string&, GameSave&);
template void loadRecordFile(const std::string&, StatSave&);
template void loadRecordFile(const std::string&, LevelDescription&);

}  // namespace progress::saved
