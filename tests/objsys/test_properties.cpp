// The property machinery through the test classes, class descriptors,
// inheritance and the object life cycle.
#include "script_rows.h"

#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "objsys/s_test_classes.h"

// Suffixes _r, _w and _rw mark access; intval1_r and intval1_w share one member, as do the
// matching fixed- and variable-length list pairs. Fixed lists need exactly their length, variable
// lists start as four zeros, "08" is refused as an integer, and "a {b" fails as a list before any
// element check.
TEST(ObjsysProperties, IntegerTestClassAccessRules)
{
    zv_test::objsys_interp();
    // Builds the expected objget message for a write-only property.
    auto write_only = [](const std::string& p) {
        return "Error (objget): property '" + p + "' in object ':it' is write-only";
    };
    // Builds the expected objset message for a read-only property.
    auto read_only = [](const std::string& p) {
        return "Error (objset): property '" + p + "' in object ':it' is read-only";
    };
    run_rows({
        {"objnew s_int_test : it", true, ":it"},
        {"objget :it intval1_r", true, "0"},
        {"objset :it -intval1_w 42; objget :it intval1_r", true, "42"},  // one member behind both
        {"objget :it intval1_w", false, write_only("intval1_w")},
        {"objset :it -intval1_r 1", false, read_only("intval1_r")},
        {"objset :it -intval2_rw -5; objget :it intval2_rw", true, "-5"},
        {"objset :it -intlistfixed11_w 9; objget :it intlistfixed11_r", true, "9"},
        {"objset :it -intlistfixed32_rw {1 2 3}; objget :it intlistfixed32_rw", true, "1 2 3"},
        {"objset :it -intlistfixed31_w {4 5 6}; objget :it intlistfixed31_r", true, "4 5 6"},
        {"objset :it -intlistfixed82_rw {1 2 3 4 5 6 7 8}; objget :it intlistfixed82_rw", true, "1 2 3 4 5 6 7 8"},
        {"objget :it intlistfixed81_r", true, "0 0 0 0 0 0 0 0"},
        {"objset :it -intlistfixed31_w {1 2}", false,
         "Error (objset): error setting value of property 'intlistfixed31_w' of object ':it': type mismatch: "
         "expected list of length 3 but received list of length 2"},
        {"objget :it intlistvar1_r", true, "0 0 0 0"},
        {"objset :it -intlistvar1_w {7 8}; objget :it intlistvar1_r", true, "7 8"},
        {"objget :it intlistvar1_w", false, write_only("intlistvar1_w")},
        {"objset :it -intlistvar1_r {1}", false, read_only("intlistvar1_r")},
        {"objset :it -intlistvar2_rw {}; objget :it intlistvar2_rw", true, ""},
        {"objset :it -intlistvar2_rw {1 x 3}", false,
         "Error (objset): error setting value of property 'intlistvar2_rw' of object ':it': type mismatch: "
         "expected a list of integers (got '1 x 3', of which 'x' is of the wrong type)"},
        {"objset :it -intval2_rw 08", false,
         "Error (objset): error setting value of property 'intval2_rw' of object ':it': type mismatch: "
         "expected an integer (got '08')"},
        {"objset :it -intlistvar2_rw \"a {b\"", false,
         "Error (objset): error setting value of property 'intlistvar2_rw' of object ':it': type mismatch: "
         "expected a list (got 'a {b')"},
        {"objdel :it", true, ""},
    });
}

// Each objset replaces the whole string or list; braced elements survive, so {b c} reads back
// braced and {{only one}} is a one-element list. Empty default strings show as "{}".
TEST(ObjsysProperties, StringTestClassCopiesValues)
{
    zv_test::objsys_interp();
    run_rows({
        {"objnew s_string_test : st", true, ":st"},
        {"objget :st stringlistvar1_r", true, "{} {} {} {}"},
        {"objset :st -stringval1_w first; objset :st -stringval1_w {second one}; objget :st stringval1_r", true,
         "second one"},
        {"objset :st -stringlistfixed32_rw {a {b c} d}; objget :st stringlistfixed32_rw", true, "a {b c} d"},
        {"objset :st -stringlistfixed32_rw {x y z}; lindex [objget :st stringlistfixed32_rw] 1", true, "y"},
        {"objset :st -stringlistfixed11_w {{only one}}; objget :st stringlistfixed11_r", true, "{only one}"},
        {"objset :st -stringlistvar2_rw {1 x {}}; llength [objget :st stringlistvar2_rw]", true, "3"},
        {"objget :st stringval1_w", false, "Error (objget): property 'stringval1_w' in object ':st' is write-only"},
        {"objdel :st", true, ""},
    });
}

