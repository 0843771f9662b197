// The run driver's files: the command line, the deck, the list file and the
// optional debug file.
#pragma once

// Evaluates the command line (tremo [deck [list [debug]]]), prompting for
// missing names, and opens the files.  A failure is written to the screen
// and ends the program with exit status 1.
void init_cardfile(int argc, char** argv);
void close_cardfile();
