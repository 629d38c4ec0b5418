// Paths, creation preconditions, moves and start-up of the object system.
#include "script_rows.h"

#include "app/class_table.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "objsys/s_test_classes.h"
#include "support/test_env.h"

#include <filesystem>

// Each case selects an object, then normalises a path against it. Absolute paths ignore the
// current object, ".." at the root stays at the root (":..:..:x" gives ":x"), empty segments
// collapse (":x::y:" gives ":x:y"), "." and ".." apply per segment, and "null" passes through
// unchanged.
TEST(ObjsysPaths, NormalisesAgainstTheCurrentObject)
{
    zv_test::objsys_interp();
    run_rows({{"objnew s_container : pa; objnew s_container :pa pb; objnew s_container : pm", true, ":pm"}});
    struct Case {
        const char* current;
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {":", "course", ":course"},
        {":", ":..:..:x", ":x"},
        {":", "x", ":x"},
        {":pa:pb", "..", ":pa"},
        {":pa:pb", ".", ":pa:pb"},
        {":pa:pb", "c", ":pa:pb:c"},
        {":pm", "a:b", ":pm:a:b"},
        {":", ":x::y:", ":x:y"},
        {":", ":..", ":"},
        {":", "null", "null"},
        {":pa:pb", ":a:.:b", ":a:b"},
        {":pa:pb", "..:..:..", ":"},
        {":", ":", ":"},
    };
    for (const Case& c : cases) {
        // ASSERT stops the loop on a failed selection rather than comparing paths against the
        // wrong current object.
        ASSERT_TRUE(zv_test::eval(std::string("objsel ") + c.current).ok);
        EXPECT_EQ(s_script_name_to_fqname(c.path), c.full) << c.current << " + " << c.path;
    }
    // Reselects the root first, so neither deleted object is the current one.
    run_rows({{"objsel :; objdel :pa; objdel :pm; objcur", true, ":"}});
}

// Rows are ordered so each input trips only the intended check: "null {}" reports the empty child
// name rather than the null parent, so name checks come before parent checks. The first row leaves
// :pre unlocked. A class may also be given by its path under :classes.
TEST(ObjsysPaths, CreationPreconditionsInOrder)
{
    run_rows({
        {"objnew s_container : pre; objnew s_int_test :pre leaf; objset :pre -locked 0", true, ""},
        {"objnew s_container null {}", false, "Error (objnew): child name cannot be empty string"},
        {"objnew s_container :pre a:b", false, "Error (objnew): child name cannot contain ':'"},
        {"objnew s_container :pre null", false, "Error (objnew): child name cannot be \"null\""},
        {"objnew s_container :pre ..", false, "Error (objnew): child name cannot be \".\" or \"..\""},
        {"objnew s_container :pre .", false, "Error (objnew): child name cannot be \".\" or \"..\""},
        {"objnew s_container null x", false, "Error (objnew): parent cannot be \"null\""},
        {"objnew s_container :pre:leaf x", false, "Error (objnew): ':pre:leaf' is not an s_container"},
        {"objset :pre -locked 1; objnew s_container :pre x", false, "Error (objnew): ':pre' is locked"},
        {"objset :pre -locked 0; objnew s_container :pre leaf", false, "Error (objnew): object 'leaf' already exists"},
        {"objnew s_nothing :pre x", false, "Error (objnew): no such class 's_nothing'"},
        {"objnew s_container :nowhere x", false, "Error (objnew): no such object ':nowhere'"},
        {"objnew :classes:s_container :pre bypath", true, ":pre:bypath"},
        {"objdel :pre", true, ""},
    });
}

