// Sends a window the close request a desktop sends (WM_DELETE_WINDOW), which
// SDL turns into its quit event. Xlib is loaded at run time, as the game itself
// reaches X only through SDL. Kept apart from the tests: Xlib's macros clash with GoogleTest.
#include <X11/Xlib.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

bool send_close_request(const std::string& window_id)
{
    void* lib = dlopen("libX11.so.6", RTLD_NOW);
    if (!lib) return false;
    auto open = reinterpret_cast<Display* (*)(const char*)>(dlsym(lib, "XOpenDisplay"));
    auto atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(lib, "XInternAtom"));
    auto send = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(lib, "XSendEvent"));
    auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XFlush"));
    auto close = reinterpret_cast<int (*)(Display*)>(dlsym(lib, "XCloseDisplay"));
    Display* d = open ? open(nullptr) : nullptr;
    if (!d) return false;
    Window w = std::strtoul(window_id.c_str(), nullptr, 10);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    send(d, w, False, NoEventMask, &ev);
    flush(d);
    close(d);
    return true;
}

