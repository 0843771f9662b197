/*
 * Builds the virtual PC and its display from environment settings, and takes both down at exit.
 * The display is made first, so a failure ends the program before a machine exists or the exit
 * handler is registered. From then on two globals own the pair until platform_stop deletes them.
 */
#include "qlook/platform/backends/select.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "qlook/platform/backends/headless.h"
#include "qlook/platform/backends/terminal.h"
#include "qlook/platform/backends/window.h"
#include "qlook/platform/pc.h"
#include "qlook/platform/snapshot.h"

namespace qlook {
namespace {

VirtualPc* g_machine = nullptr;
Backend* g_backend = nullptr;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one look the same to the callers.
    return v ? v : "";
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "qlook: %s\n", message.c_str());
    std::exit(1);
}

std::unique_ptr<Backend> make_headless() {
    std::string script = env("QLOOK_KEYS");
    if (const std::string file = env("QLOOK_KEYFILE"); !file.empty()) {
        std::ifstream in(file, std::ios::binary);
        if (!in) fail("cannot read the key file " + file);
        std::ostringstream text;
        text << in.rdbuf();
        // The line break keeps the last key of QLOOK_KEYS from running into the first one of the
        // file.
        script += '\n';
        script += text.str();
    }
    std::string error;
    auto items = parse_key_script(script, error);
    if (!items) fail(error);
    return std::make_unique<HeadlessBackend>(std::move(*items), env("QLOOK_SNAPSHOT"));
}

}  // namespace

void platform_start(const Variant& variant, const char* title) {
    std::string display = env("QLOOK_DISPLAY");
    if (display.empty())
        display =
            (!env("DISPLAY").empty() || !env("WAYLAND_DISPLAY").empty()) ? "window" : "terminal";

    std::unique_ptr<Backend> backend;
    if (display == "headless") {
        backend = make_headless();
    } else if (display == "window") {
        backend = make_window_backend(title, env("QLOOK_SNAPSHOT"));
        // The terminal stands in for a failed window only if QLOOK_DISPLAY did not ask for the
        // window and both input and output are terminals.
        if (!backend && env("QLOOK_DISPLAY").empty() && isatty(0) && isatty(1))
            backend = make_terminal_backend();
    } else if (display == "terminal") {
        backend = make_terminal_backend();
    } else {
        fail("unknown QLOOK_DISPLAY \"" + display + "\" (window, terminal or headless)");
    }
    if (!backend) fail("no display to run on (set QLOOK_DISPLAY)");

    g_machine = new VirtualPc(variant);
    g_backend = backend.release();
    g_machine->set_backend(g_backend);
    install_machine(g_machine);
    std::atexit(platform_stop);
}

void platform_stop() {
    if (!g_machine) return;
    // The snapshot reads the machine, so it comes before anything is torn down.
    if (const std::string prefix = env("QLOOK_SNAPSHOT"); !prefix.empty())
        if (!write_snapshot(*g_machine, prefix + "-exit"))
            std::fprintf(stderr, "qlook: cannot write snapshot %s-exit\n", prefix.c_str());
    g_backend->shutdown();
    delete g_backend;
    g_backend = nullptr;
    install_machine(nullptr);
    delete g_machine;
    // The null pointer turns a second call, such as the one from atexit, into a no-op.
    g_machine = nullptr;
}

}  // namespace qlook
