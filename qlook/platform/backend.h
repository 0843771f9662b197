// What a display backend does for the virtual PC: show its screen, deliver
// key words, sound the bell.
#pragma once

#include <cstdint>

namespace qlook {

class VirtualPc;

struct KeyRead {
    enum Status {
        KEY,   // `word` holds a key word
        NONE,  // no key waits (only when not asked to wait)
        END,   // no key will ever come again
    } status = NONE;
    uint16_t word = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;
    // Shows the screen as it is now (a backend may skip the work when
    // `pc.changes()` has not moved since it last showed it).
    virtual void present(const VirtualPc& pc) = 0;
    // The next key word; with `wait` false, NONE when no key is waiting.
    virtual KeyRead read_key(const VirtualPc& pc, bool wait) = 0;
    virtual void bell() {}
    // Leaves the display as it found it (terminal modes, window).
    virtual void shutdown() {}
};

}  // namespace qlook
