// The one message routine of tremo.
//
// Every report goes through print(), whose message class decides the prefix,
// the echo of the current deck line, the destinations (screen, list file,
// debug file), whether warnings are suppressed, and whether the run ends.
// Classes CODE_ERROR, ERROR and CARD_ERROR end the run inside print() through
// the abort sequence and never return.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

enum pcodetype {
    CODE_ERROR = 0,
    ERROR = 1,
    CARD_ERROR = 2,
    WARNING = 3,
    CARD_WARNING = 4,
    MESSAGE = 5,
    OUTLIST = 6,
    DEBUG = 7,
    ALL = 8,
};

// Room for a formatted message (a longer one is refused as a source-code error).
constexpr int MAX_MESSAGE = 499;

void print(pcodetype pcode, const char* control_string, ...) __attribute__((format(printf, 2, 3)));

// print() for the classes that end the run; lets the compiler know it does not return.
[[noreturn]] void fatal(pcodetype pcode, const char* control_string, ...)
    __attribute__((format(printf, 2, 3)));

// Writes text unchanged to the destinations of the class.
void prn(pcodetype pcode, const char* text);

// Destinations.  The screen is standard output.
void set_list_stream(std::FILE* f);   // nullptr: no list file
void set_debug_stream(std::FILE* f);  // nullptr: no debug file
std::FILE* list_stream();
std::FILE* debug_stream();

// Card and run warnings left out (set by the start card).
void set_suppress_warning(bool on);
bool suppress_warning();

// The abort sequence: the message "ABORT PROCESSING", then the clean-ups
// registered with on_abort (latest first: time report, history scratch file
// closed, all objects deleted with their temporary files, files closed),
// then exit status 1.  The messages know nothing of the parts above them.
[[noreturn]] void abort_processing(pcodetype pcode);
// True once the abort sequence has started: what runs in it knows the run
// did not end normally.
bool run_aborting();

// The echo of the current deck line before a card error or card warning,
// given by the deck reader when it opens a deck.
void set_card_echo(void (*echo)());

// Registers a clean-up of the abort sequence.  The same function registered
// twice runs once.
void on_abort(void (*cleanup)());

// Messages of the threads of a batched trace loop (trace_batches.h).
//
// A worker computing a trace writes nothing: any message there throws
// TraceDetour before a character is written, and the run loop computes that
// trace again in order, where the message belongs.  The thread that runs the
// input ahead of the others keeps its messages in a MessageLog, written out
// when the run loop reaches that trace.  In these modes, and in the thread
// that takes the traces in order, the end of the run throws RunAborted once
// the message is written (or logged); the run loop ends the run from the
// main thread when every other thread has stopped.
struct TraceDetour {};
struct RunAborted {
    pcodetype pcode;
};

class MessageLog {
  public:
    void append(int sink, const char* text);
    // Writes the messages kept, in order, and forgets them.
    void replay();
    bool empty() const { return entries.empty(); }
    void clear() { entries.clear(); }

  private:
    std::vector<std::pair<int, std::string>> entries;  // sink, text
};

enum class MessageMode {
    kDirect,   // written at once; the end of the run runs the abort sequence
    kOrdered,  // written at once; the end of the run throws RunAborted
    kLogged,   // kept in the log given; the end of the run throws RunAborted
    kWorker,   // none: any message throws TraceDetour
};

// The mode of the calling thread while the scope lasts.
class MessageModeScope {
  public:
    explicit MessageModeScope(MessageMode mode, MessageLog* log = nullptr);
    ~MessageModeScope();
    MessageModeScope(const MessageModeScope&) = delete;
    MessageModeScope& operator=(const MessageModeScope&) = delete;

  private:
    MessageMode saved_mode;
    MessageLog* saved_log;
};
