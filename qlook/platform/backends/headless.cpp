/*
 * Feeds a prepared key script to the virtual PC: a read first writes any snapshots due at the
 * current position, then hands over the next key word, or END once the script is used up.
 */
#include "qlook/platform/backends/headless.h"

#include <cstdio>

#include "qlook/platform/screen.h"
#include "qlook/platform/snapshot.h"

namespace qlook {

HeadlessBackend::HeadlessBackend(std::vector<ScriptItem> script, std::string snapshot_prefix)
    : script_(std::move(script)), prefix_(std::move(snapshot_prefix)) {}

void HeadlessBackend::take_snapshot(const VirtualPc& pc) {
    ++snapshots_;
    if (prefix_.empty()) return;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%02d", snapshots_);
    if (!write_snapshot(pc, prefix_ + suffix))
        std::fprintf(stderr, "qlook: cannot write snapshot %s%s\n", prefix_.c_str(), suffix);
}

KeyRead HeadlessBackend::read_key(const VirtualPc& pc, bool wait) {
    const bool idle = pc.changes() == last_poll_changes_;
    // Storing the count makes the next check idle if nothing is drawn in between. A waiting read
    // skips this test and gets its key at once.
    if (!wait && !idle && !(pos_ < script_.size() && script_[pos_].busy)) {
        last_poll_changes_ = pc.changes();
        return {KeyRead::NONE, 0};
    }
    while (pos_ < script_.size() && script_[pos_].kind == ScriptItem::SNAPSHOT) {
        take_snapshot(pc);
        ++pos_;
    }
    if (pos_ >= script_.size()) return {KeyRead::END, 0};
    last_poll_changes_ = pc.changes();
    return {KeyRead::KEY, script_[pos_++].word};
}

}  // namespace qlook
