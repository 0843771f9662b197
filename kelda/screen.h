// The console: clearing the screen and the run's timing lines.
#pragma once

namespace kelda {

// Clears the screen with the terminal's own sequence; does nothing when
// standard output is not a terminal.
void cls();

// flag 0 records the start time; flag 1 prints the whole seconds since the
// start.  Both then print the start time as a calendar text.
void gettime(int flag);

}  // namespace kelda
