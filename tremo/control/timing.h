// Banner, disclaimer and the start, end and elapsed time of a run.
#pragma once

#include <ctime>
#include <string>

#include "tremo/control/print.h"

enum timetype { BEGIN = 0, FINISH = 1 };

void banner(pcodetype pcode);
void copyright(pcodetype pcode);
void gettime(timetype t);

// "hh:mm:ss" of an elapsed time in seconds, each part with at least two digits.
std::string elapsed_text(long seconds);
