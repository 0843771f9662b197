/*
 * Runs seisconv and Python scripts in a test's folder, and builds SEG-2 files in either byte order
 * as input data. write_seg2 assembles the whole file in memory with Bytes, one buffer for the file
 * and separate ones for each trace's header, strings and data. The separate buffers let sizes be
 * known before the header that states them is written. The file reaches the disk in a single write
 * at the end.
 */
#include "tests/support/seisconv_support.h"

#include <cstring>
#include <filesystem>

namespace convtest {

testsupport::RunResult seisconv(const std::string& dir, const std::vector<std::string>& args) {
    return testsupport::run_program(SEISCONV_BIN, args, dir);
}

bool have_segyio() {
    // The static makes the check run once per process, since starting Python and importing the
    // modules is slow compared with reading a flag.
    static const bool yes = [] {
        if (!testsupport::file_exists("/usr/bin/python3")) return false;
        return testsupport::run_program("/usr/bin/python3", {"-c", "import segyio, numpy"}, "/")
                   .status == 0;
    }();
    return yes;
}

testsupport::RunResult python(const std::string& dir, const std::string& script) {
    // The script stays in dir, so a later listing of that folder includes script.py.
    testsupport::write_file(dir + "/script.py", script);
    return testsupport::run_program("/usr/bin/python3", {"script.py"}, dir);
}

std::set<std::string> listing(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

namespace {

// A growing byte buffer. Wider values are built from two halves whose order follows big, down to
// single bytes: u16(0x3A55) appends 3A 55 when big is set, otherwise 55 3A.
struct Bytes {
    bool big;
    std::string b;
    // The mask lets callers pass a value with higher bits still set, as u16 does for its low byte.
    void u8(unsigned v) { b.push_back(static_cast<char>(v & 0xFF)); }
    void u16(unsigned v) {
        if (big) {
            u8(v >> 8);
            u8(v);
        } else {
            u8(v);
            u8(v >> 8);
        }
    }
    void u32(uint32_t v) {
        if (big) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    }
    void u64(uint64_t v) {
        if (big) {
            u32(static_cast<uint32_t>(v >> 32));
            u32(static_cast<uint32_t>(v));
        } else {
            u32(static_cast<uint32_t>(v));
            u32(static_cast<uint32_t>(v >> 32));
        }
    }
    // Pads relative to the start of this buffer. File alignment holds because each block appended
    // to the file is itself a multiple of four bytes long.
    void pad4() {
        while (b.size() % 4) u8(0);
    }
    // Keyword strings: each an offset to the next (2 bytes), the text and a
    // NUL terminator; a zero offset ends the list.
    void strings(const std::vector<std::string>& list) {
        for (const std::string& s : list) {
            // The offset counts its own two bytes and the NUL: "ABC" gives 2 + 3 + 1 = 6.
            u16(static_cast<unsigned>(2 + s.size() + 1));
            b += s;
            u8(0);
        }
        u16(0);
        pad4();
    }
};

}  // namespace

void write_seg2(const std::string& path, bool big_endian,
                const std::vector<std::string>& file_strings,
                const std::vector<Seg2Trace>& traces) {
    // File descriptor block: id 0x3A55, revision 1, pointer block size M,
    // trace count N, string terminator (1 byte, NUL), line terminator (1
    // byte, LF), 18 reserved bytes, then the N pointers.
    Bytes f{big_endian, {}};
    const unsigned n = static_cast<unsigned>(traces.size());
    // Four bytes per pointer. The size goes into a 16-bit field, which has room for at most 16383
    // traces.
    const unsigned m = 4 * n;
    f.u16(0x3A55);
    f.u16(1);
    f.u16(m);
    f.u16(n);
    f.u8(1);
    f.u8(0);
    f.u8(0);
    f.u8(1);
    f.u8(0x0A);
    f.u8(0);
    while (f.b.size() < 32) f.u8(0);
    const size_t pointers = f.b.size();
    // Zeros hold the place of the pointers, because a trace's position is known only once
    // everything before it has been appended.
    for (unsigned i = 0; i < n; ++i) f.u32(0);
    f.strings(file_strings);
    for (unsigned i = 0; i < n; ++i) {
        const Seg2Trace& t = traces[i];
        // The pointer to this trace, patched in place.
        Bytes p{big_endian, {}};
        // The file's current length is where this trace's header will start, since nothing of the
        // trace is in f yet. The pointer is encoded in a buffer of its own to get the right byte
        // order.
        p.u32(static_cast<uint32_t>(f.b.size()));
        std::memcpy(&f.b[pointers + 4 * i], p.b.data(), 4);
        Bytes d{big_endian, {}};
        // Format 3 takes its samples from packed, the other formats from values.
        size_t count = t.format == 3 ? t.packed.size() : t.values.size();
        if (t.format == 3) {
            // Groups of four: a word of four exponents (first sample in the
            // lowest four bits), then four one's-complement mantissas.
            for (size_t g = 0; g < count; g += 4) {
                // Exponents 3, 1, 0, 2 give 0x2013. Each must lie in 0 to 15, or it would spill
                // into its neighbour's bits.
                unsigned e = 0;
                for (size_t k = 0; k < 4 && g + k < count; ++k)
                    e |= static_cast<unsigned>(t.packed[g + k].second) << (4 * k);
                d.u16(e);
                for (size_t k = 0; k < 4; ++k) {
                    // A short last group is filled up with zero mantissas, while the header's
                    // sample count stays the real one.
                    int mant = g + k < count ? t.packed[g + k].first : 0;
                    // One's complement inverts the magnitude: -5 becomes 0xFFFA, where two's
                    // complement would give 0xFFFB.
                    d.u16(mant >= 0 ? static_cast<unsigned>(mant)
                                    : (~static_cast<unsigned>(-mant)) & 0xFFFF);
                }
            }
        } else {
            for (double v : t.values) {
                switch (t.format) {
                    case 1:
                        d.u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
                        break;
                    case 2:
                        d.u32(static_cast<uint32_t>(static_cast<int32_t>(v)));
                        break;
                    case 4: {
                        float x = static_cast<float>(v);
                        uint32_t u;
                        // Copies the bit pattern rather than converting the value, so 1.0 is
                        // written as 0x3F800000.
                        std::memcpy(&u, &x, 4);
                        d.u32(u);
                        break;
                    }
                    // Any other format code is written as 8-byte doubles.
                    default: {
                        uint64_t u;
                        std::memcpy(&u, &v, 8);
                        d.u64(u);
                    }
                }
            }
        }
        // Padding comes before the header is built, so the data size stated there includes it.
        d.pad4();
        // Trace descriptor block: id 0x4422, its size, the data size, the
        // sample count, the format code, 19 reserved bytes, the strings.
        Bytes s{big_endian, {}};
        s.strings(t.strings);
        Bytes h{big_endian, {}};
        h.u16(0x4422);
        // The size covers the 32 fixed bytes and the padded strings: a single string "ABC" takes 6
        // bytes plus the 2-byte end mark, giving 40.
        h.u16(static_cast<unsigned>(32 + s.b.size()));
        h.u32(static_cast<uint32_t>(d.b.size()));
        h.u32(static_cast<uint32_t>(count));
        h.u8(static_cast<unsigned>(t.format));
        while (h.b.size() < 32) h.u8(0);
        f.b += h.b + s.b + d.b;
    }
    testsupport::write_file(path, f.b);
}

}  // namespace convtest
