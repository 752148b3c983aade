// Declaring a component's data fields once. A component (or a plain data struct nested in
// one) lists its fields in a static Reflect function:
//
//     static void Reflect(platform::Fields<Projectile>& f) {
//         f("speed", &Projectile::speed);
//         f("localOwner", &Projectile::localOwner);
//     }
//
// The template loader then reads those fields from JSON by name. Supported field types:
// bool, int, float, double, std::string, Vec2, Vec3, Color, enums with EnumNames, nested
// reflectable structs, std::vector of any of these, Ref<Object> and Ref<SomeComponent>
// (written in data as {"ref": "Child/Path"} relative to the template root).
//
// Only a forward declaration of the JSON library reaches this header: every look into a JSON
// value goes through the functions below, defined once in FieldCodecs.cpp, so the many files
// that declare fields never parse the library itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/DataError.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace platform {

using Json = nlohmann::json;

/// Resolves references once a whole template or scene has been built.
class LoadContext {
  public:
    std::string file;
    /// Finds the object at a reference path; null when there is none.
    std::function<Object*(std::string_view)> find;
    std::vector<std::function<void()>> deferred;
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw DataError(file + ": " + where + ": " + what);
    }
};

/// Where a copy of a built template finds its own parts: the copy of each object and
/// component of the original, or null for one outside it.
class CloneMap {
  public:
    virtual ~CloneMap() = default;
    virtual Object* Map(const Object* original) const = 0;
    virtual Component* Map(const Component* original) const = 0;
};

// --- the JSON access of the field readers (FieldCodecs.cpp) ---
void ReadValue(bool& o, const Json& v, LoadContext& c, const std::string& w);
void ReadValue(int& o, const Json& v, LoadContext& c, const std::string& w);
void ReadValue(float& o, const Json& v, LoadContext& c, const std::string& w);
void ReadValue(double& o, const Json& v, LoadContext& c, const std::string& w);
void ReadValue(std::string& o, const Json& v, LoadContext& c, const std::string& w);
void ReadValue(Vec2& o, const Json& v, LoadContext& c, const std::string& w);
void ReadValue(Vec3& o, const Json& v, LoadContext& c, const std::string& w);
/// Colours as [r, g, b] or [r, g, b, a] from 0 to 1, or "#rrggbb" / "#rrggbbaa".
Color ParseColor(const Json& v, LoadContext& c, const std::string& w);
/// The element count of a list; fails with "expected a list" for anything else.
std::size_t ListSize(const Json& v, LoadContext& c, const std::string& w);
const Json& ListItem(const Json& v, std::size_t i);
/// Calls fn for each member of an object; fails with "expected an object" for anything else.
void ForEachMember(const Json& v, LoadContext& c, const std::string& w,
                   const std::function<void(const std::string& key, const Json& value)>& fn);
/// The value as a whole number or a text, when it is one.
bool AsInteger(const Json& v, long long& out);
bool AsText(const Json& v, std::string& out);
/// The target of a reference field; isNull for null.
std::string RefPath(const Json& v, LoadContext& c, const std::string& w, bool& isNull);

/// Names of enumeration values, for reading enums from data: specialise for each enum.
template <class E>
struct EnumNames;  // static constexpr std::pair<const char*, E> values[] = {...};

template <class T, class = void>
struct IsReflectable : std::false_type {};
template <class T>
class Fields;
template <class T>
struct IsReflectable<T, std::void_t<decltype(T::Reflect(std::declval<Fields<T>&>()))>> : std::true_type {};

template <class T, class = void>
struct HasEnumNames : std::false_type {};
template <class T>
struct HasEnumNames<T, std::void_t<decltype(EnumNames<T>::values)>> : std::true_type {};

template <class T>
struct FieldCodec;

template <class T>
void ReadField(T& out, const Json& v, LoadContext& ctx, const std::string& where) {
    FieldCodec<T>::Read(out, v, ctx, where);
}
/// Copies a field of a built template into its copy; references into the template are
/// pointed at the copy's own parts.
template <class T>
void CopyField(T& out, const T& from, const CloneMap& map) {
    FieldCodec<T>::Copy(out, from, map);
}

/// The field table of one type.
template <class T>
class Fields {
  public:
    using Setter = std::function<void(T&, const Json&, LoadContext&, const std::string&)>;
    using Copier = std::function<void(T&, const T&, const CloneMap&)>;
    template <class M, class C>
    void operator()(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        M T::*m = static_cast<M T::*>(member);
        entries_.push_back(
            {name,
             [m](T& obj, const Json& v, LoadContext& ctx, const std::string& where) {
                 ReadField(obj.*m, v, ctx, where);
             },
             [m](T& obj, const T& from, const CloneMap& map) { CopyField(obj.*m, from.*m, map); }});
    }
    /// A member of a nested part of T, read under its own name at T's level (so grouping
    /// fields in parts changes no data key).
    template <class P, class C, class M, class D>
    void operator()(const char* name, P C::*part, M D::*member) {
        static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<D, P>);
        P T::*pm = static_cast<P T::*>(part);
        M P::*m = static_cast<M P::*>(member);
        entries_.push_back({name,
                            [pm, m](T& obj, const Json& v, LoadContext& ctx, const std::string& where) {
                                ReadField((obj.*pm).*m, v, ctx, where);
                            },
                            [pm, m](T& obj, const T& from, const CloneMap& map) {
                                CopyField((obj.*pm).*m, (from.*pm).*m, map);
                            }});
    }
    struct Entry {
        std::string name;
        Setter set;
        Copier copy;
    };
    const std::vector<Entry>& Entries() const { return entries_; }
    const Entry* FindEntry(std::string_view n) const {
        for (auto& e : entries_)
            if (e.name == n) return &e;
        return nullptr;
    }
    static const Fields& Table() {
        static const Fields table = [] {
            Fields f;
            T::Reflect(f);
            return f;
        }();
        return table;
    }
    /// Reads every member of obj found in the JSON object; unknown names are errors.
    static void ReadAll(T& obj, const Json& j, LoadContext& ctx, const std::string& where,
                        std::initializer_list<std::string_view> skip = {}) {
        const Fields& t = Table();
        ForEachMember(j, ctx, where, [&](const std::string& k, const Json& v) {
            for (auto s : skip)
                if (s == k) return;
            const Entry* e = t.FindEntry(k);
            if (!e) ctx.Fail(where + "." + k, "unknown field");
            e->set(obj, v, ctx, where + "." + k);
        });
    }

    /// Copies every declared field of from into obj.
    static void CopyAll(T& obj, const T& from, const CloneMap& map) {
        for (const Entry& e : Table().Entries()) e.copy(obj, from, map);
    }

  private:
    std::vector<Entry> entries_;
};