// Classes and their property, method and argument descriptors are reachable as objects under
// :classes: s_object's ancestor is null, s_class is its own class, variable-length lists report
// length -1, method arguments are children named by 1-based position, properties containers are
// locked, and a class in use cannot be deleted.
TEST(ObjsysProperties, ClassDescriptorsAreObjects)
{
    zv_test::objsys_interp();
    run_rows({
        {"objget :classes:s_int_test description", true, "Test class for integer properties."},
        {"objget :classes:s_int_test ancestor", true, ":classes:s_object"},
        {"objget :classes:s_object ancestor", true, "null"},
        {"objget :classes:s_class class", true, ":classes:s_class"},
        {"objget :classes class", true, ":classes:s_container"},
        {"objget :classes:s_int_test:properties:intlistfixed31_r type", true, "integer list"},
        {"objget :classes:s_int_test:properties:intlistfixed31_r length", true, "3"},
        {"objget :classes:s_int_test:properties:intlistvar1_w length", true, "-1"},
        {"objget :classes:s_int_test:properties:intlistvar1_w access", true, "w"},
        {"objget :classes:s_int_test:properties:ref_count description", true, "reference count of object"},
        {"objget :classes:s_container:methods:is_child:args:1 type", true, "object"},
        {"objget :classes:s_container:methods:is_child:args children", true,
         ":classes:s_container:methods:is_child:args:1"},
        {"objget :classes:s_container:methods:flush returns", true, "number of descendants that have been deleted"},
        {"objnew s_container :classes:s_int_test:properties x", false,
         "Error (objnew): ':classes:s_int_test:properties' is locked"},
        {"objdel :classes:s_int_test", false, "Error (objdel): object ':classes:s_int_test' is in use"},
    });
}

namespace {
// Shared log of life-cycle hooks; the test that reads it clears it first.
std::vector<std::string> g_log;

class life_base : public s_container {
public:
    // Runs the container's hook first, then logs.
    void on_create() override
    {
        s_container::on_create();
        g_log.push_back("create base");
    }
    // Logs before delegating, so the child count is taken while the children still exist.
    void on_destroy() override
    {
        g_log.push_back("destroy base, children " + std::to_string(num_children()));
        s_container::on_destroy();
    }
};

// Adds an int field that is exposed under the inherited name "ref_count".
class life_derived : public life_base {
public:
    // Returned by the redeclared "ref_count", so objget reads 3.
    int hidden = 3;
    void on_create() override
    {
        life_base::on_create();
        // Logs whether the parent already lists this object, showing on_create runs after the
        // object is linked in.
        g_log.push_back("create derived, in parent " + std::to_string(parent()->is_child(this)));
    }
    // Logs before calling the base, so destruction runs derived first, then base.
    void on_destroy() override
    {
        g_log.push_back("destroy derived");
        life_base::on_destroy();
    }
};

// Registers both classes once per process, after the interpreter is set up.
void register_life_classes()
{
    static bool done = [] {
        zv_test::objsys_interp();
        // The base adds a read-only "name" property whose getter always returns "shadow" and which
        // has no setter.
        s_class* base =
            s_class_def<life_base>("t_life_base", "Logs its life.", s_container_get_class())
                .property<s_type::string>(
                    "name", "hidden name", s_access::r, [](life_base&) { return std::string("shadow"); }, nullptr)
                .register_class();
        // The derived class redeclares ref_count as read-only over its own field and adds fn_only
        // with neither getter nor setter.
        s_class_def<life_derived>("t_life_derived", "Logs more.", base)
            .member("ref_count", "redeclared count", &life_derived::hidden, s_access::r)
            .property<s_type::integer>("fn_only", "neither way direct", s_access::rw, nullptr, nullptr)
            .register_class();
        return true;
    }();
    (void)done;
}
}

// Derived declarations take over inherited names: ref_count reads 3 and name reads "shadow", while
// basename is unaffected. The derived properties list starts with its own ref_count and holds 12
// entries. Lacking a getter, fn_only reads as write-only; lacking a setter, it writes as
// read-only.
TEST(ObjsysProperties, DerivedDeclarationsHideInheritedOnes)
{
    register_life_classes();
    run_rows({
        {"objnew t_life_derived : lh", true, ":lh"},
        {"objget :lh ref_count", true, "3"},
        {"objget :lh name", true, "shadow"},
        {"objget :lh basename", true, "lh"},
        {"objget :classes:t_life_derived:properties:ref_count description", true, "redeclared count"},
        {"objget :classes:t_life_derived:properties:name description", true, "hidden name"},
        {"lindex [objget :classes:t_life_derived:properties children] 0", true,
         ":classes:t_life_derived:properties:ref_count"},
        {"objget :classes:t_life_derived:properties num_children", true, "12"},
        {"objget :lh fn_only", false, "Error (objget): property 'fn_only' in object ':lh' is write-only"},
        {"objset :lh -fn_only 1", false, "Error (objset): property 'fn_only' in object ':lh' is read-only"},
        {"objdel :lh", true, ""},
    });
}

// Expected order: base then derived on creation; derived then base on destruction, with the base
// still seeing the one child before the container's own hook runs.
TEST(ObjsysProperties, LifeCycleRunsDerivedFirstOnDestroyContainerLast)
{
    register_life_classes();
    g_log.clear();
    run_rows({{"objnew t_life_derived : lc; objnew s_container :lc kid; objdel :lc", true, ""}});
    EXPECT_EQ(g_log, (std::vector<std::string>{"create base", "create derived, in parent 1", "destroy derived",
                                               "destroy base, children 1"}));
}
