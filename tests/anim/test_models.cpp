// zib_load_model and zib_unload_model on ":models", as data scripts call them.
#include "anim/anim_fixture.h"
#include "anim/s_anim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ModelCommands, ArgumentCountsMessagesAndLoading)
{
    anim_test::ensure_world();
    // Puts zib_load_model and zib_unload_model on the interpreter used by zv_test::eval.
    register_model_callbacks(zv_test::objsys_interp());
    const std::string quad = std::string(ZELVARO_TEST_FIXTURES) + "/models/quad.obj.strip";
    struct cmd_case {
        std::string script;
        bool ok;
        std::string text;
    };
    // The cases share state and run in order. The first successful load creates :models:zz_m, and
    // the next load reuses it. An extra reference makes the unload fail with "Model in use", and
    // releasing that reference lets the last unload delete it.
    const cmd_case cases[] = {
        {"zib_load_model", false,
         "zib_load_model: invalid number of arguments\nUsage: zib_load_model <model name> <model file>"},
        {"zib_load_model a b c", false,
         "zib_load_model: invalid number of arguments\nUsage: zib_load_model <model name> <model file>"},
        {"zib_unload_model", false,
         "zib_unload_model: invalid number of arguments\nUsage: zib_unload_model <model name>"},
        {"zib_load_model zz_m /no/such.obj.strip", false, "zib_load_model: Could not load model /no/such.obj.strip"},
        {"zib_unload_model zz_none", false, "zib_unload_model: Could not find model zz_none"},
        {"zib_load_model zz_m {" + quad + "}; objget :models:zz_m class", true, ":classes:s_model_obj"},
        {"zib_load_model zz_m {" + quad + "}", true, ""},  // an existing model is reused
        {"objcall :models:zz_m incr_ref_count; zib_unload_model zz_m", false, "zib_unload_model: Model in use: zz_m"},
        {"objcall :models:zz_m decr_ref_count; zib_unload_model zz_m; objexists :models:zz_m", true, "0"},
    };
    for (const cmd_case& c : cases) {
        zv_test::TclResult r = zv_test::eval(c.script);
        // Both the success flag and the exact result or error text must match.
        EXPECT_EQ(r.ok, c.ok) << c.script;
        EXPECT_EQ(r.text, c.text) << c.script;
    }
}

}  // namespace
