// The VELF file of the velocity analysis: one velocity function per analysis
// location, at its middle CDP, as VELF cards in the form *NMOT reads
// ("VELF cdp t1 v1 t2 v2 ...", CDPs increasing, a card with the CDP of the
// card before continuing its function), after comment lines ('!' first)
// that say what made the file.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qlook {

// Pairs on one card: a deck line holds 254 characters.
inline constexpr size_t kVelfPairsPerCard = 20;

struct VelfFunction {
    int cdp = 0;
    std::vector<std::pair<int, int>> pairs;  // (ms, velocity), times increasing
    bool operator==(const VelfFunction&) const = default;
};

// The functions of a file's VELF cards in file order, continuation cards
// joined; comment and blank lines skipped.  A file that does not exist has
// none.  False, with the line and why in err, for a line that is not a VELF
// card with whole numbers in pairs.
bool read_velf_file(const std::string& path, std::vector<VelfFunction>& functions,
                    std::string& err);

// The functions of `existing` with those of `edited` in place of the ones of
// the same CDP, in CDP order.
std::vector<VelfFunction> merge_velf(const std::vector<VelfFunction>& existing,
                                     const std::vector<VelfFunction>& edited);

// The file's text: the comment lines ('!' put before each), then the cards,
// at most kVelfPairsPerCard pairs each.  Functions without pairs get no card.
std::string velf_text(const std::vector<VelfFunction>& functions,
                      const std::vector<std::string>& comments);

// Writes the text under a temporary name beside path and renames it over
// path only when whole (common/safe_output), so an interrupted save leaves
// the previous file as it was.  False with err when it cannot.
bool write_velf_file(const std::string& path, const std::vector<VelfFunction>& functions,
                     const std::vector<std::string>& comments, std::string& err);

}  // namespace qlook
