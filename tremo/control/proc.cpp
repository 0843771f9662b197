#include "tremo/control/proc.h"

#include "tremo/control/card.h"
#include "tremo/control/history.h"
#include "tremo/control/print.h"

namespace {
int g_total_proc = 0;
bool g_deleted = false;
}  // namespace

void init_process() {
    g_total_proc = 0;
    g_deleted = false;
}

void tremo_init() {
    print(DEBUG, "\n    CREATED OBJECTS:");
    read_startcard();
    open_master_historyfile();
    read_next_defcard();
    while (cur_defcard != END) {
        if (cur_defcard == DCON || cur_defcard == START)
            fatal(CODE_ERROR, "tremo_init: strange cardtype!");
        // Operations are not built yet: read over the card and its data cards.
        read_next_defcard();
    }
    if (g_total_proc == 0) fatal(ERROR, "No processing card");
    close_master_historyfile();
}

void tremo_check() { print(DEBUG, "\n\n    PROCESSING-PHASE INDEX:"); }

void tremo_proc() { print(DEBUG, "\n\n    PROCESSING SEQUENCE:"); }

void tremo_delete() {
    if (g_deleted) return;
    g_deleted = true;
    print(DEBUG, "\n\n    DELETED OBJECTS:\n");
    print(ALL, "%s", "\n\nFinish Processing.   ");
}
