// The object commands: usage, conversion messages, objset pairs, objcall and
// references.
#include "script_rows.h"

#include "objsys/s_class.h"
#include "objsys/s_script.h"

namespace {
// Test class whose two fields back the "picky" property and the "ratio" member registered below.
class caller : public s_container {
public:
    // Holds the last even value accepted by "picky"; starts at 0.
    int fail_count = 0;
    // Float storage for "ratio", so a value written as 0.1 reads back as 0.10000000149011612, the
    // float widened to double.
    float ratio_holder = 0;
};

// Registers t_caller once per process: the static lambda runs on the first call only, after
// objsys_interp has set up the interpreter, so any test may call this again without registering
// twice.
void register_caller()
{
    static bool done = [] {
        zv_test::objsys_interp();
        // Each input argument is given as {type, length, name}: length 1 means a single value, a
        // fixed count such as 2 means a list of exactly that many, and -1 means a list of any
        // length.
        s_class_def<caller>("t_caller", "Methods of every shape.", s_container_get_class())
            .method("none", "", "", {}, [](caller&, s_cmd&) { return true; })
            .method("two", "", "", {{s_type::integer, 1, "a"}, {s_type::scalar, 1, "b"}},
                    [](caller&, s_cmd& cmd) {
                        // Doubles the integer and hands the scalar straight back, so "two 21 0.1"
                        // yields "42 0.10000000149011612".
                        s_cmd_put_int(cmd, s_cmd_get_int(cmd, 0) * 2);
                        s_cmd_put_scalar(cmd, s_cmd_get_scalar(cmd, 1));
                        return true;
                    })
            .method("many", "", "", {{s_type::integer, 1, "n"}},
                    [](caller&, s_cmd& cmd) {
                        // Puts one output per step, so "many 40" gives a result list of 40
                        // elements.
                        for (int i = 0; i < s_cmd_get_int(cmd, 0); ++i) s_cmd_put_int(cmd, i);
                        return true;
                    })
            .method("echo", "", "",
                    {{s_type::object, 1, "o"}, {s_type::boolean_list, 2, "flags"}, {s_type::object_list, -1, "objs"}},
                    [](caller&, s_cmd& cmd) {
                        // Echoes every argument as an output, so the result shows how each was
                        // converted: relative "kid" becomes ":cc:kid" and "yes off" becomes "1 0".
                        s_cmd_put_object(cmd, s_cmd_get_object(cmd, 0));
                        s_cmd_put_bool_list(cmd, s_cmd_get_bool_list(cmd, 1));
                        s_cmd_put_object_list(cmd, s_cmd_get_object_list(cmd, 2));
                        return true;
                    })
            .method("silent_fail", "", "", {}, [](caller&, s_cmd&) { return false; })
            .method("loud_fail", "", "", {},
                    [](caller&, s_cmd&) {
                        // Sets an error text before failing; objcall appends it after the call
                        // context, whereas a bare false is reported as "unknown error".
                        s_script_set_error_msg("loud %s", "failure");
                        return false;
                    })
            .method("wrong_getter", "", "", {{s_type::integer, 1, "n"}},
                    [](caller&, s_cmd& cmd) { return !s_cmd_get_string(cmd, 0).empty(); })
            .property<s_type::integer>(
                "picky", "refuses odd values", s_access::rw, [](caller& c) { return c.fail_count; },
                [](caller& c, const int& v) {
                    // Even values are stored and accepted, so after "-picky 4" objget reads 4.
                    if (v % 2 == 0) return c.fail_count = v, true;
                    // Only odd values above 100 leave a message, so 101 reports "101 is odd" while
                    // 3 and 5 fall through to "unknown error".
                    if (v > 100) s_script_set_error_msg("%d is odd", v);
                    return false;
                })
            .member("ratio", "a scalar", &caller::ratio_holder)
            .register_class();
        return true;
    }();
    (void)done;
}
}

