// The window system: event translation, the orderly exit and a real GL window.
#include "platform/hooks.h"
#include "platform/winsys.h"
#include "platform/game_mode.h"
#include "config/game_config.h"
#include "support/test_env.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

// Logs the key code, the special flag, press or release, and the pointer position passed to
// dispatch.
void rec_key(int key, bool special, bool release, int x, int y)
{
    g_calls.push_back("key " + std::to_string(key) + (special ? " special" : "") + (release ? " up" : " down") + " @" +
                      std::to_string(x) + "," + std::to_string(y));
}
void rec_mouse(int b, int state, int x, int y)
{
    g_calls.push_back("mouse " + std::to_string(b) + " " + std::to_string(state) + " @" + std::to_string(x) + "," +
                      std::to_string(y));
}
void rec_motion(int x, int y) { g_calls.push_back("motion " + std::to_string(x) + "," + std::to_string(y)); }
void rec_passive(int x, int y) { g_calls.push_back("passive " + std::to_string(x) + "," + std::to_string(y)); }
void rec_joy(int b, int j, bool release)
{
    g_calls.push_back("joy " + std::to_string(b) + " " + std::to_string(j) + (release ? " up" : " down"));
}

// Only type, state and sym are set; every other field is zeroed by the value-initialisation of e.
SDL_Event key_event(int sym, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
    return e;
}

class WinsysEvents : public ::testing::Test {
protected:
    // Callbacks left by earlier tests are cleared and only the keyboard one is set, so other kinds
    // of event find no callback unless a test installs one.
    void SetUp() override
    {
        winsys_reset_callbacks();
        g_calls.clear();
        winsys_set_keyboard_func(rec_key);
    }
    // Dispatches one key event with the given left-Shift state and the pointer at 3,4, and returns
    // the first logged line, or "" when nothing fired.
    std::string key(int sym, bool down, bool left_shift)
    {
        g_calls.clear();
        winsys_dispatch_event(key_event(sym, down), left_shift, 3, 4);
        return g_calls.empty() ? "" : g_calls.front();
    }
};

TEST_F(WinsysEvents, KeyTranslation)
{
    // The rows trace the translation: 'a' (97) with left Shift becomes 65, while 'b' without it
    // stays 98; digits and punctuation keep their code, special keys are flagged, and a key-up
    // event is reported as "up".
    struct row_t {
        int sym;
        bool down;
        bool left_shift;  // right Shift never reaches the translation: it is not "left shift down"
        const char* expected;
    } rows[] = {
        {'a', true, true, "key 65 down @3,4"},  // letter with left Shift: upper case
        {'b', true, false, "key 98 down @3,4"},  // right Shift or none: unchanged
        {'1', true, true, "key 49 down @3,4"},  // digits never change
        {';', true, true, "key 59 down @3,4"},
        {SDLK_LEFT, true, true, "key 276 special down @3,4"},
        {SDLK_KP0, false, false, "key 256 special up @3,4"},
        {SDLK_WORLD_5, true, true, "key 165 down @3,4"},  // letters beyond ASCII stay
    };
    for (const row_t& r : rows) EXPECT_EQ(key(r.sym, r.down, r.left_shift), r.expected) << r.sym;
}

TEST_F(WinsysEvents, ReleaseCarriesThePressCode)
{
    // Trick key (left Shift) pressed while turning: the turn key must still be released.
    EXPECT_EQ(key('a', true, false), "key 97 down @3,4");
    // The release comes with left Shift down, yet it reports 97, the code of the press, not 65, so
    // a handler that tracks held keys sees the same key let go.
    EXPECT_EQ(key('a', false, true), "key 97 up @3,4");
    // The reverse: a press with left Shift gives 68, and the release without Shift still gives 68.
    EXPECT_EQ(key('d', true, true), "key 68 down @3,4");
    EXPECT_EQ(key('d', false, false), "key 68 up @3,4");
    // A release with no press seen (held before the window had focus) is translated as is.
    EXPECT_EQ(key('w', false, true), "key 87 up @3,4");
}

