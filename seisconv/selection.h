// Selections of the import's command line: lists of numbers and ranges
// ("1-10,15,20-24") for --records and --channels, and for --reverse also the
// words "odd" and "even".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace seisconv {

class NumberSet {
  public:
    // Everything, when nothing was given.
    NumberSet() = default;
    // Parses text; false with a message when it is not a list of numbers and
    // ranges (or, with words allowed, "odd" or "even").
    bool parse(const std::string& text, bool words, std::string& err);
    bool contains(int64_t v) const;
    bool all() const { return all_; }

  private:
    bool all_ = true;
    int parity_ = -1;  // 1 odd, 0 even, -1 none
    std::vector<std::pair<int64_t, int64_t>> ranges_;
};

}  // namespace seisconv
