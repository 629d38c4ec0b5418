/*
 * Keeps the developer console's text in one lazily built state: the fixed lines, a fixed array of
 * scrolling lines and the input string. Keys edit the input, echoed as the last scrolling line;
 * when the input string reports a finished line it runs as a Tcl command whose result becomes a
 * new scrolling line, then an empty line is added for the next input. console_draw hands the
 * joined text to the interpreter as a variable instead of drawing it.
 */
#include "ui/console.h"

#include "config/game_state.h"
#include "core/error_util.h"
#include "platform/input_string.h"
#include "ui/fonts.h"

#include <tcl.h>

#include <array>
#include <memory>

namespace {

struct console_state {
    std::vector<std::string> fixed;
    std::array<std::string, CONSOLE_SCROLL_LINES> scroll;
    std::unique_ptr<input_string_t> input = input_string_new(CONSOLE_INPUT_LENGTH);
    bool display = false;
};

console_state& console()
{
    // A function-local static is built on first use, so the input string exists even before
    // console_init runs.
    static console_state state;
    return state;
}

// A line cut to the console's line length.
std::string bounded(const char* line)
{
    std::string s = line ? line : "";
    // A 350-character result keeps its first 299 characters; a null line becomes empty.
    if (s.size() > static_cast<size_t>(CONSOLE_LINE_LENGTH)) s.resize(CONSOLE_LINE_LENGTH);
    return s;
}

void publish(const std::string& text)
{
    Tcl_Interp* interp = g_game.tcl_interp;
    if (!interp) return;
    // Setting a variable in a namespace that does not exist fails in Tcl, so the namespace is made
    // on first publish.
    if (!Tcl_FindNamespace(interp, "::ZVProfiler", nullptr, 0))
        Tcl_CreateNamespace(interp, "::ZVProfiler", nullptr, nullptr);
    Tcl_SetVar2Ex(interp, "::ZVProfiler::profilerData", nullptr,
                  Tcl_NewStringObj(text.data(), static_cast<int>(text.size())), TCL_GLOBAL_ONLY);
}

// Runs the typed line as a script command; its result or error message, bounded.
std::string evaluate(const std::string& command)
{
    Tcl_Interp* interp = g_game.tcl_interp;
    if (!interp) return "no interpreter";
    // The return code is ignored: after an error the interpreter result holds the message, so
    // results and errors come back the same way.
    Tcl_EvalEx(interp, command.data(), static_cast<int>(command.size()), TCL_EVAL_GLOBAL);
    std::string result = bounded(Tcl_GetStringResult(interp));
    Tcl_ResetResult(interp);
    return result;
}

}  // namespace

void console_init()
{
    console_state& c = console();
    c.fixed.clear();
    c.scroll.fill("");
    input_string_set(c.input.get(), "");
    for (const char* name : {"console_text", "console_stext"}) {
        const font_binding* binding = nullptr;
        if (!get_font_binding(name, &binding)) print_warning(10, "Couldn't get font for binding %s", name);
    }
}

void console_set_display(bool on) { console().display = on; }

void console_clear_fixed() { console().fixed.clear(); }

void console_put_fixed(const char* line)
{
    console_state& c = console();
    // Once 100 lines are held each new line replaces the last, so the first 99 stay.
    if (c.fixed.size() < static_cast<size_t>(CONSOLE_FIXED_LINES))
        c.fixed.push_back(bounded(line));
    else
        c.fixed.back() = bounded(line);
}

void console_add_scroll_line(const char* line)
{
    console_state& c = console();
    // Each line moves up one slot, the first is dropped, and the freed last slot gets the new
    // line.
    for (size_t i = 0; i + 1 < c.scroll.size(); ++i) c.scroll[i] = std::move(c.scroll[i + 1]);
    c.scroll.back() = bounded(line);
}

void console_update_scroll_line(const char* line) { console().scroll.back() = bounded(line); }

std::string console_text()
{
    const console_state& c = console();
    std::string text;
    // Every fixed line ends in a line feed; scrolling lines are joined with none after the last,
    // so with no fixed lines the text is five lines and four line feeds.
    for (const std::string& line : c.fixed) text += line + '\n';
    for (size_t i = 0; i < c.scroll.size(); ++i) {
        text += c.scroll[i];
        if (i + 1 < c.scroll.size()) text += '\n';
    }
    return text;
}

void console_draw() { publish(console().display ? console_text() : std::string()); }

int console_key_cb(int key, bool special, bool release)
{
    if (release) return 0;
    console_state& c = console();
    // Tracing "expr 1+1" then Return: the echoed input moves up, "2" follows it, and an empty line
    // becomes the new input line.
    if (!input_string_key_cb(c.input.get(), key, special, release)) {
        console_update_scroll_line(input_string_get(c.input.get()));
        return 0;
    }
    const std::string command = input_string_get(c.input.get());
    console_add_scroll_line(evaluate(command).c_str());
    input_string_set(c.input.get(), "");
    console_add_scroll_line("");
    return 0;
}
