// Field geometry of one output trace, from the SN / SNSN card of its SSN.
#include "common/trace_format.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"
#include "tremo/geometry/shot.h"
#include "tremo/geometry/shotutil.h"

void Shot::assign_header(RunContext& ctx, int w92, int w8) {
    // The card of the SSN is made current again unless it is current already
    // (an SNSN card serves all the SSNs of its range).
    const long position = find_cardfilepos(w92);
    Card card = current_card();
    int k;
    if (position == card.position && card.is("SN")) {
        k = SN_OFFSET_FIELD;
    } else if (position == card.position && card.is("SNSN")) {
        k = SNSN_OFFSET_FIELD;  // already re-spaced
    } else {
        auto line = card_text.find(position);
        if (line == card_text.end()) fatal(CODE_ERROR, "assign_header: No SN/SNSN");
        recall_card(line->second.c_str(), position);
        card = current_card();
        if (card.is("SN")) {
            k = SN_OFFSET_FIELD;
        } else if (card.is("SNSN")) {
            make_snsn_cardline();
            card = current_card();
            k = SNSN_OFFSET_FIELD;
        } else {
            fatal(CODE_ERROR, "assign_header: No SN/SNSN");
        }
    }
    SnCard sn = read_sn_card(card, k, hormult, 0);
    const size_t p = static_cast<size_t>(find_ptrn_index(sn.pn));
    find_repeatshot_index(sn.rn);
    // Step along the card to the SSN: the SSNs of a card are cur_ssn + i * ssn_inc.
    const int steps = sn.ssn_inc > 0 ? (w92 - sn.cur_ssn) / sn.ssn_inc : 0;
    if (w92 < sn.cur_ssn || steps >= sn.num_ssn || sn.cur_ssn + steps * sn.ssn_inc != w92)
        fatal(CODE_ERROR, "assign_header: not found ssn# %d", w92);
    sn.cur_ssn = static_cast<int16_t>(w92);
    sn.cur_shot = static_cast<int16_t>(sn.cur_shot + steps * sn.shot_inc);
    if (w8 < 1 || w8 > total_channel)
        fatal(ERROR, "Channel %d of SSN %d is not a channel of the recording pattern (1 to %d)", w8,
              w92, total_channel);

    const int receiver = rece_ptrn[p][static_cast<size_t>(w8 - 1)] + sn.cur_shot - shot_ptrn[p];
    ctx.trace->word(seis::kRepeatShot) = sn.rn;
    ctx.trace->word(seis::kHorizontalMultiplier) = hormult;
    ctx.trace->word(seis::kShotStation) = sn.cur_shot;
    ctx.trace->word(seis::kReceiverStation) = static_cast<int16_t>(receiver);
    ctx.trace->word(seis::kCdp) =
        static_cast<int16_t>((receiver + sn.cur_shot) / record_divider * record_divider);
    ctx.trace->word(seis::kOffset) = static_cast<int16_t>(find_offset(sn, receiver));
    ctx.trace->word(seis::kMinReceiverStation) = minrece;
    ctx.trace->word(seis::kMaxReceiverStation) = maxrece;
    ctx.trace->word(seis::kMinSourceSequence) = firstssn;
    ctx.trace->word(seis::kMaxSourceSequence) = lastssn;
}
