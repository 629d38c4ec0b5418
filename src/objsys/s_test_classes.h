// Test classes for the property machinery: s_int_test and s_string_test.
//
// They exist so that scripts (and the test suite) can exercise every property
// path: members read-only, write-only and read-write over the same or another
// member, fixed lists of 1, 3 and 8 elements, and variable lists through
// functions. Nothing in the game uses them.
#pragma once

#include "objsys/s_object.h"

#include <array>
#include <string>
#include <vector>

// The members shared by both test classes, for element type V.
template <class V>
class s_value_test : public s_object {
public:
    V val1{};
    V val2{};
    std::array<V, 1> listfixed11{};
    std::array<V, 1> listfixed12{};
    std::array<V, 3> listfixed31{};
    std::array<V, 3> listfixed32{};
    std::array<V, 8> listfixed81{};
    std::array<V, 8> listfixed82{};
    std::vector<V> listvar1 = std::vector<V>(4);
    std::vector<V> listvar2 = std::vector<V>(4);
};

class s_int_test : public s_value_test<int> {};
class s_string_test : public s_value_test<std::string> {};

s_class* s_int_test_get_class();
s_class* s_string_test_get_class();
void s_int_test_register_class();
void s_string_test_register_class();
