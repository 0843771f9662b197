// Headless display: keys come from a script, the screen is kept only in
// memory and written out as snapshots. When the script runs out, the
// program's next wait for a key ends it (see VirtualPc::set_end_of_input).
//
// A key check (`key_waiting`) while the program is busy drawing (the screen
// changed since the last check) finds no key, so a display runs to its end
// before the next scripted key; a key marked busy in the script arrives at
// the very next check.
#pragma once

#include <string>
#include <vector>

#include "qlook/platform/backend.h"
#include "qlook/platform/keys.h"

namespace qlook {

class HeadlessBackend : public Backend {
  public:
    // Snapshots go to `snapshot_prefix`-01.txt/.png, -02, ...; none when empty.
    HeadlessBackend(std::vector<ScriptItem> script, std::string snapshot_prefix);

    void present(const VirtualPc&) override {}
    KeyRead read_key(const VirtualPc& pc, bool wait) override;

    int snapshots_taken() const { return snapshots_; }
    bool script_done() const { return pos_ >= script_.size(); }

  private:
    void take_snapshot(const VirtualPc& pc);

    std::vector<ScriptItem> script_;
    size_t pos_ = 0;
    std::string prefix_;
    int snapshots_ = 0;
    uint64_t last_poll_changes_ = ~uint64_t{0};
};

}  // namespace qlook
