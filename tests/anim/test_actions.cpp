// Actions and their instances: naming, the created → running → over states,
// deletion rules and the animation action's use of the scene graph.
#include "anim/anim_fixture.h"
#include "anim/s_action.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "scene/s_sgnode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using anim_test::ok;

// Shared by the instance hooks and the recording node below, so a test sees begin, end, anim and
// stop calls in the order they happened; each test clears it before the part it checks and again
// at its end.
std::vector<std::string>& log()
{
    static std::vector<std::string> l;
    return l;
}

// Instances log begin and end; one named "*-self" ends itself while beginning.
struct test_inst : s_action_inst {
    // Logs by basename only, so expected entries read like "begin states-0"; ending from inside
    // begin is how EndingFollowsTheStateMachine checks a start that ends itself.
    void begin_hook() override
    {
        log().push_back("begin " + s_object_get_basename(this));
        if (ends_itself) s_action_inst_end(this);
    }
    void end_hook() override { log().push_back("end " + s_object_get_basename(this)); }
    // Set from the owning action's self_ending when the instance is created.
    bool ends_itself = false;
};

s_class* test_inst_class();

struct test_action : s_action {
    // Creates each instance as a child of the action under the name it is given and copies
    // self_ending at that moment, so flipping the flag only affects instances started afterwards.
    s_action_inst* create_instance(const std::string& name) override
    {
        auto* inst = s_script_objnew_as<test_inst>(this, name.c_str(), test_inst_class());
        if (inst) inst->ends_itself = self_ending;
        return inst;
    }
    bool self_ending = false;
};

s_class* test_inst_class()
{
    // The function-local static registers the class on the first call only; later calls return the
    // same pointer.
    static s_class* cls =
        s_class_def<test_inst>("zz_test_inst", "test instance", s_action_inst_get_class()).register_class();
    return cls;
}

s_class* test_action_class()
{
    static s_class* cls =
        s_class_def<test_action>("zz_test_action", "test action", s_action_get_class()).register_class();
    return cls;
}

test_action* make_action(const char* name)
{
    // Registers the instance class before the action exists, then creates the action under
    // g_game.actions.
    test_inst_class();
    return s_script_objnew_as<test_action>(g_game.actions, name, test_action_class());
}

TEST(Actions, InstancesAreNamedWithACounterThatSkipsTakenNames)
{
    anim_test::ensure_world();
    test_action* jump = make_action("jump");
    // A plain object named jump-1 is made and held by a reference, so the instance counter has to
    // step over that taken name.
    ok("new s_object :actions:jump:jump-1; objcall :actions:jump:jump-1 incr_ref_count");
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        std::string r = ok("set r [objcall :actions:jump start]");
        // start answers with a success flag and the instance path separated by a space; substr(2)
        // keeps only the path.
        EXPECT_EQ(r.substr(0, 2), "1 ") << r;
        names.push_back(r.substr(2));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{":actions:jump:jump-0", ":actions:jump:jump-2", ":actions:jump:jump-3"}));
    EXPECT_EQ(ok("objget :actions:jump:jump-2 running"), "1");
    // An ended instance that nobody holds is deleted at once, while jump-0 and jump-3 keep
    // running.
    EXPECT_EQ(ok("objcall :actions:jump:jump-2 end; objexists :actions:jump:jump-2"), "0");
    EXPECT_EQ(ok("objget :actions:jump:jump-0 running") + ok("objget :actions:jump:jump-3 running"), "11");
    // Instances are neither saved with the action nor movable.
    EXPECT_FALSE(s_container_get_serialize_children(jump));
    // Moving an instance out of its action must fail and leave it where it was.
    zv_test::TclResult mv = zv_test::eval("objmv :actions:jump:jump-0 :actions moved");
    EXPECT_FALSE(mv.ok);
    EXPECT_EQ(ok("objexists :actions:jump:jump-0"), "1");
    ok("objcall :actions:jump:jump-1 decr_ref_count");
    log().clear();
    // Only jump-0 and jump-3 log an end: jump-2 is already gone and jump-1 is a plain object
    // without hooks.
    s_script_objdel(jump);
    EXPECT_EQ(log(), (std::vector<std::string>{"end jump-0", "end jump-3"})) << "running instances end when destroyed";
    log().clear();
}

