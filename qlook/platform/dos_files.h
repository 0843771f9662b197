// DOS file names on a case-sensitive file system: a name is matched without
// regard to letter case, trailing blanks are ignored, "\" separates folders
// and a drive letter ("C:") is dropped. "QLOOK.HLP " finds qlook.hlp.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace qlook {

// The host path for a DOS name: each part of it that exists under some
// letter case is taken as it exists (the exact spelling first, otherwise the
// first match in name order); parts that do not exist are kept as written.
std::string resolve_dos_name(std::string_view name);

// fopen of a DOS name; nullptr when it cannot be opened.  For reading ("r",
// "r+") only a plain file is opened, at once: a named pipe or a device gives
// nullptr without waiting.
FILE* dos_fopen(std::string_view name, const char* mode);

// An open file, closed when it goes out of scope.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace qlook
