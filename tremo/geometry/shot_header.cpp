// Field geometry of one output trace, from the SN / SNSN card of its SSN.
#include "common/trace_format.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/data/trace.h"
#include "tremo/data/params.h"
#include "tremo/geometry/shot.h"
#include "tremo/geometry/shotutil.h"

void Shot::assign_header(int w92, int w8) {
    // The card of the SSN is made current again unless it is current already
    // (an SNSN card serves all the SSNs of its range).
    const long position = find_cardfilepos(w92);
    int k;
    if (position == get_cardfile_position() && firstword("SN")) {
        k = SN_OFFSET_FIELD;
    } else if (position == get_cardfile_position() && firstword("SNSN")) {
        k = SNSN_OFFSET_FIELD;  // already re-spaced
    } else {
        auto line = card_text.find(position);
        if (line == card_text.end()) fatal(CODE_ERROR, "assign_header: No SN/SNSN");
        recall_card(line->second.c_str(), position);
        if (firstword("SN")) {
            k = SN_OFFSET_FIELD;
        } else if (firstword("SNSN")) {
            make_snsn_cardline();
            k = SNSN_OFFSET_FIELD;
        } else {
            fatal(CODE_ERROR, "assign_header: No SN/SNSN");
        }
    }
    init_sn_parameter();
    assign_ssn_shot(k);
    assign_pn_rn(k, hormult, false);
    const size_t p = static_cast<size_t>(find_ptrn_index(pn));
    find_repeatshot_index(rn);
    // Step along the card to the SSN: the SSNs of a card are cur_ssn + i * ssn_inc.
    const int steps = ssn_inc > 0 ? (w92 - cur_ssn) / ssn_inc : 0;
    if (w92 < cur_ssn || steps >= num_ssn || cur_ssn + steps * ssn_inc != w92)
        fatal(CODE_ERROR, "assign_header: not found ssn# %d", w92);
    cur_ssn = static_cast<int16_t>(w92);
    cur_shot = static_cast<int16_t>(cur_shot + steps * shot_inc);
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
