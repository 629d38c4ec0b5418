// Classes: run-time descriptions of scriptable classes, their typed
// properties and callable methods.
//
// Every scriptable class has an s_class record (itself an object, listed under
// ":classes"), created by its register function from the one ordered class
// table (class_table.cpp) when the object system starts. Scripts reach objects
// only through these descriptors; native code calls the class's functions.
//
// How to define a class (see s_test_classes.cpp for a full example):
//   1. Derive from s_object or s_container (or any registered class). Give every
//      member a default initialiser; leave the C++ constructor and destructor
//      trivial. Put set-up in `void on_create() override` (call the base's first)
//      and tear-down in `void on_destroy() override` (call the base's last).
//   2. Write `s_class* s_foo_get_class()` and `void s_foo_register_class()`:
//        namespace { s_class* g_class = nullptr; }
//        s_class* s_foo_get_class() { return g_class; }
//        void s_foo_register_class()
//        {
//            g_class = s_class_def<s_foo>("s_foo", "What a foo is.", s_container_get_class())
//                .member("speed", "speed in m/s", &s_foo::speed)             // rw member
//                .member("label", "label text", &s_foo::label, s_access::r)  // read-only
//                .property<s_type::integer>("count", "number of bars", s_access::r,
//                      [](s_foo& f) { return f.count(); }, nullptr)       // get function
//                .method("reset", "resets the foo", "", {},
//                      [](s_foo& f, s_cmd&) { f.reset(); return true; })
//                .register_class();
//        }
//      Members the register function names must be accessible to it (public,
//      or make the register function a friend).
//   3. Insert s_foo_register_class at its place in class_table.cpp (after its
//      ancestor).
// Member types map to value types: int → integer, bool → boolean, float →
// scalar, std::string → string, T* (an object class) → object, std::array<E, N>
// → fixed list of N, std::vector<E> → variable list (read and written through
// generated functions). Pass an explicit s_type to member() for "filename"
// (std::string) or "boolean list" (int elements). Set functions return false
// after s_script_set_error_msg to refuse a value; direct writes never fail.
#pragma once

#include "objsys/s_cmd.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

enum class s_access : int { rw = 0, r = 1, w = 2 };

// "rw", "r" or "w".
const char* s_access_get_name(s_access access);

using s_property_get_fn = std::function<s_value(s_object&)>;
using s_property_set_fn = std::function<bool(s_object&, const s_value&)>;

// One property. get_fn/set_fn are the code paths; member_get/member_set the
// direct member access. Any of them may be empty.
struct s_property_desc {
    std::string name;
    std::string description;
    s_type type = s_type::integer;
    int length = 1;  // 1 single value, N fixed list, -1 variable list
    s_access access = s_access::rw;
    s_property_get_fn get_fn;
    s_property_set_fn set_fn;
    s_property_get_fn member_get;
    s_property_set_fn member_set;
};

// Readable: a get function, or access other than "w" (and a member to read).
bool s_property_desc_is_readable(const s_property_desc& desc);
// Writable: a set function, or access other than "r" (and a member to write).
bool s_property_desc_is_writable(const s_property_desc& desc);

struct s_input_arg_desc {
    s_type type = s_type::integer;
    int length = 1;  // -1 for a list of any length
    std::string description;
};

using s_method_fn = std::function<bool(s_object&, s_cmd&)>;

struct s_method_desc {
    std::string name;
    std::string description;
    std::string returns;
    s_method_fn fn;
    std::vector<s_input_arg_desc> args;  // at most 32
};

class s_property;
class s_method;

using s_object_factory = std::function<s_object*()>;

// The class record. Its fields are written only through the s_class_set_*
// functions before s_class_lock.
class s_class : public s_container {
public:
    bool can_delete() override;
    void on_destroy() override;

    std::string class_name;
    std::string description;
    int size = 0;
    s_class* ancestor = nullptr;
    s_object_factory factory;        // empty for abstract classes
    bool script_creatable = true;    // objnew may create instances
    int num_properties = -1;
    std::vector<s_property_desc> properties;
    int num_methods = -1;
    std::vector<s_method_desc> methods;
    s_container* properties_container = nullptr;
    s_container* methods_container = nullptr;
    bool class_locked = false;
    bool finished = false;
    std::unordered_map<std::string, s_method*> method_table;
    std::unordered_map<std::string, s_property*> property_table;
};

