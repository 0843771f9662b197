#include "tremo/control/print.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <vector>

bool suppress_warning_flag = false;

namespace {

std::FILE* g_list = nullptr;
std::FILE* g_debug = nullptr;
bool g_aborting = false;
std::vector<void (*)()> g_cleanups;
void (*g_card_echo)() = nullptr;

void write_debug(const char* text) {
    if (g_debug) {
        std::fputs(text, g_debug);
        std::fflush(g_debug);
    }
}

void write_screen(const char* text) {
    std::fputs(text, stdout);
}

void write_list(const char* text) {
    if (g_list) std::fputs(text, g_list);
}

void vprint(pcodetype pcode, const char* control_string, va_list ap) {
    // 1. prefix by class
    switch (pcode) {
        case CODE_ERROR:
            prn(pcode, "\nSource-code error @");
            break;
        case ERROR:
            prn(pcode, "\nError:   ");
            break;
        case CARD_ERROR:
            prn(pcode, "\nError:   ");
            if (g_card_echo) g_card_echo();
            prn(pcode, "         ");
            break;
        case WARNING:
            if (suppress_warning_flag) return;
            prn(pcode, "\nWarning: ");
            break;
        case CARD_WARNING:
            if (suppress_warning_flag) return;
            prn(pcode, "\nWarning: ");
            if (g_card_echo) g_card_echo();
            prn(pcode, "         ");
            break;
        case OUTLIST:
            if (!g_list) return;
            break;
        case DEBUG:
            if (!g_debug) return;
            break;
        case MESSAGE:
        case ALL:
            break;
    }

    // 2. the message itself
    char message[MAX_MESSAGE + 1];
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(message, sizeof message, control_string, copy);
    va_end(copy);
    if (n > MAX_MESSAGE) {
        // Never cut a message silently: a text this long is an internal fault.
        prn(pcode, message);
        fatal(CODE_ERROR, "print: message of %d characters exceeds the message buffer (%d)", n,
              MAX_MESSAGE);
    }
    prn(pcode, message);

    // 3. bell and line end for errors and warnings
    if (pcode <= CARD_WARNING) {
        write_screen("\a");
        prn(pcode, "\n");
    }

    // 4. errors end the run
    if (pcode <= CARD_ERROR) abort_processing(pcode);
}

}  // namespace

void prn(pcodetype pcode, const char* text) {
    switch (pcode) {
        case CODE_ERROR:
        case ERROR:
        case CARD_ERROR:
        case WARNING:
        case CARD_WARNING:
        case ALL:
            write_debug(text);
            write_screen(text);
            write_list(text);
            break;
        case MESSAGE:
            write_debug(text);
            write_screen(text);
            break;
        case OUTLIST:
            write_list(text);
            break;
        case DEBUG:
            write_debug(text);
            break;
    }
}

void print(pcodetype pcode, const char* control_string, ...) {
    va_list ap;
    va_start(ap, control_string);
    vprint(pcode, control_string, ap);
    va_end(ap);
}

void fatal(pcodetype pcode, const char* control_string, ...) {
    va_list ap;
    va_start(ap, control_string);
    vprint(pcode <= CARD_ERROR ? pcode : CODE_ERROR, control_string, ap);
    va_end(ap);
    std::exit(1);  // not reached: vprint ends the run for these classes
}

void set_list_stream(std::FILE* f) {
    g_list = f;
}
void set_debug_stream(std::FILE* f) {
    g_debug = f;
}
std::FILE* list_stream() {
    return g_list;
}
std::FILE* debug_stream() {
    return g_debug;
}

void set_card_echo(void (*echo)()) {
    g_card_echo = echo;
}

void on_abort(void (*cleanup)()) {
    if (std::find(g_cleanups.begin(), g_cleanups.end(), cleanup) == g_cleanups.end())
        g_cleanups.push_back(cleanup);
}

void abort_processing(pcodetype pcode) {
    if (g_aborting) std::exit(1);  // a fault inside the sequence itself: stop here
    g_aborting = true;
    prn(pcode, "\nABORT PROCESSING -- ABNORMAL TERMINATION!  ");
    for (auto it = g_cleanups.rbegin(); it != g_cleanups.rend(); ++it) (*it)();
    std::fflush(stdout);
    std::exit(1);
}
