// Field geometry of one output trace, from the SN / SNSN card of its SSN.
#include "common/trace_format.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/data/trace.h"
#include "tremo/data/params.h"
#include "tremo/geometry/shot.h"
#include "tremo/geometry/shotutil.h"

void Shot::assign_header(int w92, int w8) {
    // The card is read again unless it is the card last read (an SNSN card
    // serves all the SSNs of its range).
    const long position = find_cardfilepos(w92);
    if (position != get_cardfile_position() || !(firstword("SN") || firstword("SNSN"))) {
        set_cardfile(position);
        read_card(false);
    }
    int k;
    if (firstword("SN")) {
        k = SN_OFFSET_FIELD;
    } else if (firstword("SNSN")) {
        make_snsn_cardline();
        k = SNSN_OFFSET_FIELD;
    } else {
        fatal(CODE_ERROR, "assign_header: No SN/SNSN");
    }
    init_sn_parameter();
    assign_ssn_shot(k);
    assign_pn_rn(k, hormult, false);
    const size_t p = static_cast<size_t>(find_ptrn_index(pn));
    find_repeatshot_index(rn);
    int i = 0;
    for (; i < num_ssn && cur_ssn != w92; ++i) {
        cur_shot = static_cast<int16_t>(cur_shot + shot_inc);
        cur_ssn = static_cast<int16_t>(cur_ssn + ssn_inc);
    }
    if (i == num_ssn) fatal(CODE_ERROR, "assign_header: not found ssn# %d", w92);
    if (w8 < 1 || w8 > total_channel)
        fatal(ERROR, "Channel %d of SSN %d is not a channel of the recording pattern (1 to %d)", w8,
              w92, total_channel);

    const int receiver = rece_ptrn[p][static_cast<size_t>(w8 - 1)] + cur_shot - shot_ptrn[p];
    trace->word(seis::kRepeatShot) = rn;
    trace->word(seis::kHorizontalMultiplier) = hormult;
    trace->word(seis::kShotStation) = cur_shot;
    trace->word(seis::kReceiverStation) = static_cast<int16_t>(receiver);
    trace->word(seis::kCdp) =
        static_cast<int16_t>((receiver + cur_shot) / record_divider * record_divider);
    trace->word(seis::kOffset) = static_cast<int16_t>(find_offset(receiver));
    trace->word(seis::kMinReceiverStation) = minrece;
    trace->word(seis::kMaxReceiverStation) = maxrece;
    trace->word(seis::kMinSourceSequence) = firstssn;
    trace->word(seis::kMaxSourceSequence) = lastssn;
}
