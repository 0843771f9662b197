#include "tremo/control/print.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <vector>

namespace {

// The message state: destinations, the warning switch, the card echo and
// the clean-ups of the abort sequence.  Messages are written, and the run
// aborted, from every level of the program (a card error inside any
// operation, a failed write deep in a file class): this is the one state all
// of them reach without being handed anything.
struct Messages {
    std::FILE* list = nullptr;
    std::FILE* debug = nullptr;
    bool suppress_warning = false;
    bool aborting = false;
    std::vector<void (*)()> cleanups;
    void (*card_echo)() = nullptr;
};
Messages g_messages;

// The calling thread's message mode (see print.h) and its log.
thread_local MessageMode t_mode = MessageMode::kDirect;
thread_local MessageLog* t_log = nullptr;

enum Sink { kScreen, kList, kDebug };

// Keeps text for a logging thread; true when it was kept.
bool logged(Sink sink, const char* text) {
    if (t_mode != MessageMode::kLogged) return false;
    t_log->append(sink, text);
    return true;
}

void write_debug(const char* text) {
    if (logged(kDebug, text)) return;
    if (g_messages.debug) {
        std::fputs(text, g_messages.debug);
        std::fflush(g_messages.debug);
    }
}

void write_screen(const char* text) {
    if (logged(kScreen, text)) return;
    std::fputs(text, stdout);
}

void write_list(const char* text) {
    if (logged(kList, text)) return;
    if (g_messages.list) std::fputs(text, g_messages.list);
}

void vprint(pcodetype pcode, const char* control_string, va_list ap) {
    if (t_mode == MessageMode::kWorker) throw TraceDetour{};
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
            if (g_messages.card_echo) g_messages.card_echo();
            prn(pcode, "         ");
            break;
        case WARNING:
            if (g_messages.suppress_warning) return;
            prn(pcode, "\nWarning: ");
            break;
        case CARD_WARNING:
            if (g_messages.suppress_warning) return;
            prn(pcode, "\nWarning: ");
            if (g_messages.card_echo) g_messages.card_echo();
            prn(pcode, "         ");
            break;
        case OUTLIST:
            if (!g_messages.list) return;
            break;
        case DEBUG:
            if (!g_messages.debug) return;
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
    if (t_mode == MessageMode::kWorker) throw TraceDetour{};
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
    try {
        vprint(pcode, control_string, ap);
    } catch (...) {
        va_end(ap);
        throw;
    }
    va_end(ap);
}

void fatal(pcodetype pcode, const char* control_string, ...) {
    va_list ap;
    va_start(ap, control_string);
    try {
        vprint(pcode <= CARD_ERROR ? pcode : CODE_ERROR, control_string, ap);
    } catch (...) {
        va_end(ap);
        throw;
    }
    va_end(ap);
    std::exit(1);  // not reached: vprint ends the run for these classes
}

void set_suppress_warning(bool on) {
    g_messages.suppress_warning = on;
}
bool suppress_warning() {
    return g_messages.suppress_warning;
}

void set_list_stream(std::FILE* f) {
    g_messages.list = f;
}
void set_debug_stream(std::FILE* f) {
    g_messages.debug = f;
}
std::FILE* list_stream() {
    return g_messages.list;
}
std::FILE* debug_stream() {
    return g_messages.debug;
}

void set_card_echo(void (*echo)()) {
    g_messages.card_echo = echo;
}

void on_abort(void (*cleanup)()) {
    if (std::find(g_messages.cleanups.begin(), g_messages.cleanups.end(), cleanup) ==
        g_messages.cleanups.end())
        g_messages.cleanups.push_back(cleanup);
}

bool run_aborting() {
    return g_messages.aborting;
}

void abort_processing(pcodetype pcode) {
    if (t_mode == MessageMode::kWorker) throw TraceDetour{};
    if (t_mode != MessageMode::kDirect) throw RunAborted{pcode};
    if (g_messages.aborting) std::exit(1);  // a fault inside the sequence itself: stop here
    g_messages.aborting = true;
    prn(pcode, "\nABORT PROCESSING -- ABNORMAL TERMINATION!  ");
    for (auto it = g_messages.cleanups.rbegin(); it != g_messages.cleanups.rend(); ++it) (*it)();
    std::fflush(stdout);
    std::exit(1);
}

void MessageLog::append(int sink, const char* text) {
    entries.emplace_back(sink, text);
}

void MessageLog::replay() {
    for (const auto& [sink, text] : entries) {
        switch (sink) {
            case kScreen:
                write_screen(text.c_str());
                break;
            case kList:
                write_list(text.c_str());
                break;
            default:
                write_debug(text.c_str());
                break;
        }
    }
    entries.clear();
}

MessageModeScope::MessageModeScope(MessageMode mode, MessageLog* log)
    : saved_mode(t_mode), saved_log(t_log) {
    t_mode = mode;
    t_log = log;
}

MessageModeScope::~MessageModeScope() {
    t_mode = saved_mode;
    t_log = saved_log;
}