// Plain values: read by ReadValue.
template <class T>
struct PlainCodec {
    static void Read(T& o, const Json& v, LoadContext& c, const std::string& w) { ReadValue(o, v, c, w); }
    static void Copy(T& o, const T& from, const CloneMap&) { o = from; }
};
template <>
struct FieldCodec<bool> : PlainCodec<bool> {};
template <>
struct FieldCodec<int> : PlainCodec<int> {};
template <>
struct FieldCodec<float> : PlainCodec<float> {};
template <>
struct FieldCodec<double> : PlainCodec<double> {};
template <>
struct FieldCodec<std::string> : PlainCodec<std::string> {};
template <>
struct FieldCodec<Vec2> : PlainCodec<Vec2> {};
template <>
struct FieldCodec<Vec3> : PlainCodec<Vec3> {};
template <>
struct FieldCodec<Color> {
    static void Read(Color& o, const Json& v, LoadContext& c, const std::string& w) {
        o = ParseColor(v, c, w);
    }
    static void Copy(Color& o, const Color& from, const CloneMap&) { o = from; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(std::vector<T>& o, const Json& v, LoadContext& c, const std::string& w) {
        const std::size_t n = ListSize(v, c, w);
        o.clear();
        o.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            ReadField(o[i], ListItem(v, i), c, w + "[" + std::to_string(i) + "]");
    }
    static void Copy(std::vector<T>& o, const std::vector<T>& from, const CloneMap& map) {
        o.clear();
        o.resize(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) CopyField(o[i], from[i], map);
    }
};

template <class T>
struct FieldCodec<Ref<T>> {
    static void Read(Ref<T>& o, const Json& v, LoadContext& c, const std::string& w) {
        bool isNull = false;
        std::string path = RefPath(v, c, w, isNull);
        o.reset();
        if (isNull) return;
        // Resolved once the whole tree exists; the target slot lives in a heap component.
        Ref<T>* slot = &o;
        LoadContext* ctx = &c;
        c.deferred.push_back([slot, path, ctx, w] {
            Object* obj = ctx->find(path);
            if (!obj) ctx->Fail(w, "no object at \"" + path + "\"");
            if constexpr (std::is_same_v<T, Object>) {
                *slot = obj->ref();
            } else {
                T* comp = obj->GetComponent<T>();
                if (!comp) ctx->Fail(w, "object \"" + path + "\" has no component of the field's type");
                *slot = MakeRef(comp);
            }
        });
    }
    static void Copy(Ref<T>& o, const Ref<T>& from, const CloneMap& map) {
        T* target = from.get();
        o = from;  // null, or outside the template: the same target
        if (!target) return;
        if constexpr (std::is_same_v<T, Object>) {
            if (Object* mine = map.Map(target)) o = mine->ref();
        } else {
            if (Component* mine = map.Map(static_cast<const Component*>(target)))
                o = MakeRef(static_cast<T*>(mine));
        }
    }
};

template <class T>
struct FieldCodec {
    static void Read(T& o, const Json& v, LoadContext& c, const std::string& w) {
        if constexpr (std::is_enum_v<T>) {
            static_assert(HasEnumNames<T>::value, "declare EnumNames<E> for enums read from data");
            long long n = 0;
            std::string text;
            if (AsInteger(v, n)) {
                o = static_cast<T>(static_cast<int>(n));
                return;
            }
            if (AsText(v, text)) {
                for (auto& [name, val] : EnumNames<T>::values)
                    if (text == name) {
                        o = val;
                        return;
                    }
            }
            std::string names;
            for (auto& [name, val] : EnumNames<T>::values)
                names += std::string(names.empty() ? "" : ", ") + name;
            c.Fail(w, "expected one of " + names);
        } else if constexpr (IsReflectable<T>::value) {
            Fields<T>::ReadAll(o, v, c, w);
        } else {
            static_assert(sizeof(T) == 0, "this field type cannot be read from data");
        }
    }
    static void Copy(T& o, const T& from, const CloneMap& map) {
        if constexpr (IsReflectable<T>::value)
            Fields<T>::CopyAll(o, from, map);
        else
            o = from;
    }
};

}  // namespace platform
