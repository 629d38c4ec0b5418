/*
 * Defines and registers the two property test classes through one template. define_value_test
 * builds an s_class_def for T, derived from the s_object class, and adds fifteen member
 * properties: five groups of three, each group being read-only and write-only views of one shared
 * member plus a read-write view of another member. The resulting classes are kept in file globals,
 * which the getters return; they stay null until the register functions have run.
 */
#include "objsys/s_test_classes.h"

#include "objsys/s_class.h"

namespace {
s_class* g_int_class = nullptr;
s_class* g_string_class = nullptr;

// Both classes declare the same set, named after their value kind ("int", "string").
template <class T>
s_class* define_value_test(const std::string& kind, const std::string& class_name, const std::string& desc)
{
    using B = s_value_test<decltype(T::val1)>;
    s_class_def<T> def(class_name, desc, s_object_get_class());
    // Given kind "int" and stem "listfixed3", this adds "intlistfixed31_r" and "intlistfixed31_w"
    // over listfixed31, so a value written through _w can be read back through _r, and adds
    // "intlistfixed32_rw" over listfixed32.
    auto three = [&](const std::string& stem, auto B::*shared, auto B::*own, const std::string& what) {
        def.member(kind + stem + "1_r", "read-only " + what, shared, s_access::r);
        def.member(kind + stem + "1_w", "write-only " + what, shared, s_access::w);
        def.member(kind + stem + "2_rw", "read-write " + what, own, s_access::rw);
    };
    three("val", &B::val1, &B::val2, "value");
    three("listfixed1", &B::listfixed11, &B::listfixed12, "list of 1");
    three("listfixed3", &B::listfixed31, &B::listfixed32, "list of 3");
    three("listfixed8", &B::listfixed81, &B::listfixed82, "list of 8");
    three("listvar", &B::listvar1, &B::listvar2, "list of any length");
    return def.register_class();
}
}

s_class* s_int_test_get_class() { return g_int_class; }
s_class* s_string_test_get_class() { return g_string_class; }

void s_int_test_register_class()
{
    g_int_class = define_value_test<s_int_test>("int", "s_int_test", "Test class for integer properties.");
}

void s_string_test_register_class()
{
    g_string_class =
        define_value_test<s_string_test>("string", "s_string_test", "Test class for string properties.");
}
