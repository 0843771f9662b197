// The trace display: one or two records side by side as variable-area
// traces, stepped through the file with the arrow keys, with gain,
// normalisation, printing, and on CDP files the manual static edit.
#pragma once

#include <string>

namespace qlook {

enum TraceDisplayMode {
    kGraphicDisplay = 0,     // the output alone
    kCompareDisplay = 1,     // the input beside the output
    kStaticEditDisplay = 4,  // as graphic, with F5 for the static edit
};

// Runs the display until Esc; leaves the screen in text mode.
void trace_display(int mode);

// A static edit session spans one static edit display.  The moves are
// written into a copy of the output (the run open, else one made at the
// first move, after a confirmation when `ask_first`), and each trace moved
// is appended to the log "<output>.log" beside the output: "session <time>
// record <R> trace <T> file-trace <N> shift <S>".  The copy made at the
// first move is of `source` (the output itself when empty): a new copy of
// the input that replaces an earlier edit only once a move is made.
void begin_edit_session(bool ask_first, const std::string& source = {});
// Ends the session: the copy replaces the output and the log says "saved".
// nullptr, or the message of a copy that could not replace the output.
const char* end_edit_session();

// True when the two files (DOS names) hold the same bytes.
bool same_bytes(const char* a, const char* b);

enum class EarlierEdit { kResume, kNewCopy, kLeave };

// The output of a static edit exists and is not a copy of the input: it may
// hold an earlier edit.  Asks whether to go on editing it ("1"), to start
// again from a new copy of the input ("2"), or to leave it (any other key).
EarlierEdit ask_about_earlier_edit();

}  // namespace qlook