// Argument-count errors come in Tcl's own "wrong # args" form, while lookup errors name the
// command as it was typed, including a leading "::". objexists counts "null" as existing (1) but
// the empty string as not.
TEST(ObjsysCommands, UsageErrorsUseTclsReport)
{
    zv_test::objsys_interp();
    run_rows({
        {"objnew a b", false, "wrong # args: should be \"objnew <class> <parent name> <child name>\""},
        {"objdel", false, "wrong # args: should be \"objdel <object>\""},
        {"objmv a", false, "wrong # args: should be \"objmv <object> <new parent> <child name>\""},
        {"objget a", false, "wrong # args: should be \"objget <object> <property>\""},
        {"objset :", false, "wrong # args: should be \"objset <object> [-<property> <value> ...]\""},
        {"objset : -a 1 -b", false, "wrong # args: should be \"objset <object> [-<property> <value> ...]\""},
        {"objcall :", false, "wrong # args: should be \"objcall <object> <method> [<arg> ...]\""},
        {"objsel", false, "wrong # args: should be \"objsel <object>\""},
        {"objcur x", false, "wrong # args: should be \"objcur\""},
        {"objexists", false, "wrong # args: should be \"objexists <object>\""},
        {"::objget :nowhere name", false, "Error (::objget): no such object ':nowhere'"},
        {"objget null name", false, "Error (objget): object cannot be \"null\""},
        {"objget : nothing", false, "Error (objget): no such property 'nothing' in object ':'"},
        {"objdel null", false, "Error (objdel): object cannot be \"null\""},
        {"objsel null", false, "Error (objsel): object cannot be \"null\""},
        {"list [objexists null] [objexists {}] [objexists :] [objexists :nowhere]", true, "1 0 1 0"},
    });
}

// The first row shows a failing pair does not stop later ones: -nope fails, yet -ratio 0.1 is
// still applied and read back in the next row. In the picky rows the setter's message, if it set
// one, ends the report.
TEST(ObjsysCommands, ObjsetTriesEveryPairAndReportsTheLast)
{
    register_caller();
    run_rows({
        {"objnew t_caller : cs", true, ":cs"},
        {"objset :cs -nope 1 -ratio 0.1", false, "Error (objset): no such property 'nope' in object ':cs'"},
        {"objget :cs ratio", true, "0.10000000149011612"},
        {"objset :cs ratio 1 -ratio x", false,
         "Error (objset): error setting value of property 'ratio' of object ':cs': type mismatch: "
         "expected a scalar (got 'x')"},
        {"objset :cs -picky 3", false,
         "Error (objset): error setting value of property 'picky' of object ':cs': "
         "unknown error"},
        {"objset :cs -picky 101", false,
         "Error (objset): error setting value of property 'picky' of object ':cs': "
         "101 is odd"},
        {"objset :cs -picky 5", false,
         "Error (objset): error setting value of property 'picky' of object ':cs': "
         "unknown error"},
        {"objset :cs -picky 4; objget :cs picky", true, "4"},
        {"objdel :cs", true, ""},
    });
}