// A new class record (property and method counts -1).
s_class* s_class_bootstrap();
void s_class_set_class_name(s_class* cls, const std::string& name);
void s_class_set_desc(s_class* cls, const std::string& text);
void s_class_set_size(s_class* cls, int bytes);
void s_class_set_ancestor(s_class* cls, s_class* ancestor);
// The function creating a value-initialised instance (empty for abstract classes).
void s_class_set_factory(s_class* cls, s_object_factory factory);
// Whether objnew may create instances (default true).
void s_class_set_script_creatable(s_class* cls, bool creatable);
// Replaces the property table by a copy (an empty table stores none).
void s_class_set_properties(s_class* cls, const std::vector<s_property_desc>& table);
// Replaces the method table by a copy (an empty table stores none).
void s_class_set_methods(s_class* cls, const std::vector<s_method_desc>& table);
// Ends the definition; the setters are not used after it.
void s_class_lock(s_class* cls);
const std::string& s_class_get_desc(const s_class* cls);
// The property object of that name, inherited ones included, or null.
s_property* s_class_lookup_property(const s_class* cls, const std::string& name);
// The method object of that name, inherited ones included, or null.
s_method* s_class_lookup_method(const s_class* cls, const std::string& name);
// Builds the class's descriptor objects (run once the class is an object under ":classes").
void s_class_finish_bootstrap(s_class* cls);

// The object form of a property descriptor (child of a class's "properties").
class s_property : public s_object {
public:
    s_property_desc desc;
    bool initialised = false;
};

// The object form of a method descriptor (child of a class's "methods"); its
// "args" container holds one s_input_arg per argument, named "1", "2", ...
class s_method : public s_container {
public:
    s_method_desc desc;
    bool initialised = false;
};

class s_input_arg : public s_object {
public:
    s_input_arg_desc desc;
    bool initialised = false;
};

s_class* s_class_get_class();
s_class* s_property_get_class();
s_class* s_method_get_class();
s_class* s_input_arg_get_class();
void s_class_register_class();
void s_property_register_class();
void s_method_register_class();
void s_input_arg_register_class();

// ---- Class definition helpers ----

