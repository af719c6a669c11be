// The record engine: every model type is a struct of optional members plus one
// declaration (its name and its fields in declaration order). Reading on both
// routes, both writers and the descriptions are generic code driven by that
// declaration; nothing here is written per type.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/format.hpp"
#include "json/printer.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "util/result.hpp"

namespace veltrane::model {

using json::TextReader;
using json::Value;

// Holds a string literal as a structural type so it can be a template argument. N counts the
// terminating null, which view drops: "Datasheet" gives N = 10 and a view of 9 characters.
template <std::size_t N>
struct FixedString {
    char data[N]{};
    constexpr FixedString(const char (&s)[N]) {
        // Copies all N bytes, the null included, so the array is always terminated.
        for (std::size_t i = 0; i < N; ++i) data[i] = s[i];
    }
    constexpr std::string_view view() const { return {data, N - 1}; }
};

// Specialised once per model type:
//   static constexpr FixedString name = "TypeName";
//   using fields = Fields<F<"Key", &Type::Member>, ...>;
template <class T>
struct Declare;

// An empty type whose only job is to carry the field descriptors as a pack.
template <class... Fs>
struct Fields {};

template <class... Ts>
struct TypeList {};

// Satisfied by any type whose Declare specialisation gives a name and a fields list. The generic
// readers and writers accept only such types.
template <class T>
concept Model = requires {
    Declare<T>::name;
    typename Declare<T>::fields;
};

// How a field is read. Strict fields take the reader of their kind; the lenient
// readers accept other shapes, and a lenient field may be missing at the end of
// the array form.
struct Strict {
    // A strict field is a required position in the array form, so a short array that stops before
    // it fails the read.
    static constexpr bool lenient = false;
};
struct TextOrList {  // text: one string, or strings joined by line feeds
    static constexpr bool lenient = true;
};
struct ListOrText {  // list of texts: a list, or one string
    static constexpr bool lenient = true;
};
struct OneOrMany {  // list of records: a list, or one record
    static constexpr bool lenient = true;
};
// Null, numbers, booleans and objects all leave the field empty rather than failing.
struct TextOrItems {  // list of texts from strings and objects; never fails on shape
    static constexpr bool lenient = true;
};
template <auto TextMember>
struct TextOrObject {  // record: the record, or one string stored in TextMember
    static constexpr bool lenient = true;
    // A pointer to the member of the record that receives a lone string.
    static constexpr auto text_member = TextMember;
};

// Only the optional-member specialisation is defined, so declaring a field on a member that is not
// std::optional fails to compile.
template <class M>
struct member_traits;
template <class C, class X>
struct member_traits<std::optional<X> C::*> {
    using owner = C;
    using value = X;
};

// Binds one JSON key to one member and its reader. value_type is the type inside the optional, and
// it selects the branch of the strict readers and writers.
template <FixedString Key, auto Member, class Reader = Strict>
struct F {
    static constexpr std::string_view key = Key.view();
    static constexpr auto member = Member;
    using reader = Reader;
    using value_type = typename member_traits<decltype(Member)>::value;
};

// Each record's readers and writers stay out of line: inlining a whole record
// tree into its parent costs compile time and code size for nothing.
#define VELTRANE_RECORD_FN [[gnu::noinline]]

// Lets the readers and writers tell list members from scalars and records at compile time.
template <class X>
struct is_vector : std::false_type {};
template <class X>
struct is_vector<std::vector<X>> : std::true_type {};

// ---------------------------------------------------------------------------
// Declarations of the generic operations.

template <Model T>
T from_json_text(TextReader& r);
// Declared ahead because records nest: a field reader recurses into member records of any model
// type before these definitions appear.
template <Model T>
T from_json_value(Value&& v);
template <Model T>
T from_json_object(Value::object_t&& members);
template <Model T>
T from_json_array(Value::array_t&& items);
template <Model T>
Value to_json_value(const T& rec);
template <Model T>
void write_json(const T& rec, std::string& out);

template <class T, class Fd>
void read_field_text(TextReader& r, T& rec);
template <class T, class Fd>
void read_field_value(Value&& v, T& rec);

// ---------------------------------------------------------------------------
// Per-type constant tables.

template <class T, class FieldList = typename Declare<T>::fields>
struct Table;

template <class T, class... Fs>
struct Table<T, Fields<Fs...>> {
    static constexpr std::size_t size = sizeof...(Fs);
    // The seen mask is a 32-bit word indexed by field number, so a field index of 32 or more would
    // shift out of range. SdsRoot, with 17 fields, is within the limit.
    static_assert(size < 32, "the duplicate check keeps one bit per field");
    // Indices follow declaration order; match_field returns an index into this array, and the
    // reader tables share the same numbering.
    static constexpr std::array<std::string_view, size> keys{Fs::key...};
    // Consulted only by the array form, to decide whether a missing trailing position is an error.
    static constexpr std::array<bool, size> lenient{Fs::reader::lenient...};
};

// The field readers of each route live apart, so that a route instantiates only its own.
template <class T, class FieldList = typename Declare<T>::fields>
struct TextReaders;
template <class T, class... Fs>
struct TextReaders<T, Fields<Fs...>> {
    // Function pointers indexed by field number; from_json_text calls through this table once
    // match_field has found a key.
    static constexpr std::array<void (*)(TextReader&, T&), sizeof...(Fs)> at{&read_field_text<T, Fs>...};
};

template <class T, class FieldList = typename Declare<T>::fields>
struct ValueReaders;
template <class T, class... Fs>
struct ValueReaders<T, Fields<Fs...>> {
    // The same dispatch for the in-memory route, used by both the object form and the array form.
    static constexpr std::array<void (*)(Value&&, T&), sizeof...(Fs)> at{&read_field_value<T, Fs>...};
};

template <Model T>
inline constexpr std::size_t field_count = Table<T>::size;

template <Model T>
constexpr std::string_view type_name() {
    return Declare<T>::name.view();
}

// "struct T"
template <Model T>
const std::string& description() {
    // Built once per type on first use and kept for the life of the program; the language makes
    // this first initialisation safe under concurrent callers.
    static const std::string text = "struct " + std::string(type_name<T>());
    return text;
}

// "struct T with N elements" ("element" for one field)
template <Model T>
const std::string& length_description() {
    // For Datasheet this is "struct Datasheet with 6 elements"; a one-field type would read "with
    // 1 element".
    static const std::string text = description<T>() + " with " + std::to_string(field_count<T>) +
                                    (field_count<T> == 1 ? " element" : " elements");
    return text;
}

// The field index of a member name, or the field count for a name that is not a
// field: exact bytes, case-sensitive, length compared first.
template <Model T>
std::size_t match_field(std::string_view key) {
    using Tb = Table<T>;
    for (std::size_t i = 0; i < Tb::size; ++i) {
        // A linear scan over the key table in which memcmp runs only when the lengths agree; the
        // first equal key wins.
        if (Tb::keys[i].size() == key.size() && std::memcmp(Tb::keys[i].data(), key.data(), key.size()) == 0)
            return i;
    }
    // The field count acts as the not-found value, and every caller checks idx < size before using
    // it.
    return Tb::size;
}

template <class T, class Fn>
void for_each_field(Fn&& fn) {
    // A comma fold calls fn once per descriptor in declaration order. Each descriptor is a
    // default-constructed empty object, so fn reaches its static members through decltype.
    [&]<class... Fs>(Fields<Fs...>) { (fn(Fs{}), ...); }(typename Declare<T>::fields{});
}

// ---------------------------------------------------------------------------
// Lenient helpers shared by both routes.

// Array elements to texts: non-empty strings as they are, objects flattened.
std::vector<std::string> collect_text_items(Value::array_t&& items);
// One object to one text: its AdditionalInfo.FullText, its ItemName, or its compact JSON.
std::string flatten_value_to_text(const Value& value);

namespace detail {

// Never returns; it reports the kind found against the kind expected through json::throw_error.
[[noreturn]] inline void wrong_type(const Value& v, std::string_view expected) {
    json::throw_error(json::invalid_type(json::found_words(v), expected));
}

// --- text route, strict kinds (null already handled by the caller) ---

inline std::string read_text(TextReader& r) {
    // skip_ws only peeks, since callers bump past brackets themselves, so read_string starts at
    // the opening quote.
    if (r.skip_ws() != '"') r.fail_invalid_type(json::expect::string);
    return std::string(r.read_string());
}

// Only '-' or a digit can start a JSON number, so a leading '+' or '.' is reported as a type
// error.
inline bool is_number_start(int c) { return c == '-' || (c >= '0' && c <= '9'); }

inline double read_number(TextReader& r) {
    // Integers are accepted as well and converted to double.
    if (!is_number_start(r.skip_ws())) r.fail_invalid_type(json::expect::f64);
    return r.read_number().as_double();
}

inline std::int64_t read_integer(TextReader& r) {
    if (!is_number_start(r.skip_ws())) r.fail_invalid_type(json::expect::i64);
    json::Number n = r.read_number();
    switch (n.kind) {
        case json::Number::Kind::Unsigned:
            // A value such as 9223372036854775808 parses as unsigned but exceeds the int64
            // maximum, so it is reported as a wrong value rather than a wrong type.
            if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                r.fail(json::invalid_value(n.words(), json::expect::i64));
            return static_cast<std::int64_t>(n.u);
        case json::Number::Kind::Signed: return n.i;
        // Any other number kind is reported as a wrong type, not as an out-of-range value.
        default: r.fail(json::invalid_type(n.words(), json::expect::i64));
    }
}

inline bool read_bool(TextReader& r) {
    int c = r.skip_ws();
    if (c == 't') {
        // The first letter has already been matched, so only the rest of the word is checked;
        // input such as "tru" fails inside read_ident.
        r.bump();
        r.read_ident("rue");
        return true;
    }
    if (c == 'f') {
        r.bump();
        r.read_ident("alse");
        return false;
    }
    // Anything else is a type error; null never reaches here because the caller takes it first.
    r.fail_invalid_type(json::expect::boolean);
}

// A JSON array, element by element; the array spends one level of nesting.
template <class Elem>
std::vector<Elem> read_array_text(TextReader& r, Elem (*element)(TextReader&)) {
    if (r.skip_ws() != '[') r.fail_invalid_type(json::expect::sequence);
    // The nesting level is entered before the bracket is consumed and left after the closing
    // bracket, keeping depth counting balanced for nested arrays.
    r.enter();
    r.bump();
    std::vector<Elem> out;
    bool first = true;
    while (r.seq_next(first)) out.push_back(element(r));
    // seq_next stops at the closing bracket without consuming it, so it is bumped here.
    r.bump();
    r.leave();
    return out;
}

template <class X>
X read_strict_text(TextReader& r) {
    // The branch order matters: lists of texts are tested before the generic vector case, because
    // std::string is not a model type and from_json_text<std::string> would not compile.
    if constexpr (std::is_same_v<X, std::string>) {
        return read_text(r);
    } else if constexpr (std::is_same_v<X, std::vector<std::string>>) {
        return read_array_text<std::string>(r, &read_text);
    } else if constexpr (std::is_same_v<X, double>) {
        return read_number(r);
    } else if constexpr (std::is_same_v<X, std::int64_t>) {
        return read_integer(r);
    } else if constexpr (std::is_same_v<X, bool>) {
        return read_bool(r);
    } else if constexpr (is_vector<X>::value) {
        using R = typename X::value_type;
        // Each element is read as a whole record, in object or array form.
        return read_array_text<R>(r, &from_json_text<R>);
    } else {
        return from_json_text<X>(r);
    }
}

// --- in-memory route, strict kinds (null already handled by the caller) ---

inline std::string take_text(Value&& v) {
    if (!v.is_string()) wrong_type(v, json::expect::string);
    // The string is moved out, leaving the source value holding a moved-from string.
    return std::move(v.get_ref<std::string&>());
}

template <class Elem>
std::vector<Elem> read_array_value(Value::array_t&& items, Elem (*element)(Value&&)) {
    std::vector<Elem> out;
    // The up-front reservation is capped at 1048576 bytes of elements; with 32-byte elements the
    // cap is 32768, and beyond it the vector grows as elements are pushed.
    if (!items.empty()) out.reserve(std::min<std::size_t>(items.size(), 1048576 / sizeof(Elem)));
    for (auto& item : items) out.push_back(element(std::move(item)));
    return out;
}

template <class X>
X read_strict_value(Value&& v) {
    if constexpr (std::is_same_v<X, std::string>) {
        return take_text(std::move(v));
    } else if constexpr (std::is_same_v<X, std::vector<std::string>>) {
        if (!v.is_array()) wrong_type(v, json::expect::sequence);
        return read_array_value<std::string>(std::move(v.get_ref<Value::array_t&>()), &take_text);
    } else if constexpr (std::is_same_v<X, double>) {
        if (!v.is_number()) wrong_type(v, json::expect::f64);
        // is_number also holds for integers, so an integer input is accepted and converted.
        return v.get<double>();
    } else if constexpr (std::is_same_v<X, std::int64_t>) {
        // Unsigned is tested first so that a value above the int64 maximum is rejected as out of
        // range instead of being converted.
        if (v.is_number_unsigned()) {
            std::uint64_t u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                json::throw_error(json::invalid_value(json::found_words(v), json::expect::i64));
            return static_cast<std::int64_t>(u);
        }
        if (v.is_number_integer()) return v.get<std::int64_t>();
        wrong_type(v, json::expect::i64);
    } else if constexpr (std::is_same_v<X, bool>) {
        if (!v.is_boolean()) wrong_type(v, json::expect::boolean);
        return v.get<bool>();
    } else if constexpr (is_vector<X>::value) {
        using R = typename X::value_type;
        if (!v.is_array()) wrong_type(v, json::expect::sequence);
        return read_array_value<R>(std::move(v.get_ref<Value::array_t&>()), &from_json_value<R>);
    } else {
        return from_json_value<X>(std::move(v));
    }
}

// --- lenient readers, in-memory route ---

inline void text_or_list_value(Value&& v, std::optional<std::string>& out) {
    // Null leaves the field absent without error.
    if (v.is_null()) return;
    if (v.is_string()) {
        auto& s = v.get_ref<std::string&>();
        // An empty string also leaves the field absent rather than present and empty.
        if (!s.empty()) out = std::move(s);
        return;
    }
    if (!v.is_array()) wrong_type(v, json::expect::text_or_list);
    std::string joined;
    bool any = false;
    for (auto& item : v.get_ref<Value::array_t&>()) {
        // A non-string element fails the whole field, unlike the TextOrItems reader.
        if (!item.is_string()) wrong_type(item, json::expect::string);
        const std::string& s = item.get_ref<const std::string&>();
        // Empty parts are skipped before joining, so ["a", "", "b"] becomes "a\nb" with no blank
        // line.
        if (s.empty()) continue;
        if (any) joined += '\n';
        joined += s;
        any = true;
    }
    // An array with no non-empty string leaves the field absent.
    if (any) out = std::move(joined);
}

inline void list_or_text_value(Value&& v, std::optional<std::vector<std::string>>& out) {
    if (v.is_null()) return;
    if (v.is_string()) {
        auto& s = v.get_ref<std::string&>();
        if (!s.empty()) out = std::vector<std::string>{std::move(s)};
        return;
    }
    if (!v.is_array()) wrong_type(v, json::expect::text_or_list);
    std::vector<std::string> list;
    for (auto& item : v.get_ref<Value::array_t&>()) {
        if (!item.is_string()) wrong_type(item, json::expect::string);
        auto& s = item.get_ref<std::string&>();
        if (!s.empty()) list.push_back(std::move(s));
    }
    // As with a single string, a list left empty after filtering is not stored.
    if (!list.empty()) out = std::move(list);
}

template <class R>
void one_or_many_value(Value&& v, std::optional<std::vector<R>>& out) {
    if (v.is_null()) return;
    if (v.is_array()) {
        // An empty array is stored as a present but empty list, unlike the text readers, which
        // drop empty lists.
        out = read_array_value<R>(std::move(v.get_ref<Value::array_t&>()), &from_json_value<R>);
        return;
    }
    // Any other value is read as one record and wrapped in a list of one; a string or number fails
    // inside from_json_value.
    std::vector<R> one;
    one.push_back(from_json_value<R>(std::move(v)));
    out = std::move(one);
}

inline void text_or_items_value(Value&& v, std::optional<std::vector<std::string>>& out) {
    // No null test is needed: null is neither a string nor an array, so it falls through and sets
    // nothing.
    if (v.is_string()) {
        auto& s = v.get_ref<std::string&>();
        if (!s.empty()) out = std::vector<std::string>{std::move(s)};
        return;
    }
    if (v.is_array()) {
        auto items = collect_text_items(std::move(v.get_ref<Value::array_t&>()));
        if (!items.empty()) out = std::move(items);
    }
}

template <class R, auto TextMember>
void text_or_object_value(Value&& v, std::optional<R>& out) {
    if (v.is_null()) return;
    if (v.is_string()) {
        auto& s = v.get_ref<std::string&>();
        // An empty string leaves the field absent instead of creating an empty record.
        if (s.empty()) return;
        // A default record with only the text member set; all its other members stay empty.
        R rec{};
        rec.*TextMember = std::move(s);
        out = std::move(rec);
        return;
    }
    // Objects and arrays are read as the record; any other kind fails there.
    out = from_json_value<R>(std::move(v));
}

// --- lenient readers, text route ---

// Strings of an array (each must be a string), the empty ones dropped.
inline std::vector<std::string> read_nonempty_texts(TextReader& r) {
    // The caller has already seen the opening bracket; this consumes it and tracks one level of
    // nesting.
    r.enter();
    r.bump();
    std::vector<std::string> out;
    bool first = true;
    while (r.seq_next(first)) {
        if (r.skip_ws() != '"') r.fail_invalid_type(json::expect::string);
        std::string_view s = r.read_string();
        if (!s.empty()) out.emplace_back(s);
    }
    r.bump();
    r.leave();
    return out;
}

inline void text_or_list_text(TextReader& r, std::optional<std::string>& out) {
    int c = r.skip_ws();
    if (c == '"') {
        std::string_view s = r.read_string();
        if (!s.empty()) out = std::string(s);
        return;
    }
    // Null is taken only after the string test; any other start apart from '[' is a type error.
    if (r.take_null()) return;
    if (c != '[') r.fail_invalid_type(json::expect::text_or_list);
    std::vector<std::string> parts = read_nonempty_texts(r);
    if (parts.empty()) return;
    // Joining starts from the first part so the result has no leading line feed.
    std::string joined = std::move(parts[0]);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        joined += '\n';
        joined += parts[i];
    }
    out = std::move(joined);
}

inline void list_or_text_text(TextReader& r, std::optional<std::vector<std::string>>& out) {
    int c = r.skip_ws();
    if (c == '"') {
        std::string_view s = r.read_string();
        if (!s.empty()) out = std::vector<std::string>{std::string(s)};
        return;
    }
    if (r.take_null()) return;
    if (c != '[') r.fail_invalid_type(json::expect::text_or_list);
    std::vector<std::string> list = read_nonempty_texts(r);
    if (!list.empty()) out = std::move(list);
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Field readers.

template <class T, class Fd>
VELTRANE_RECORD_FN void read_field_text(TextReader& r, T& rec) {
    auto& slot = rec.*Fd::member;
    using Rd = typename Fd::reader;
    using X = typename Fd::value_type;
    if constexpr (std::is_same_v<Rd, Strict>) {
        r.skip_ws();
        // Null leaves the member empty, so the strict readers never see null.
        if (r.take_null()) return;
        slot = detail::read_strict_text<X>(r);
    } else if constexpr (std::is_same_v<Rd, TextOrList>) {
        detail::text_or_list_text(r, slot);
    } else if constexpr (std::is_same_v<Rd, ListOrText>) {
        detail::list_or_text_text(r, slot);
    } else {
        // The other lenient kinds read the value whole, then take the in-memory route.
        Value v = r.read_value();
        read_field_value<T, Fd>(std::move(v), rec);
    }
}

template <class T, class Fd>
VELTRANE_RECORD_FN void read_field_value(Value&& v, T& rec) {
    auto& slot = rec.*Fd::member;
    using Rd = typename Fd::reader;
    using X = typename Fd::value_type;
    if constexpr (std::is_same_v<Rd, Strict>) {
        // Null is handled here, as on the text route, before the strict reader runs.
        if (v.is_null()) return;
        slot = detail::read_strict_value<X>(std::move(v));
    } else if constexpr (std::is_same_v<Rd, TextOrList>) {
        // These static_asserts reject at compile time a lenient kind declared on a member of the
        // wrong type.
        static_assert(std::is_same_v<X, std::string>);
        detail::text_or_list_value(std::move(v), slot);
    } else if constexpr (std::is_same_v<Rd, ListOrText>) {
        static_assert(std::is_same_v<X, std::vector<std::string>>);
        detail::list_or_text_value(std::move(v), slot);
    } else if constexpr (std::is_same_v<Rd, OneOrMany>) {
        detail::one_or_many_value<typename X::value_type>(std::move(v), slot);
    } else if constexpr (std::is_same_v<Rd, TextOrItems>) {
        static_assert(std::is_same_v<X, std::vector<std::string>>);
        detail::text_or_items_value(std::move(v), slot);
    } else {
        // The only kind left is TextOrObject, whose member pointer picks the slot for a lone
        // string.
        detail::text_or_object_value<X, Rd::text_member>(std::move(v), slot);
    }
}

// ---------------------------------------------------------------------------
// Record readers.

template <Model T>
VELTRANE_RECORD_FN T from_json_text(TextReader& r) {
    using Tb = Table<T>;
    int c = r.skip_ws();
    T rec{};
    if (c == '{') {
        r.enter();
        r.bump();
        // One bit per field: a key whose bit is already set, for example a second "Method", fails
        // as a duplicate field.
        std::uint32_t seen = 0;
        bool first = true;
        while (r.map_next_key(first)) {
            std::size_t idx = match_field<T>(r.read_string());
            if (idx < Tb::size) {
                if (seen & (std::uint32_t{1} << idx)) r.fail(json::duplicate_field(Tb::keys[idx]));
                seen |= std::uint32_t{1} << idx;
                r.expect_colon();
                TextReaders<T>::at[idx](r, rec);
            } else {
                r.expect_colon();
                r.skip_value();
            }
        }
        r.bump();
        r.leave();
        return rec;
    }
    if (c == '[') {
        r.enter();
        r.bump();
        bool first = true;
        // Positions map to fields in declaration order. When the array runs out, lenient fields
        // stay empty, while a strict field fails with its index, for example index 1 against
        // "struct Datasheet with 6 elements".
        for (std::size_t i = 0; i < Tb::size; ++i) {
            if (r.seq_next(first))
                TextReaders<T>::at[i](r, rec);
            else if (!Tb::lenient[i])
                r.fail(json::invalid_length(i, length_description<T>()));
        }
        r.end_seq();
        r.leave();
        return rec;
    }
    // Strings, numbers, booleans and null at record level fail, naming the description "struct T".
    r.fail_invalid_type(description<T>());
}

template <Model T>
VELTRANE_RECORD_FN T from_json_object(Value::object_t&& members) {
    using Tb = Table<T>;
    T rec{};
    // Members are visited in the object's own order and unknown keys are ignored; this route has
    // no duplicate-key check.
    for (auto& [key, value] : members) {
        std::size_t idx = match_field<T>(key);
        if (idx < Tb::size) ValueReaders<T>::at[idx](std::move(value), rec);
    }
    return rec;
}

template <Model T>
VELTRANE_RECORD_FN T from_json_array(Value::array_t&& items) {
    using Tb = Table<T>;
    T rec{};
    // Items are consumed in order. A shortage behaves as on the text route, and leftovers fail
    // afterwards: eight items for a six-field record report a length of 8.
    std::size_t next = 0;
    for (std::size_t i = 0; i < Tb::size; ++i) {
        if (next < items.size())
            ValueReaders<T>::at[i](std::move(items[next++]), rec);
        else if (!Tb::lenient[i])
            json::throw_error(json::invalid_length(i, length_description<T>()));
    }
    if (next < items.size()) json::throw_error(json::invalid_length(items.size(), json::expect::fewer_in_array));
    return rec;
}

template <Model T>
VELTRANE_RECORD_FN T from_json_value(Value&& v) {
    // Only objects and arrays can be records; any other kind fails with the type description.
    if (v.is_object()) return from_json_object<T>(std::move(v.get_ref<Value::object_t&>()));
    if (v.is_array()) return from_json_array<T>(std::move(v.get_ref<Value::array_t&>()));
    detail::wrong_type(v, description<T>());
}

// ---------------------------------------------------------------------------
// Writers.

namespace detail {

template <class X>
Value value_of(const X& x) {
    // Strings, doubles and booleans map directly to a value of the same kind.
    if constexpr (std::is_same_v<X, std::string> || std::is_same_v<X, double> || std::is_same_v<X, bool>) {
        return Value(x);
    } else if constexpr (std::is_same_v<X, std::int64_t>) {
        // Converted to the integer type that Value stores.
        return Value(static_cast<Value::number_integer_t>(x));
    } else if constexpr (is_vector<X>::value) {
        Value array = Value::array();
        auto& items = array.get_ref<Value::array_t&>();
        items.reserve(x.size());
        for (const auto& e : x) items.push_back(value_of(e));
        return array;
    } else {
        // Nested records recurse into their own value form.
        return to_json_value(x);
    }
}

template <class X>
void write_compact(const X& x, std::string& out) {
    if constexpr (std::is_same_v<X, std::string>) {
        json::append_quoted(out, x);
    } else if constexpr (std::is_same_v<X, double>) {
        // Doubles are formatted by json::append_float, not by the standard stream rules.
        json::append_float(out, x);
    } else if constexpr (std::is_same_v<X, bool>) {
        out += x ? "true" : "false";
    } else if constexpr (std::is_same_v<X, std::int64_t>) {
        out += std::to_string(x);
    } else if constexpr (is_vector<X>::value) {
        out += '[';
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (i) out += ',';
            write_compact(x[i], out);
        }
        out += ']';
    } else {
        // Nested records recurse, so the whole tree comes out in declaration order.
        write_json(x, out);
    }
}

}  // namespace detail

// The value form: an object of the present fields (printed in ascending key order).
template <Model T>
VELTRANE_RECORD_FN Value to_json_value(const T& rec) {
    Value object = Value::object();
    auto& members = object.get_ref<Value::object_t&>();
    for_each_field<T>([&](auto fd) {
        using Fd = decltype(fd);
        const auto& slot = rec.*Fd::member;
        // Only absent members are skipped; present but empty strings or lists stay until
        // prune_empty_values runs.
        if (slot) members.emplace(std::string(Fd::key), detail::value_of(*slot));
    });
    return object;
}

// The compact text form: present fields in declaration order, no white space, nothing pruned.
template <Model T>
VELTRANE_RECORD_FN void write_json(const T& rec, std::string& out) {
    out += '{';
    bool first = true;
    for_each_field<T>([&](auto fd) {
        using Fd = decltype(fd);
        const auto& slot = rec.*Fd::member;
        if (!slot) return;
        // The separator goes before every field except the first one actually written, so absent
        // fields leave no stray commas.
        if (!first) out += ',';
        first = false;
        json::append_quoted(out, Fd::key);
        out += ':';
        detail::write_compact(*slot, out);
    });
    out += '}';
}

// ---------------------------------------------------------------------------
// Entry points with results.

// A whole JSON text read as one T: whitespace around it, nothing after it.
template <Model T>
Result<T> read_text(std::string_view text) {
    TextReader r(text);
    try {
        T rec = from_json_text<T>(r);
        // After the record only white space may remain; input such as "{} x" fails as trailing
        // characters.
        if (r.skip_ws() >= 0) r.fail_peek(json::msg::trailing_characters);
        return rec;
    } catch (const json::ReadError& e) {
        // describe turns the error into a message that carries the reader's position.
        return fail(r.describe(e));
    }
}

// One in-memory value read as one T; messages carry no position.
template <Model T>
Result<T> read_value(Value v) {
    try {
        return from_json_value<T>(std::move(v));
    } catch (const json::ReadError& e) {
        // Only the message is kept, since an in-memory value has no text position.
        return fail(e.message);
    }
}

}  // namespace veltrane::model
