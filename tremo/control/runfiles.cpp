/*
 * Keeps the register of the files a run uses, as pairs of part and name in run_files().claimed,
 * and tells which part a given name plays. Names are compared through seis::same_file, so two
 * spellings of one file count as one. claim_run_file checks a name against the register before
 * adding it, while note_run_file adds it unchecked. Lookups follow the order in which names were
 * noted, so the first match decides.
 */
#include "tremo/control/runfiles.h"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "common/same_file.h"
#include "common/trace_format.h"
#include "tremo/control/print.h"

namespace {
bool of_the_deck(RunFileRole role) {
    return role == RunFileRole::kDeck || role == RunFileRole::kList || role == RunFileRole::kDebug;
}
}  // namespace

const char* run_file_role_name(RunFileRole role) {
    switch (role) {
        case RunFileRole::kDeck:
            return "the control deck";
        case RunFileRole::kList:
            return "the list file";
        case RunFileRole::kDebug:
            return "the debug file";
        case RunFileRole::kInput:
            return "the input file";
        case RunFileRole::kOutput:
            return "an output file";
        case RunFileRole::kHistory:
            return "a history file";
        case RunFileRole::kTable:
            return "the AUTS table";
    }
    return "a file";
}

void note_run_file(RunFileRole role, const std::string& name) {
    run_files().claimed.emplace_back(role, name);
}

void claim_run_file(RunFileRole role, const std::string& name, const char* what) {
    for (const auto& [taken, file] : run_files().claimed) {
        if (!same_file(name, file)) continue;
        // Another spelling of the file is named beside this one.
        const bool spelt_alike = file == name;
        if (taken == role) {
            const std::string first = spelt_alike ? "" : " (as " + file + ")";
            fatal(CARD_ERROR, "%s %s is named twice in the run%s", what, name.c_str(),
                  first.c_str());
        }
        // The noted spelling is added only where it differs: claiming x.dat when the deck was
        // noted as ./x.dat gives "x.dat is the control deck ./x.dat of the run".
        const std::string other = spelt_alike ? "" : " " + file;
        fatal(CARD_ERROR, "%s %s is %s%s of the run", what, name.c_str(), run_file_role_name(taken),
              other.c_str());
    }
    note_run_file(role, name);
}

std::optional<RunFileRole> run_file_role(const std::string& name) {
    for (const auto& [role, file] : run_files().claimed)
        if (same_file(name, file)) return role;
    return std::nullopt;
}

std::string run_file_name(const std::string& name) {
    for (const auto& claimed : run_files().claimed)
        if (same_file(name, claimed.second)) return claimed.second;
    return {};
}

void forget_operation_files() {
    // The entries that stay keep their order, so first-match lookups among them answer as before.
    std::erase_if(run_files().claimed, [](const auto& f) { return !of_the_deck(f.first); });
}

bool same_file(const std::string& a, const std::string& b) {
    return seis::same_file(a, b);
}

bool is_trace_file(const std::string& name) {
    // With an error code, a failed status query counts as "not a regular file" instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) return false;  // a FIFO is never opened
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    seis::Header h{};
    // A file shorter than one header gives a short count; whole is then tested first, so the
    // partly filled header is not judged.
    const bool whole = seis::read_words(f, h.data(), seis::kHeaderWords) ==
                       static_cast<size_t>(seis::kHeaderWords);
    std::fclose(f);
    return whole &&
           seis::record_words(seis::word(h, seis::kRecordIndexCode),
                              seis::word(h, seis::kRecordKeyWord)) &&
           seis::word(h, seis::kSampleCount) > 0;
}
