#include "tremo/edit/edrv.h"

#include <algorithm>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

void reverse_polarity(std::span<int16_t> s) {
    for (auto& v : s) v = seis::low16(-static_cast<int>(v));
}

Edrv::Edrv() : Process(EDRV, false) {
    print(DEBUG, " Edrv ");
    if (num_cardword > 1) exceeding_parameter_err("*Edrv", 1);
    read_next_defcard();
}

Edrv::~Edrv() {
    print(DEBUG, "~Edrv ");
}

void Edrv::preproc() {
    print(ALL, "\n*Edrv ");
}

void Edrv::proc() {
    if (trace->word(seis::kTraceId) == seis::kDeadTrace) return;
    const int n = std::clamp<int>(samp, 0, trace->sample_size);
    reverse_polarity(trace->samples().first(static_cast<size_t>(n)));
}

void Edrv::postproc() {}