namespace s_class_detail {

template <class M>
struct member_traits;

template <>
struct member_traits<int> {
    static constexpr s_type type = s_type::integer;
    static s_value get(const int& m) { return m; }
    static bool set(int& m, const s_value& v) { return m = std::get<int>(v), true; }
};
template <>
struct member_traits<bool> {
    static constexpr s_type type = s_type::boolean;
    static s_value get(const bool& m) { return m ? 1 : 0; }
    static bool set(bool& m, const s_value& v) { return m = std::get<int>(v) != 0, true; }
};
template <>
struct member_traits<float> {
    static constexpr s_type type = s_type::scalar;
    static s_value get(const float& m) { return m; }
    static bool set(float& m, const s_value& v) { return m = std::get<float>(v), true; }
};
template <>
struct member_traits<std::string> {
    static constexpr s_type type = s_type::string;
    static s_value get(const std::string& m) { return m; }
    static bool set(std::string& m, const s_value& v) { return m = std::get<std::string>(v), true; }
};
template <class P>
struct member_traits<P*> {
    static_assert(std::is_base_of_v<s_object, P>, "pointer members must point to objects");
    static constexpr s_type type = s_type::object;
    static s_value get(P* const& m) { return static_cast<s_object*>(m); }
    static bool set(P*& m, const s_value& v)
    {
        s_object* obj = std::get<s_object*>(v);
        P* typed = dynamic_cast<P*>(obj);
        if (obj && !typed) {
            s_script_set_error_msg("object '%s' is of the wrong class", s_object_get_name(obj));
            return false;
        }
        m = typed;
        return true;
    }
};

// The list type whose elements are E.
template <class E>
constexpr s_type list_type_of()
{
    constexpr s_type t = member_traits<E>::type;
    if constexpr (t == s_type::integer) return s_type::integer_list;
    else if constexpr (t == s_type::boolean) return s_type::boolean_list;
    else if constexpr (t == s_type::scalar) return s_type::scalar_list;
    else if constexpr (t == s_type::string) return s_type::string_list;
    else return s_type::object_list;
}

// The s_value list element type for E.
template <class E>
using value_elem_t = std::conditional_t<
    std::is_same_v<E, bool>, int,
    std::conditional_t<std::is_pointer_v<E>, s_object*, E>>;

template <class C>
s_value list_get(const C& elems)
{
    using E = typename C::value_type;
    std::vector<value_elem_t<E>> out;
    out.reserve(elems.size());
    for (const E& e : elems) out.push_back(std::get<value_elem_t<E>>(member_traits<E>::get(e)));
    return out;
}

template <class E>
bool elem_set(E& e, const value_elem_t<E>& v)
{
    return member_traits<E>::set(e, s_value(v));
}

template <class E, size_t N>
bool list_set(std::array<E, N>& arr, const s_value& v)
{
    const auto& in = std::get<std::vector<value_elem_t<E>>>(v);
    bool ok = true;
    for (size_t i = 0; i < N && i < in.size(); ++i) ok = elem_set(arr[i], in[i]) && ok;
    return ok;
}

template <class E>
bool list_set(std::vector<E>& vec, const s_value& v)
{
    const auto& in = std::get<std::vector<value_elem_t<E>>>(v);
    std::vector<E> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        if (!elem_set(out[i], in[i])) return false;
    vec = std::move(out);
    return true;
}

template <class M>
struct member_kind {
    static constexpr s_type type = member_traits<M>::type;
    static constexpr int length = 1;
    static constexpr bool variable = false;
    static s_value get(const M& m) { return member_traits<M>::get(m); }
    static bool set(M& m, const s_value& v) { return member_traits<M>::set(m, v); }
};
template <class E, size_t N>
struct member_kind<std::array<E, N>> {
    static constexpr s_type type = list_type_of<E>();
    static constexpr int length = static_cast<int>(N);
    static constexpr bool variable = false;
    static s_value get(const std::array<E, N>& m) { return list_get(m); }
    static bool set(std::array<E, N>& m, const s_value& v) { return list_set(m, v); }
};
template <class E>
struct member_kind<std::vector<E>> {
    static constexpr s_type type = list_type_of<E>();
    static constexpr int length = -1;
    static constexpr bool variable = true;
    static s_value get(const std::vector<E>& m) { return list_get(m); }
    static bool set(std::vector<E>& m, const s_value& v) { return list_set(m, v); }
};

// The native value type of function-based properties of type K.
template <s_type K> struct native;
template <> struct native<s_type::integer> { using type = int; };
template <> struct native<s_type::boolean> { using type = bool; };
template <> struct native<s_type::scalar> { using type = float; };
template <> struct native<s_type::string> { using type = std::string; };
template <> struct native<s_type::filename> { using type = std::string; };
template <> struct native<s_type::object> { using type = s_object*; };
template <> struct native<s_type::integer_list> { using type = std::vector<int>; };
template <> struct native<s_type::boolean_list> { using type = std::vector<int>; };
template <> struct native<s_type::scalar_list> { using type = std::vector<float>; };
template <> struct native<s_type::string_list> { using type = std::vector<std::string>; };
template <> struct native<s_type::object_list> { using type = std::vector<s_object*>; };

template <s_type K>
s_value to_value(const typename native<K>::type& v)
{
    if constexpr (K == s_type::boolean) return v ? 1 : 0;
    else if constexpr (K == s_type::boolean_list) {
        std::vector<int> out(v.size());
        for (size_t i = 0; i < v.size(); ++i) out[i] = v[i] ? 1 : 0;
        return out;
    } else return v;
}

template <s_type K>
typename native<K>::type from_value(const s_value& v)
{
    if constexpr (K == s_type::boolean) return std::get<int>(v) != 0;
    else return std::get<typename native<K>::type>(v);
}

} // namespace s_class_detail

