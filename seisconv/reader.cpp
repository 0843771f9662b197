#include <cctype>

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
    err = "not a SEG-Y, SU or SEG-2 file (a truncated file of those formats is also refused)";
    return nullptr;
}

}  // namespace seisconv
