// The TABL card of *SORT: the shot-receiver diagram and the sorted record
// table of every repeat shot, from the tables as built from the cards.
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/geometry/sort.h"

void Sort::print_table() {
    if (num_cardword() > 3) fatal(CARD_ERROR, "TABL: Too many parameters");
    // A flag changes only if its parameter is on the card, and any value but 1 clears it; a
    // parameter left out keeps the earlier setting.
    if (num_cardword() >= 2) geophone_flag = static_cast<uint8_t>(int_cardword(1) == 1);
    if (num_cardword() == 3) record_flag = static_cast<uint8_t>(int_cardword(2) == 1);
    if (geophone_flag == 1) geophone_diagram();
    if (record_flag == 1) record_table();
}

void Sort::geophone_diagram() const {
    for (size_t i = 0; i < sort_tbl.size(); ++i) {
        const SortTable& tbl = *sort_tbl[i];
        print(OUTLIST, "  SHOT-RECEIVER DIAGRAM (SHOT #%2d):\n", repeatshot_number[i]);
        print(OUTLIST, "    SSN   SHOT\n");
        std::vector<char> row(static_cast<size_t>(total_channel));
        // Goes through the entries in insertion order, not along the chains, so the sorting has no
        // effect here. Each run of equal word92 values makes one row, and a value that comes back
        // later gets another.
        int e = 2;
        while (e <= tbl.lastindex) {
            const int16_t ssn = word92[i][static_cast<size_t>(e)];
            print(OUTLIST, "    %3d   %4d  ", ssn, word87[i][static_cast<size_t>(e)]);
            row.assign(row.size(), 'O');
            // word8 counts from 1 and must not exceed total_channel, the length of the row.
            for (; e <= tbl.lastindex && word92[i][static_cast<size_t>(e)] == ssn; ++e)
                row[static_cast<size_t>(word8[i][static_cast<size_t>(e)] - 1)] = 'X';
            for (char c : row) print(OUTLIST, "%c", c);
            print(OUTLIST, "\n");
            // Values skipped between two rows get a line of their own: 5 followed by 8 prints 6
            // and 7. A lower next value prints none.
            if (e <= tbl.lastindex)
                for (int s = ssn + 1; s < word92[i][static_cast<size_t>(e)]; ++s)
                    print(OUTLIST, "    %3d    ---   \n", s);
        }
    }
}

void Sort::record_table() const {
    for (size_t i = 0; i < sort_tbl.size(); ++i) {
        const SortTable& tbl = *sort_tbl[i];
        print(OUTLIST, "  SORTED RECORD-TABLE (SHOT #%2d) :\n", repeatshot_number[i]);
        print(OUTLIST, "%s%s", "    RCRD FOLD    SN-TR    SN-TR    SN-TR    SN-TR",
              "    SN-TR   SN-TR");
        int b = SortTable::HEAD;
        // Tested before foldcount, which would report a fold of 1 for an empty table.
        while (tbl.nexttrace_index[static_cast<size_t>(b)] != SortTable::TAIL) {
            const int fold = tbl.foldcount(b);
            int e = tbl.nexttrace_index[static_cast<size_t>(b)];
            print(OUTLIST, "\n    %4d %3d ", tbl.recnumber[static_cast<size_t>(e)], fold);
            for (int t = 0; t < fold; ++t) {
                // Six pairs go on a line, so a fold of 8 breaks once; the 13 blanks match the
                // width of the key and fold columns.
                if (t > 0 && t % 6 == 0) print(OUTLIST, "\n             ");
                print(OUTLIST, " %5d-%2d", word92[i][static_cast<size_t>(e)],
                      word8[i][static_cast<size_t>(e)]);
                // After the last trace b is the record's representative, from which the outer loop
                // finds the next record.
                b = e;
                e = tbl.nexttrace_index[static_cast<size_t>(e)];
            }
        }
        print(OUTLIST, "\n");
    }
}