TEST_F(WinsysEvents, PointerEventsPreferPlainCallbacks)
{
    // The motion and button events carry only the fields that the dispatch paths below use, plus
    // type.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 20;
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = 1;
    button.button.state = SDL_PRESSED;
    button.button.x = 5;
    button.button.y = 6;

    // Neither callback set: nothing happens.
    winsys_dispatch_event(motion, false, 0, 0);
    winsys_dispatch_event(button, false, 0, 0);
    EXPECT_TRUE(g_calls.empty());

    // Callbacks may carry an object, as the mode objects' do.
    std::string owner = "obj";
    // These lambdas capture owner by reference; both are replaced further down, while owner is
    // still in scope.
    winsys_set_mouse_func([&owner](int b, int, int, int) { g_calls.push_back(owner + "-mouse " + std::to_string(b)); });
    winsys_set_motion_func([&owner](int, int) { g_calls.push_back(owner + "-motion"); });
    // With button 1 held in the motion state, the event counts as a drag and goes to the motion
    // callback.
    motion.motion.state = SDL_BUTTON(1);
    winsys_dispatch_event(motion, false, 0, 0);
    winsys_dispatch_event(button, false, 0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"obj-motion", "obj-mouse 1"}));

    g_calls.clear();
    winsys_set_mouse_func(rec_mouse);
    winsys_set_motion_func(rec_motion);
    winsys_set_passive_motion_func(rec_passive);
    winsys_dispatch_event(motion, false, 0, 0);
    // With no button held, the same motion goes to the passive callback instead.
    motion.motion.state = 0;
    winsys_dispatch_event(motion, false, 0, 0);
    button.type = SDL_MOUSEBUTTONUP;
    button.button.state = SDL_RELEASED;
    winsys_dispatch_event(button, false, 0, 0);
    // The button-up event reaches the mouse callback with state 0 and the event's own position.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"motion 10,20", "passive 10,20", "mouse 1 0 @5,6"}));
}

TEST_F(WinsysEvents, JoystickButtonsCarryReleaseState)
{
    // The joystick callback receives the button first, then the stick index, and release is true
    // only for the up event.
    winsys_set_joy_button_func(rec_joy);
    SDL_Event e{};
    e.type = SDL_JOYBUTTONDOWN;
    e.jbutton.which = 1;
    e.jbutton.button = 3;
    e.jbutton.state = SDL_PRESSED;
    winsys_dispatch_event(e, false, 0, 0);
    e.type = SDL_JOYBUTTONUP;
    e.jbutton.state = SDL_RELEASED;
    winsys_dispatch_event(e, false, 0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"joy 3 1 down", "joy 3 1 up"}));
}

// Prints once, then calls winsys_exit(3) from inside the exit handler; the second EXPECT_EXIT
// expects exit code 3 and exactly one "cleanup ran" line, so the nested exit ends the process with
// its own code without calling the handler again.
void noisy_cleanup()
{
    std::fputs("cleanup ran\n", stderr);
    // A fatal error inside the handler must not run it again.
    winsys_exit(3);
}

TEST(WinsysExit, CloseRequestRunsTheHandlerOnceAndExitsZero)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // EXPECT_EXIT runs the block in a child process, so the exit does not end the test run; an
    // SDL_QUIT passed through dispatch runs the handler and exits with code 0.
    EXPECT_EXIT(
        {
            winsys_atexit([] { std::fputs("cleanup ran\n", stderr); });
            winsys_dispatch_event(quit, false, 0, 0);
        },
        ::testing::ExitedWithCode(0), "cleanup ran");
    EXPECT_EXIT(
        {
            winsys_atexit(noisy_cleanup);
            winsys_exit(1);
        },
        ::testing::ExitedWithCode(3), "^cleanup ran\n$");
}

// A real window under Xvfb (software GL).
class WinsysWindow : public ::testing::Test {
protected:
    // A function-local static that captureless lambdas, which cannot capture, reach through a
    // static pointer.
    static std::vector<std::string>& hooks()
    {
        static std::vector<std::string> h;
        return h;
    }
    void SetUp() override
    {
        // ensure_display must succeed before any window is made, since each test here opens a real
        // GL window.
        ASSERT_TRUE(zv_test::ensure_display());
        winsys_reset_callbacks();
        // Hooks are emptied so that only the tests that install hooks see them called.
        platform_set_hooks({});
        // A 320x240 window with bpp mode 2 is the configured mode that later checks compare
        // against.
        setparam_fullscreen(false);
        setparam_x_resolution(320);
        setparam_y_resolution(240);
        setparam_bpp_mode(2);
    }
    // Shutting down after each test lets the next winsys_init open a new window.
    void TearDown() override { winsys_shutdown(); }
};