// Covers conversion of each argument type into and out of objcall, the wording of count and type
// mismatches, and the inherited is_a and has_ancestor methods, under which an object counts as its
// own ancestor and null as nobody's.
TEST(ObjsysCommands, ObjcallConvertsArgumentsAndOutputs)
{
    register_caller();
    // "objsel :cc" makes "." and "kid" resolve under :cc until "objsel :" restores the root;
    // argument numbers in messages count from 1. wrong_getter declares an integer but reads a
    // string, so the failed variant access surfaces as an internal error.
    run_rows({
        {"objnew t_caller : cc; objnew s_container :cc kid", true, ":cc:kid"},
        {"objcall :cc none", true, ""},
        {"objcall :cc two 21 0.1", true, "42 0.10000000149011612"},
        {"llength [objcall :cc many 40]", true, "40"},  // more outputs than the old 32 slots
        {"objcall :cc two 1", false, "Error (objcall): wrong # args: method 'two' in object ':cc' expects 2 arguments"},
        {"objcall :cc two 1 abc", false,
         "Error (objcall): error in call to method 'two' of object ':cc': type mismatch in argument 2: "
         "expected a scalar (got 'abc')"},
        {"objsel :cc; objcall . echo kid {yes off} {kid null :}", true, ":cc:kid {1 0} {:cc:kid null :}"},
        {"objcall kid is_a s_container", true, "1"},
        {"objsel :; objcall :cc echo null {1 0 1} {}", false,
         "Error (objcall): error in call to method 'echo' of object ':cc': type mismatch in argument 2: "
         "expected list of length 2 but received list of length 3"},
        {"objcall :cc echo :nowhere {1 0} {}", false,
         "Error (objcall): error in call to method 'echo' of object ':cc': type mismatch in argument 1: "
         "expected an object (got ':nowhere')"},
        {"objcall :cc echo null {1 maybe} {}", false,
         "Error (objcall): error in call to method 'echo' of object ':cc': type mismatch in argument 2: "
         "expected a list of booleans (got '1 maybe', of which 'maybe' is of the wrong type)"},
        {"objcall :cc echo null {1 0} {: :zz}", false,
         "Error (objcall): error in call to method 'echo' of object ':cc': type mismatch in argument 3: "
         "expected a list of objects (got ': :zz', of which ':zz' is of the wrong type)"},
        {"objcall :cc loud_fail", false,
         "Error (objcall): error in call to method 'loud_fail' of object ':cc': "
         "loud failure"},
        {"objcall :cc silent_fail", false,
         "Error (objcall): error in call to method 'silent_fail' of object ':cc': "
         "unknown error"},
        {"objcall :cc wrong_getter 1", false, "Error (objcall): internal error: std::get: wrong index for variant"},
        {"objcall :cc fly", false, "Error (objcall): no such method 'fly' in object ':cc'"},
        {"objcall :cc is_a s_nothing", false,
         "Error (objcall): error in call to method 'is_a' of object ':cc': no such class 's_nothing'"},
        {"list [objcall :cc is_a :classes:s_container] [objcall :cc is_a s_int_test]", true, "1 0"},
        {"list [objcall :cc:kid has_ancestor :cc] [objcall :cc has_ancestor :cc] [objcall :cc has_ancestor null]", true,
         "1 1 0"},
        {"objdel :cc", true, ""},
    });
}

// Scripts may release only the references they took: decr_ref_count on :rc at zero is refused and
// leaves 0, and root's count of 2 cannot be lowered by a script that took none of it. Being the
// current object also keeps :rc from deletion until objsel moves away.
TEST(ObjsysCommands, ScriptsReleaseOnlyTheirOwnReferences)
{
    zv_test::objsys_interp();
    run_rows({
        {"objnew s_container : rc", true, ":rc"},
        {"objcall :rc decr_ref_count", false,
         "Error (objcall): error in call to method 'decr_ref_count' of object "
         "':rc': reference count must be non-negative"},
        {"objget :rc ref_count", true, "0"},
        {"objcall :rc incr_ref_count; objcall :rc can_delete", true, "0"},
        {"objdel :rc", false, "Error (objdel): object ':rc' is in use"},
        {"objcall :rc decr_ref_count; objget :rc ref_count", true, "0"},
        {"objcall : decr_ref_count", false,
         "Error (objcall): error in call to method 'decr_ref_count' of object "
         "':': no reference taken by a script is left to release"},
        {"objget : ref_count", true, "2"},
        {"objsel :rc; objdel :rc", false, "Error (objdel): object ':rc' is in use"},
        {"objsel :; objdel rc; objexists :rc", true, "0"},
    });
}

// Running a command, here objexists, lets an "after 0" handler fire without vwait or update, so
// ::fired already reads 1.
TEST(ObjsysCommands, EachCommandServicesOnePendingEvent)
{
    zv_test::objsys_interp();
    run_rows({{"set ::fired 0; after 0 {set ::fired 1}; objexists :; set ::fired", true, "1"}});
}
