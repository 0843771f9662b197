// The trace display: one or two records side by side as variable-area
// traces, stepped through the file with the arrow keys, with gain,
// normalisation, printing, and on CDP files the manual static edit.
#pragma once

namespace qlook {

enum TraceDisplayMode {
    kGraphicDisplay = 0,  // the output alone
    kCompareDisplay = 1,  // the input beside the output
    kStaticEditDisplay = 4,  // as graphic, with F5 for the static edit
};

// Runs the display until Esc; leaves the screen in text mode.
void trace_display(int mode);

}  // namespace qlook