TEST(ObjsysPaths, ClassesThatCannotWorkAsPlainObjectsAreRefused)
{
    // The bare name and the path form of s_class are refused with the same message.
    for (const char* cls : {"s_iterator", "s_container_iterator", "s_class", "s_property", "s_method", "s_input_arg",
                            ":classes:s_class"}) {
        // Keeps the text after the last ':'; for "s_iterator", rfind gives npos and npos + 1 wraps
        // to 0, keeping the whole name, while ":classes:s_class" gives "s_class".
        std::string base = std::string(cls).substr(std::string(cls).rfind(':') + 1);
        run_rows({{std::string("objnew ") + cls + " : x", false,
                   "Error (objnew): objects of class '" + base + "' cannot be created by scripts"},
                  {"objexists :x", true, "0"}});
    }
    // Lookup by path and by bare name agree, but a class's properties container is not itself a
    // class and yields null.
    EXPECT_EQ(s_script_lookup_class(":classes:s_int_test"), s_script_lookup_class("s_int_test"));
    EXPECT_EQ(s_script_lookup_class(":classes:s_int_test:properties"), nullptr);
}

// Moving :ma carries mb along and removes :ma. Renaming d to d2 within :mc puts it behind e in the
// child order, while moving e onto its own name keeps the order. A target that is the object
// itself or below it is refused, which also blocks moving the root.
TEST(ObjsysPaths, MovesCarryDescendantsAndRenameGoesToTheEnd)
{
    run_rows({
        {"objnew s_container : ma; objnew s_container :ma mb; objnew s_container : mc", true, ":mc"},
        {"objmv :ma :mc d", true, ":mc:d"},
        {"list [objexists :mc:d:mb] [objexists :ma:mb] [objexists :ma]", true, "1 0 0"},
        {"objnew s_container :mc e; objmv :mc:d :mc d2", true, ":mc:d2"},
        {"objget :mc children", true, ":mc:e :mc:d2"},
        {"objmv :mc:e :mc e", true, ":mc:e"},
        {"objget :mc children", true, ":mc:e :mc:d2"},
        {"objmv :mc :mc:d2:mb x", false, "Error (objmv): ':mc:d2:mb' is a descendant of ':mc'"},
        {"objmv :mc :mc x", false, "Error (objmv): ':mc' is a descendant of ':mc'"},
        {"objmv :mc:e :mc d2", false, "Error (objmv): object 'd2' already exists"},
        {"objmv null : x", false, "Error (objmv): object cannot be \"null\""},
        {"objmv :mc:e :nowhere x", false, "Error (objmv): no such object ':nowhere'"},
        {"objmv : :classes x", false, "Error (objmv): ':classes' is a descendant of ':'"},
        {"objdel :mc", true, ""},
    });
}

namespace {
// Counts handle_move calls across all move_counter objects; the test resets it before the measured
// move.
int g_moves = 0;
class move_counter : public s_container {
public:
    void handle_move() override { ++g_moves; }
};
s_class* move_counter_class()
{
    // Registered once per process by the static initialiser, after the interpreter is set up.
    static s_class* cls = [] {
        zv_test::objsys_interp();
        return s_class_def<move_counter>("t_move_counter", "Counts its moves.", s_container_get_class())
            .register_class();
    }();
    return cls;
}
}

// :hm and its child :hm:inner are both move_counters, yet moving :hm adds only 1, so the child's
// hook does not run.
TEST(ObjsysPaths, HandleMoveRunsOnceOnTheMovedObjectOnly)
{
    move_counter_class();
    run_rows(
        {{"objnew t_move_counter : hm; objnew t_move_counter :hm inner; objnew s_container : hdst", true, ":hdst"}});
    g_moves = 0;
    run_rows({{"objmv :hm :hdst moved", true, ":hdst:moved"}});
    EXPECT_EQ(g_moves, 1);
    run_rows({{"objmv :hdst:moved :hdst moved", true, ":hdst:moved"}});
    EXPECT_EQ(g_moves, 1);  // nothing changed, nothing called
    run_rows({{"objdel :hdst", true, ""}});
}