// Builds and registers one class. T is the C++ class of its instances.
template <class T>
class s_class_def {
public:
    s_class_def(const std::string& name, const std::string& description, s_class* ancestor)
    {
        static_assert(std::is_base_of_v<s_object, T>);
        s_class_set_class_name(cls_, name);
        s_class_set_desc(cls_, description);
        s_class_set_size(cls_, static_cast<int>(sizeof(T)));
        s_class_set_ancestor(cls_, ancestor);
        if constexpr (!std::is_abstract_v<T>) {
            s_class_set_factory(cls_, [] { return static_cast<s_object*>(new T()); });
        } else {
            s_class_set_script_creatable(cls_, false);
        }
    }

    // A property read and written at a member (type and length from the member's
    // C++ type). Variable lists (std::vector) get generated functions for the
    // directions the access allows.
    // The member may belong to T or to any base class of T.
    template <class M, class C>
    s_class_def& member(const std::string& name, const std::string& description, M C::*field,
                        s_access access = s_access::rw)
    {
        using kind = s_class_detail::member_kind<M>;
        return member(name, description, kind::type, field, access);
    }

    // As member(), with an explicit type for "filename" or "boolean list" members.
    template <class M, class C>
    s_class_def& member(const std::string& name, const std::string& description, s_type type,
                        M C::*field, s_access access = s_access::rw)
    {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to the class or a base");
        using kind = s_class_detail::member_kind<M>;
        s_property_desc d{name, description, type, kind::length, access, {}, {}, {}, {}};
        s_property_get_fn get = [field](s_object& o) { return kind::get(static_cast<T&>(o).*field); };
        s_property_set_fn set = [field](s_object& o, const s_value& v) {
            return kind::set(static_cast<T&>(o).*field, v);
        };
        if constexpr (kind::variable) {
            if (access != s_access::w) d.get_fn = get;
            if (access != s_access::r) d.set_fn = set;
        } else {
            d.member_get = get;
            d.member_set = set;
        }
        props_.push_back(std::move(d));
        return *this;
    }

    // A property through functions. Either function may be nullptr; the set
    // function returns false after s_script_set_error_msg to refuse a value.
    // length: 1 for single values, N for fixed lists, -1 for variable lists.
    template <s_type K>
    s_class_def& property(const std::string& name, const std::string& description, s_access access,
                          std::function<typename s_class_detail::native<K>::type(T&)> get,
                          std::function<bool(T&, const typename s_class_detail::native<K>::type&)> set,
                          int length = s_type_is_list(K) ? -1 : 1)
    {
        s_property_desc d{name, description, K, length, access, {}, {}, {}, {}};
        if (get) {
            d.get_fn = [get](s_object& o) { return s_class_detail::to_value<K>(get(static_cast<T&>(o))); };
        }
        if (set) {
            d.set_fn = [set](s_object& o, const s_value& v) {
                return set(static_cast<T&>(o), s_class_detail::from_value<K>(v));
            };
        }
        props_.push_back(std::move(d));
        return *this;
    }

    // A method: fn reads inputs from the command record and appends outputs;
    // it returns false after s_script_set_error_msg on failure.
    s_class_def& method(const std::string& name, const std::string& description, const std::string& returns,
                        std::vector<s_input_arg_desc> args, std::function<bool(T&, s_cmd&)> fn)
    {
        s_method_desc d{name, description, returns,
                        [fn](s_object& o, s_cmd& cmd) { return fn(static_cast<T&>(o), cmd); },
                        std::move(args)};
        methods_.push_back(std::move(d));
        return *this;
    }

    // Scripts may not create instances with objnew.
    s_class_def& not_script_creatable()
    {
        s_class_set_script_creatable(cls_, false);
        return *this;
    }

    // Stores the tables, locks and registers the class; returns its record.
    s_class* register_class()
    {
        s_class_set_properties(cls_, props_);
        s_class_set_methods(cls_, methods_);
        s_class_lock(cls_);
        s_script_register_class(cls_);
        return cls_;
    }

private:
    s_class* cls_ = s_class_bootstrap();
    std::vector<s_property_desc> props_;
    std::vector<s_method_desc> methods_;
};
