#include "tremo/control/history.h"

#include <cstdio>

#include "tremo/control/print.h"

namespace {
std::FILE* g_history = nullptr;
}

void open_master_historyfile() {
    g_history = std::tmpfile();
    if (!g_history) fatal(ERROR, "Cannot open temporary file for processing-history parameters");
}

void append_master_historyfile(const char* line) {
    if (g_history) std::fputs(line, g_history);
}

void close_master_historyfile() {
    if (g_history) std::fclose(g_history);
    g_history = nullptr;
}