TEST_F(WinsysWindow, OpensGlWindowWithStencilAndClears)
{
    winsys_init(0, nullptr, "Zelvaro test", "Zelvaro test");
    GLint stencil = 0, alpha = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    // The context must offer at least 8 stencil bits and 8 alpha bits.
    EXPECT_GE(stencil, 8);
    EXPECT_GE(alpha, 8);

    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    // Green was cleared to 0.5, which becomes 127 or 128 in 8 bits depending on rounding, hence
    // the tolerance of 1.
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WinsysWindow, InvalidBppModeFallsBackAndContextIsRebuiltInOrder)
{
    // 7 is outside the accepted bpp modes; init stores 0 instead, as checked below.
    setparam_bpp_mode(7);
    // A static pointer, because the hooks below are captureless lambdas.
    static std::vector<std::string>* log = &hooks();
    log->clear();
    platform_hooks hooks;
    hooks.context_clear_node_caches = [] { log->push_back("caches"); };
    hooks.context_check_stencil = [] { log->push_back("stencil"); };
    hooks.context_reload_textures = [] { log->push_back("reload"); };
    hooks.context_delete_textures = [] { log->push_back("delete"); };
    platform_set_hooks(std::move(hooks));
    winsys_init(0, nullptr, "Zelvaro test", "Zelvaro test");
    EXPECT_EQ(getparam_bpp_mode(), 0);
    // During init the context hooks run in this order: stencil check, texture delete, texture
    // reload, then the node caches.
    EXPECT_EQ(*log, (std::vector<std::string>{"stencil", "delete", "reload", "caches"}));

    // A mode that cannot be had falls back to the configured one.
    log->clear();
    // A change that cannot be made still returns 0 here, runs all four hooks again for the rebuilt
    // context, and leaves the surface at the configured 320 pixels wide.
    EXPECT_EQ(winsys_try_video_mode_change(5, 640, 480, false), 0);
    EXPECT_EQ(log->size(), 4u);
    EXPECT_EQ(SDL_GetVideoSurface()->w, 320);
}

TEST_F(WinsysWindow, ResizeKeepsConfiguredSizeAndReportsDraggedSize)
{
    winsys_init(0, nullptr, "Zelvaro test", "Zelvaro test");
    // Static, so the captureless reshape lambda can write it.
    static std::string reshaped;
    winsys_set_reshape_func([](int w, int h) { reshaped = std::to_string(w) + "x" + std::to_string(h); });
    SDL_Event e{};
    e.type = SDL_VIDEORESIZE;
    e.resize.w = 500;
    e.resize.h = 400;
    // SDL_PushEvent returns 0 on success; the event goes through the real queue, so
    // winsys_process_events_once is what is tested, not dispatch.
    ASSERT_EQ(SDL_PushEvent(&e), 0);
    winsys_process_events_once();
    EXPECT_EQ(reshaped, "500x400");
    // The reshape callback gets the dragged 500x400, while the surface stays at the configured
    // 320x240.
    EXPECT_EQ(SDL_GetVideoSurface()->w, 320);
    EXPECT_EQ(SDL_GetVideoSurface()->h, 240);
}

TEST_F(WinsysWindow, PassServicesRedisplayElseIdle)
{
    winsys_init(0, nullptr, "Zelvaro test", "Zelvaro test");
    static std::vector<std::string>* log = &hooks();
    log->clear();
    winsys_set_display_func([] { log->push_back("display"); });
    winsys_set_idle_func([] { log->push_back("idle"); });
    // The designated initialiser sets only event_queues, leaving every other hook empty.
    platform_set_hooks({.event_queues = [] { log->push_back("queues"); }});
    // The first pass runs the queues hook, then display for the posted redisplay; the second pass
    // has no redisplay pending and runs idle instead, so the request is used up by one pass.
    winsys_post_redisplay();
    winsys_process_events_once();
    winsys_process_events_once();
    EXPECT_EQ(*log, (std::vector<std::string>{"queues", "display", "queues", "idle"}));
}

}  // namespace
