/*
 * Reads, merges and writes velocity functions kept as text cards. A save can take the functions
 * from read_velf_file, lay the edited ones over them with merge_velf and pass the result to
 * write_velf_file. What velf_text splits over several cards, read_velf_file joins again by their
 * equal CDP.
 */
#include "qlook/data/velf_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "common/safe_output.h"

namespace qlook {

namespace {

// A whole decimal number and nothing else.
bool whole(const std::string& w, int& value) {
    // Six characters, sign included, keep the number well inside int, so std::stoi cannot throw
    // for range.
    if (w.empty() || w.size() > 6) return false;
    size_t k = w[0] == '-' || w[0] == '+' ? 1 : 0;
    if (k == w.size()) return false;
    for (size_t i = k; i < w.size(); ++i)
        if (w[i] < '0' || w[i] > '9') return false;
    value = std::stoi(w);
    return true;
}

}  // namespace

bool read_velf_file(const std::string& path, std::vector<VelfFunction>& functions,
                    std::string& err) {
    functions.clear();
    std::ifstream in(path);
    if (!in) {
        // A missing file counts as an empty one, so a first save needs no special case.
        if (errno == ENOENT) return true;
        err = "Cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '!') continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.empty()) continue;
        const std::string where = path + " line " + std::to_string(number) + ": ";
        if (w[0] != "VELF") {
            err = where + "not a VELF card";
            return false;
        }
        int cdp = 0;
        // With the word VELF and the CDP, complete pairs make an even number of words, and one
        // pair makes four.
        if (w.size() < 4 || w.size() % 2 != 0 || !whole(w[1], cdp)) {
            err = where + "a VELF card is VELF cdp t1 v1 t2 v2 ...";
            return false;
        }
        // Only the card just before is compared. A CDP that returns after another one starts a
        // second function.
        if (functions.empty() || functions.back().cdp != cdp) functions.push_back({cdp, {}});
        for (size_t i = 2; i + 1 < w.size(); i += 2) {
            int t = 0, v = 0;
            const bool time_ok = whole(w[i], t);
            if (!time_ok || !whole(w[i + 1], v)) {
                // The field number counts VELF as 0, so t1 is field 2 and v1 is field 3. On
                // failure, functions keeps what was read up to here.
                err = where + "field " + std::to_string(time_ok ? i + 1 : i) +
                      " is not a whole number";
                return false;
            }
            functions.back().pairs.push_back({t, v});
        }
    }
    return true;
}

std::vector<VelfFunction> merge_velf(const std::vector<VelfFunction>& existing,
                                     const std::vector<VelfFunction>& edited) {
    // The map's key order gives the CDP order. Edited functions go in second and replace the old
    // one whole; pairs are not combined. Within one list, the last function of a CDP wins. An
    // edited function without pairs therefore removes that CDP from the saved file, since
    // velf_text writes no card for it.
    std::map<int, VelfFunction> by_cdp;
    for (const auto& f : existing) by_cdp[f.cdp] = f;
    for (const auto& f : edited) by_cdp[f.cdp] = f;
    std::vector<VelfFunction> out;
    for (auto& [cdp, f] : by_cdp) out.push_back(f);
    return out;
}

std::string velf_text(const std::vector<VelfFunction>& functions,
                      const std::vector<std::string>& comments) {
    std::string text;
    for (const auto& c : comments) text += "! " + c + "\n";
    for (const auto& f : functions) {
        // 45 pairs make cards of 20, 20 and 5, each repeating the CDP.
        for (size_t k = 0; k < f.pairs.size(); k += kVelfPairsPerCard) {
            text += "VELF " + std::to_string(f.cdp);
            const size_t end = std::min(f.pairs.size(), k + kVelfPairsPerCard);
            for (size_t i = k; i < end; ++i)
                text += " " + std::to_string(f.pairs[i].first) + " " +
                        std::to_string(f.pairs[i].second);
            text += "\n";
        }
    }
    return text;
}

bool write_velf_file(const std::string& path, const std::vector<VelfFunction>& functions,
                     const std::vector<std::string>& comments, std::string& err) {
    seis::SafeOutput out;
    if (!seis::check_output_name(path, err) || !out.open(path, err) || !out.stream()) {
        err = "Cannot create " + path + ": " + err;
        return false;
    }
    const std::string text = velf_text(functions, comments);
    // The commit is tried only after every byte was accepted; a short write returns without it.
    if (std::fwrite(text.data(), 1, text.size(), out.stream()) != text.size() || !out.commit(err)) {
        err = "Cannot write " + path + ": " + err;
        return false;
    }
    return true;
}

}  // namespace qlook
