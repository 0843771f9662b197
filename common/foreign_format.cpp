#include "foreign_format.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace seis {

namespace {

uint32_t be16(const unsigned char* p) {
    return static_cast<uint32_t>((p[0] << 8) | p[1]);
}
uint32_t le16(const unsigned char* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}

// Bytes per sample of a SEG-Y sample format code; 0 for an unknown code.
int segy_sample_bytes(uint32_t code) {
    switch (code) {
        case 1:
        case 2:
        case 4:
        case 5:
            return 4;
        case 3:
            return 2;
        case 6:
            return 8;
        case 8:
            return 1;
        default:
            return 0;
    }
}

bool looks_segy(const std::vector<unsigned char>& b, int64_t size, bool& big) {
    if (size < 3600 || b.size() < 3600) return false;
    // The textual header starts with "C" in EBCDIC (0xC3) or in ASCII.
    bool text_c = b[0] == 0xC3 || b[0] == 'C';
    for (bool be : {true, false}) {
        uint32_t code = be ? be16(&b[3224]) : le16(&b[3224]);
        uint32_t ns = be ? be16(&b[3220]) : le16(&b[3220]);
        int bytes = segy_sample_bytes(code);
        if (bytes == 0 || ns == 0) continue;
        uint32_t ext = be ? be16(&b[3504]) : le16(&b[3504]);
        int64_t trace0 = 3600 + 3200 * static_cast<int64_t>(ext < 100 ? ext : 0);
        int64_t tsize = 240 + static_cast<int64_t>(bytes) * ns;
        if (text_c || (size > trace0 && (size - trace0) % tsize == 0)) {
            big = be;
            return true;
        }
    }
    // A textual header in EBCDIC with a format code we do not know is still a
    // SEG-Y file: the importer names what is wrong with it.
    if (b[0] == 0xC3 && b[1] == 0x40 && b[80] == 0xC3) {
        big = true;
        return true;
    }
    return false;
}

bool fits(int64_t size, int64_t trace) {
    return trace > 240 && size > 0 && size % trace == 0;
}

// The 16-bit word at byte at + 114 of the file (the sample count of a trace
// header starting at at), in either order; -1 when it cannot be read.
long count_at(std::FILE* f, int64_t at, bool big) {
    unsigned char b[2];
    if (fseeko(f, static_cast<off_t>(at + 114), SEEK_SET) != 0 || std::fread(b, 1, 2, f) != 2)
        return -1;
    return static_cast<long>(big ? be16(b) : le16(b));
}

// A layout of traces of `bytes` each whose last trace repeats the first's
// sample count s.
bool consistent(std::FILE* f, int64_t size, int64_t bytes, long s, bool big) {
    return fits(size, bytes) && count_at(f, size - bytes, big) == s;
}

bool looks_su(std::FILE* f, const std::vector<unsigned char>& b, int64_t size, bool& big) {
    if (b.size() < 240) return false;
    // A trace file of ours keeps word# 58 (the sample count) at the same place
    // as SU's ns, little-endian: the file is ours when its layout holds with
    // 2-byte samples and word# 1 is a record-index code.
    long ours = static_cast<long>(le16(&b[114]));
    bool ours_fit = le16(&b[0]) <= 4 && ours > 0 &&
                    consistent(f, size, 240 + 2 * static_cast<int64_t>(ours), ours, false);
    for (bool be : {false, true}) {
        long ns = static_cast<long>(be ? be16(&b[114]) : le16(&b[114]));
        uint32_t dt = be ? be16(&b[116]) : le16(&b[116]);
        if (ns > 0 && dt > 0 && consistent(f, size, 240 + 4 * static_cast<int64_t>(ns), ns, be)) {
            // Both layouts hold (a sample of ours equal to the count where
            // SU's last header would be is rare): a file of one SU trace is
            // taken as ours only when ours also holds.
            if (ours_fit && size / (240 + 4 * static_cast<int64_t>(ns)) == 1) return false;
            big = be;
            return true;
        }
    }
    return false;
}

bool looks_seg2(const std::vector<unsigned char>& b, bool& big) {
    if (b.size() < 32) return false;
    if (b[0] == 0x55 && b[1] == 0x3A)
        big = false;
    else if (b[0] == 0x3A && b[1] == 0x55)
        big = true;
    else
        return false;
    uint32_t m = big ? be16(&b[4]) : le16(&b[4]);
    uint32_t n = big ? be16(&b[6]) : le16(&b[6]);
    return n >= 1 && 4 * n <= m;
}

}  // namespace

ForeignFormat detect_foreign_format(const std::string& path) {
    ForeignFormat r;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        r.read_error = std::string("cannot open: ") + std::strerror(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.read_error = S_ISDIR(st.st_mode)    ? "a folder, not a file"
                       : S_ISFIFO(st.st_mode) ? "a FIFO (named pipe), not a file"
                       : S_ISSOCK(st.st_mode) ? "a socket, not a file"
                                              : "a device, not a file";
        return r;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        r.read_error = std::string("cannot open: ") + std::strerror(errno);
        return r;
    }
    std::vector<unsigned char> b(3600);
    b.resize(std::fread(b.data(), 1, b.size(), f));
    // A read error is said as such: a file the disk cannot give is not
    // taken for a file of an unknown format.
    auto failed = [&](int code, int64_t at) {
        r.read_error = "cannot read at byte " + std::to_string(at) + ": " + std::strerror(code);
        std::fclose(f);
        return r;
    };
    if (std::ferror(f)) return failed(errno, static_cast<int64_t>(b.size()));
    auto size = static_cast<int64_t>(st.st_size);
    bool big = false;
    if (looks_seg2(b, big))
        r.kind = ForeignKind::kSeg2;
    else if (looks_segy(b, size, big))
        r.kind = ForeignKind::kSegy;
    else if (looks_su(f, b, size, big))
        r.kind = ForeignKind::kSu;
    if (std::ferror(f)) {
        const int code = errno;
        const int64_t at = static_cast<int64_t>(ftello(f));
        r.kind = ForeignKind::kNone;
        return failed(code, at < 0 ? 0 : at);
    }
    std::fclose(f);
    r.big_endian = big;
    return r;
}

std::string foreign_format_name(ForeignKind kind) {
    switch (kind) {
        case ForeignKind::kSegy:
            return "SEG-Y";
        case ForeignKind::kSu:
            return "SU";
        case ForeignKind::kSeg2:
            return "SEG-2";
        default:
            return "";
    }
}

std::string foreign_format_hint(const std::string& path) {
    ForeignFormat f = detect_foreign_format(path);
    if (f.kind == ForeignKind::kNone) return "";
    std::string base = path;
    auto slash = base.find_last_of('/');
    auto dot = base.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
    return path + (f.kind == ForeignKind::kSu ? " is an " : " is a ") +
           foreign_format_name(f.kind) +
           " file, not a trace file; bring it in with: seisconv import " + path + " -o " + base +
           ".dat";
}

}  // namespace seis
