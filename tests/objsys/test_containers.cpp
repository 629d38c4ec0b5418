// Containers: flush, deletion refusal, unique names, locking and iterators.
#include "script_rows.h"

#include "objsys/s_class.h"
#include "objsys/s_script.h"

// Both referenced "held" containers survive flush, and :fl:sub survives because its child is held,
// so the first flush deletes sub:free, c1 and c2 (3). Once the references are dropped, the second
// flush deletes both held objects and sub (again 3), leaving nothing for a third.
TEST(ObjsysContainers, FlushDeletesWhatItCanAndCounts)
{
    zv_test::objsys_interp();
    run_rows({
        {"objnew s_container : fl; objnew s_container :fl held; objcall :fl:held incr_ref_count;"
         "objnew s_container :fl sub; objnew s_container :fl:sub held; objcall :fl:sub:held incr_ref_count;"
         "objnew s_container :fl:sub free; objnew s_int_test :fl c1; objnew s_string_test :fl c2",
         true, ":fl:c2"},
        {"objdel :fl", false, "Error (objdel): object ':fl' is in use"},
        {"objcall :fl flush", true, "3"},
        {"objget :fl children", true, ":fl:held :fl:sub"},
        {"objget :fl:sub children", true, ":fl:sub:held"},
        {"objcall :fl:sub:held decr_ref_count; objcall :fl:held decr_ref_count; objcall :fl flush", true, "3"},
        {"list [objget :fl num_children] [objcall :fl flush]", true, "0 0"},
        {"objdel :fl", true, ""},
    });
}

// With "obj" and "obj-2" taken, the unique name for "obj" is "obj-3", while an unused base comes
// back unchanged. Locking refuses objnew from scripts only; the native s_script_objnew still adds
// "native".
TEST(ObjsysContainers, UniqueNamesLockingAndChildTests)
{
    zv_test::objsys_interp();
    run_rows(
        {{"objnew s_container : un; objnew s_container :un obj; objnew s_container :un obj-2", true, ":un:obj-2"}});
    s_object* un = nullptr;
    ASSERT_TRUE(s_script_lookup_object(":un", &un));
    s_container* c = un->as_container();
    EXPECT_EQ(s_container_create_unique_child_name(c, "obj"), "obj-3");
    EXPECT_EQ(s_container_create_unique_child_name(c, "fresh"), "fresh");
    s_container_set_locked(c, true);
    run_rows({{"objnew s_container :un x", false, "Error (objnew): ':un' is locked"}});
    EXPECT_NE(s_script_objnew(c, "native", s_container_get_class()), nullptr);
    run_rows({
        {"list [objcall :un is_child :un:native] [objcall :un is_child :] [objcall :un is_child null]", true, "1 0 0"},
        {"objget :un locked", true, "1"},
        {"objset :un -serialize_children no; objget :un serialize_children", true, "0"},
        {"objdel :un", true, ""},
    });
}

// An iterator over an empty container is done at once, and its next and current_item methods fail
// with the end-of-traversal message; the error is cleared in between so the second check sees its
// own message.
TEST(ObjsysContainers, IteratorWalksAndSurvivesDeletingTheCurrentChild)
{
    zv_test::objsys_interp();
    s_container* c = s_script_objnew_as<s_container>(s_script_get_root(), "itc", s_container_get_class());
    s_iterator* empty = s_container_create_iterator(c);
    EXPECT_TRUE(s_iterator_is_done(empty));
    s_method* next = s_class_lookup_method(empty->my_class(), "next");
    s_method* current = s_class_lookup_method(empty->my_class(), "current_item");
    s_cmd cmd;
    EXPECT_FALSE(next->desc.fn(*empty, cmd));
    EXPECT_STREQ(s_script_get_error_msg(), "already reached end of traversal");
    s_script_clear_error_msg();
    EXPECT_FALSE(current->desc.fn(*empty, cmd));
    EXPECT_STREQ(s_script_get_error_msg(), "already reached end of traversal");
    s_script_objdel(empty);

    for (const char* n : {"a", "b", "c"}) s_script_objnew(c, n, s_container_get_class());
    std::vector<std::string> seen;
    s_iterator* it = s_container_create_iterator(c);
    // Advancing before deleting the current item keeps the walk valid; "late", added after the
    // first step, is still visited, so all four children are seen and the container ends empty.
    for (; !s_iterator_is_done(it);) {
        s_object* item = s_iterator_current_item(it);
        seen.push_back(s_object_get_basename(item));
        s_iterator_next(it);
        if (seen.size() == 1) s_script_objnew(c, "late", s_container_get_class());
        s_script_objdel(item);
    }
    s_script_objdel(it);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "late"}));
    EXPECT_EQ(s_container_num_children(c), 0);

    s_container_iterator* loose =
        s_script_objnew_as<s_container_iterator>(nullptr, nullptr, s_container_iterator_get_class());
    EXPECT_TRUE(loose->is_done());  // no container: nothing to walk
    s_script_objdel(loose);
    s_script_objdel(c);
    EXPECT_EQ(zv_test::name_table_problem(), "");
}

// Each s_ref, a copy included, adds one reference (count 2) and blocks objdel; leaving the scope
// drops both, back to 0.
TEST(ObjsysContainers, RefHolderKeepsObjectsFromDeletion)
{
    zv_test::objsys_interp();
    run_rows({{"objnew s_container : rh", true, ":rh"}});
    s_object* obj = nullptr;
    ASSERT_TRUE(s_script_lookup_object(":rh", &obj));
    {
        s_ref<s_object> hold(obj);
        s_ref<s_object> copy = hold;
        run_rows(
            {{"objget :rh ref_count", true, "2"}, {"objdel :rh", false, "Error (objdel): object ':rh' is in use"}});
    }
    run_rows({{"objget :rh ref_count", true, "0"}, {"objdel :rh", true, ""}});
}
