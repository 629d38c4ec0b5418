/* Preloaded into the sanitizer tree's tests (see tests/CMakeLists.txt):
 * shared libraries stay loaded until the process ends. Mesa unloads its
 * driver when SDL closes the display, and the driver's last blocks, reachable
 * only from its own globals, then count as leaks that LeakSanitizer cannot
 * name (their code is gone), so no suppression could say whose they are.
 * Built without the sanitizers: programs such as Xvfb load it too. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
