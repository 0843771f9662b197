// The processing runs the menus and the batch forms start.
#pragma once

namespace qlook {

// Whether this build carries the filtering run.
bool filter_built();

// Filtering of the selected records of the output (filter menu F4, batch f).
void run_filter();

}  // namespace qlook
