// Recognition of the foreign trace formats that seisconv brings in: SEG-Y,
// SU (Seismic Unix, either byte order) and SEG-2.  A program that cannot read
// an input as a trace file of ours asks here whether it is one of them, so its
// error can name the format and the command that converts it.
#pragma once

#include <string>

namespace seis {

enum class ForeignKind { kNone, kSegy, kSu, kSeg2 };

struct ForeignFormat {
    ForeignKind kind = ForeignKind::kNone;
    bool big_endian = false;  // byte order of the binary words (SEG-Y, SU, SEG-2)
    // Why the file could not be looked at (the kind is then kNone): "cannot
    // open: <system error>", "cannot read at byte N: <system error>", or
    // "a folder (a FIFO, a socket, a device), not a file".
    std::string read_error;
};

// Looks at the first bytes and the size of the file.  kNone for a file that
// cannot be opened, for a trace file of ours, and for anything else.
ForeignFormat detect_foreign_format(const std::string& path);

// "SEG-Y", "SU" or "SEG-2"; empty for kNone.
std::string foreign_format_name(ForeignKind kind);

// For a foreign file: "PATH is a SEG-Y file (an SU file), not a trace file; bring it in
// with: seisconv import PATH -o NAME.dat".  Empty when the file is not one.
std::string foreign_format_hint(const std::string& path);

}  // namespace seis