TEST(Actions, EndingFollowsTheStateMachine)
{
    anim_test::ensure_world();
    test_action* act = make_action("states");
    log().clear();
    // Held: two ends run end_hook once; the instance stays over until released and ended again.
    s_action_inst* held = nullptr;
    ASSERT_TRUE(s_action_start(act, &held));
    s_object_incr_ref_count(held);
    s_action_inst_end(held);
    s_action_inst_end(held);
    EXPECT_TRUE(s_action_inst_is_over(held));
    EXPECT_FALSE(s_action_inst_is_running(held));
    EXPECT_EQ(ok("objexists :actions:states:states-0"), "1");
    s_object_decr_ref_count(held);
    // Once released, ending an over instance deletes it.
    s_action_inst_end(held);
    EXPECT_EQ(ok("objexists :actions:states:states-0"), "0");
    // Never begun: end does nothing and deletes nothing.
    auto* idle = s_script_objnew_as<test_inst>(act, "idle", test_inst_class());
    s_action_inst_end(idle);
    EXPECT_EQ(ok("objexists :actions:states:idle"), "1");
    EXPECT_FALSE(s_action_inst_is_over(idle));
    // Ending itself while beginning still counts as started; the caller's
    // temporary hold keeps it until the caller lets go.
    act->self_ending = true;
    // states-1 begins and ends inside s_action_start, yet start reports success and hands back the
    // over instance.
    s_action_inst* self = nullptr;
    EXPECT_TRUE(s_action_start(act, &self));
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(s_action_inst_is_over(self));
    // states-2 has no out pointer holding it, so it is already deleted when start returns.
    EXPECT_TRUE(s_action_start(act, nullptr)) << "without an out place it is deleted inside the hook";
    EXPECT_EQ(ok("objexists :actions:states:states-2"), "0");
    // idle never appears: its end did nothing.
    EXPECT_EQ(log(), (std::vector<std::string>{"begin states-0", "end states-0", "begin states-1", "end states-1",
                                               "begin states-2", "end states-2"}));
    s_script_objdel(act);
    log().clear();
}

// A scene-graph node that records the animate and stop calls it receives.
struct recording_node : s_sgnode {
    // Declares, as a bitmask, that this node implements the anim and stop_anim hooks.
    unsigned provided_hooks() const override
    {
        return sgnode_hook_bit(sgnode_hook::anim) | sgnode_hook_bit(sgnode_hook::stop_anim);
    }
    void anim_hook(s_object* a) override
    {
        // Records the node's basename with the full name of the animation object it was given.
        log().push_back("anim " + s_object_get_basename(this) + " " + s_object_get_name(a));
    }
    void stop_anim_hook(s_object* a) override
    {
        log().push_back("stop " + s_object_get_basename(this) + " " + s_object_get_name(a));
    }
};

s_class* recording_node_class()
{
    static s_class* cls =
        s_class_def<recording_node>("zz_recording_node", "test node", s_sgnode_get_class()).register_class();
    return cls;
}

TEST(Actions, AnimationActionsAnimateAndStopTheSubtreeWithTheSameRoot)
{
    anim_test::ensure_world();
    recording_node_class();
    ok("new s_action_anim :actions:animations:wave");
    // With neither root set, start refuses and returns "0 null"; it still refuses once only
    // root_anim is set.
    EXPECT_EQ(ok("objcall :actions:animations:wave start"), "0 null");
    ok("new s_container :anim:wave_curves; new s_anim_curve :anim:wave_curves:c");
    ok("new zz_recording_node :scene:arm; new zz_recording_node :scene:arm:hand; new zz_recording_node :scene:other");
    EXPECT_EQ(
        ok("objset :actions:animations:wave -root_anim :anim:wave_curves; objcall :actions:animations:wave start"),
        "0 null");
    struct bad_root {
        const char* script;
        const char* message;
    };
    ok("new s_event :events:not_anim");
    // Each wrong-kind root is refused with a message naming the object, and root_anim keeps its
    // earlier value.
    for (const bad_root& b : {bad_root{"objset :actions:animations:wave -root_anim :events:not_anim",
                                       ":events:not_anim is not an s_anim or s_container"},
                              bad_root{"objset :actions:animations:wave -root_object :anim:wave_curves:c",
                                       ":anim:wave_curves:c is not an s_sgnode"}}) {
        zv_test::TclResult r = zv_test::eval(b.script);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.text.find(b.message), std::string::npos) << r.text;
    }
    EXPECT_EQ(ok("objget :actions:animations:wave root_anim"), ":anim:wave_curves");
    log().clear();
    std::string r =
        ok("objset :actions:animations:wave -root_object :scene:arm; objcall :actions:animations:wave start");
    // The test expects the name wave-2 after the two refused starts.
    EXPECT_EQ(r, "1 :actions:animations:wave:wave-2");
    EXPECT_EQ(ok("objget :actions:animations:wave:wave-2 root_object"), ":scene:arm");
    ok("objcall :actions:animations:wave:wave-2 end");
    // arm and its child hand are animated and stopped with the same curve container; :scene:other,
    // outside the root's subtree, gets neither call.
    EXPECT_EQ(log(), (std::vector<std::string>{"anim arm :anim:wave_curves", "anim hand :anim:wave_curves",
                                               "stop arm :anim:wave_curves", "stop hand :anim:wave_curves"}));
    EXPECT_EQ(ok("objget :anim:wave_curves ref_count"), "1") << "only the action holds the root now";
    ok("objdel :actions:animations:wave; objdel :scene:arm; objdel :scene:other; objdel :anim:wave_curves; objdel "
       ":events:not_anim");
    log().clear();
}

}  // namespace
