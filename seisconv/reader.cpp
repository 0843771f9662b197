#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "common/foreign_format.h"
#include "seisconv/traces.h"

namespace seisconv {

namespace {

// The digits of a file's name (without folder and extension), as a SEG-2
// field record: recorders name their files by record number (1001.dat).
int record_from_name(const std::string& path, int fallback) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = base.find('.');
    if (dot != std::string::npos) base.erase(dot);
    long long v = 0;
    bool any = false;
    for (char c : base) {
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        any = true;
        v = v * 10 + (c - '0');
        if (v > 32767) return fallback;
    }
    return any && v > 0 ? static_cast<int>(v) : fallback;
}

}  // namespace

std::unique_ptr<TraceReader> open_reader(const std::string& path, int fallback_record,
                                         std::string& err) {
    seis::ForeignFormat f = seis::detect_foreign_format(path);
    switch (f.kind) {
        case seis::ForeignKind::kSegy:
            return open_segy(path, f.big_endian, err);
        case seis::ForeignKind::kSu:
            return open_su(path, f.big_endian, err);
        case seis::ForeignKind::kSeg2:
            return open_seg2(path, record_from_name(path, fallback_record), err);
        default:
            break;
    }
    if (!f.read_error.empty()) {
        err = f.read_error;
        return nullptr;
    }
    err = no_traces(path);
    if (err.empty())
        err = "not a SEG-Y, SU or SEG-2 file (a truncated file of those formats is also refused)";
    return nullptr;
}

std::string no_traces(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    if (st.st_size == 0) return "an empty file (0 bytes): no traces";
    // A SEG-2 file whose trace pointer block lists no trace is not taken
    // for SEG-2 by the format's detection: its reader says what is wrong.
    unsigned char id[2] = {0, 0};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    const bool read = f && std::fread(id, 1, 2, f) == 2;
    if (f) std::fclose(f);
    if (read && ((id[0] == 0x55 && id[1] == 0x3A) || (id[0] == 0x3A && id[1] == 0x55))) {
        std::string err;
        if (!open_seg2(path, 0, err)) return err;
    }
    return "";
}

}  // namespace seisconv