// A second native create under a taken name returns null and leaves the first object, still
// holding 7, in place.
TEST(ObjsysPaths, NativeCreateTwiceGivesNullAndKeepsTheFirst)
{
    zv_test::objsys_interp();
    s_object* first = s_script_objnew(s_script_get_root(), "twice", s_int_test_get_class());
    ASSERT_NE(first, nullptr);
    run_rows({{"objset :twice -intval2_rw 7", true, ""}});
    EXPECT_EQ(s_script_objnew(s_script_get_root(), "twice", s_int_test_get_class()), nullptr);
    run_rows({{"objget :twice intval2_rw", true, "7"}, {"objdel :twice", true, ""}});
    // An unnamed parent gives unnamed children, never root-like paths.
    s_container* loose = s_script_objnew_as<s_container>(nullptr, nullptr, s_container_get_class());
    s_object* child = s_script_objnew(loose, "x", s_container_get_class());
    EXPECT_FALSE(child->name().has_value());
    EXPECT_EQ(zv_test::name_table_problem(), "");
    s_script_objdel(loose);
}

TEST(ObjsysStartUp, RootAndClassesAreHeldAndStartScriptRanInDataDir)
{
    zv_test::objsys_interp();
    // Root holds 2 references, :classes and each class descriptor 1, and root's basename is ":"
    // itself. The start script records its directory in ::quorl_init_dir, which equals the
    // canonical data_ok path, while the process's own directory afterwards is not data_ok.
    run_rows({
        {"objget : ref_count", true, "2"},
        {"objget :classes ref_count", true, "1"},
        {"objget : basename", true, ":"},
        {"objget :classes:s_int_test ref_count", true, "1"},
        {"set ::quorl_init_dir", true, std::filesystem::canonical(ZELVARO_TEST_FIXTURES "/objsys/data_ok").string()},
    });
    EXPECT_NE(std::filesystem::current_path(), std::filesystem::path(ZELVARO_TEST_FIXTURES "/objsys/data_ok"));
}

namespace {
// A regular expression matching text literally.
std::string literal(const std::string& text)
{
    // Backslash-escapes each regex special character, so "a.b" becomes "a\.b", letting EXPECT_EXIT
    // match fixed text.
    std::string out;
    for (char c : text) {
        if (std::string(".[]{}()\\*+?^$|").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}
}

// The threadsafe style runs the death test in a freshly started child; init with a failing start
// script must exit with status 1 after printing the error, the data_dir hint and the start of the
// Tcl stack trace.
TEST(ObjsysStartUpDeathTest, FailingStartScriptEndsWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string dir = ZELVARO_TEST_FIXTURES "/objsys/data_fail";
    std::string expected = "error evaluating " + dir +
                           "/quorl_init.tcl: quorl start-up failed on purpose\nPlease check the value of "
                           "`data_dir' in the Zelvaro options file and\nmake sure it points to the location "
                           "of the latest version of the\nzelvaro-data files.\n\nTcl Stack Trace:\n"
                           "quorl start-up failed on purpose\n    while executing";
    EXPECT_EXIT(
        {
            Tcl_FindExecutable(nullptr);
            s_script_init(Tcl_CreateInterp(), register_all_classes, dir);
        },
        testing::ExitedWithCode(1), literal(expected));
}

TEST(ObjsysStartUpDeathTest, DataDirWithShellCharactersIsEnteredLiterally)
{
    // The child process makes its own directory; the message shows the script
    // ran inside a directory of exactly that odd name.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    zv_test::TempDir tmp;
    // The name holds brackets and "$HOME", which Tcl would substitute if the path were evaluated
    // as script text; the regex escapes them so only the literal name matches.
    std::string dir = tmp.path() + "/odd [dir] $HOME";
    // The script fails on purpose, putting its working directory into the error message.
    tmp.write_file("odd [dir] $HOME/quorl_init.tcl", "error \"ran in [pwd]\"\n");
    EXPECT_EXIT(
        {
            Tcl_FindExecutable(nullptr);
            s_script_init(Tcl_CreateInterp(), register_all_classes, dir);
        },
        testing::ExitedWithCode(1), "/odd \\[dir\\] \\$HOME/quorl_init\\.tcl: ran in [^\n]*/odd \\[dir\\] \\$HOME\n");
}
