/*
 * Makes, reserves and removes the numbered names of the run's own files. A TempName cuts a name at
 * its first dot and adds its letter, then get_filename tries serials from 00 upward until one can
 * be created on disk. The name stays in its list until delete_namelist, which removes or keeps the
 * file. run_completed must therefore be called before delete_namelists if kept files are to
 * survive, and create_namelists before any of the three list accessors, which dereference the
 * pointers.
 */
#include "tremo/control/tempname.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/safe_output.h"
#include "tremo/control/print.h"
#include "tremo/control/runfiles.h"

namespace {
constexpr size_t kMaxPrimary = 27;  // characters before the "." of a base name
}  // namespace

void run_completed() {
    run_files().completed = true;
}

TempName::TempName(char letter, bool del, bool suppress)
    : extension_letter(letter), delete_flag(del), suppress_flag(suppress) {
    print(DEBUG, "TempName ");
}

TempName::~TempName() {
    print(DEBUG, "~TempName ");
    delete_namelist();
}

std::string TempName::get_primary_name(const std::string& name) const {
    // Without a dot, find returns npos and substr takes the whole name. With letter T,
    // line7.old.dat becomes line7.T; 27 characters before the dot pass, 28 are refused.
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    if (base.size() > kMaxPrimary)
        fatal(ERROR, "Filename %s too long", base.substr(0, kMaxPrimary).c_str());
    return base + "." + extension_letter;
}

const std::string& TempName::unique_filename(const std::string& name) {
    // A std::list does not move its elements, so the returned reference stays valid while more
    // names are added, until delete_namelist clears the list.
    namelist.push_back(get_filename(get_primary_name(name)));
    return namelist.back();
}

void TempName::delete_namelist() {
    for (const auto& name : namelist) {
        if (delete_flag)
            unlinkfile(name, suppress_flag);
        else if (!run_files().completed)
            ::unlink(name.c_str());  // a run that did not end keeps nothing
        // A kept file must leave the clean-up register too, or a later signal or failure would
        // still remove it.
        seis::unregister_cleanup_path(name);
    }
    namelist.clear();
}

std::string getname(const std::string& primary, int i) {
    char serial[16];
    // The width is a minimum: 7 gives "07" and 100 gives "100", so serials can run past 99.
    std::snprintf(serial, sizeof serial, "%02d", i);
    return primary + serial;
}

std::string get_filename(const std::string& primary) {
    for (int i = 0;; ++i) {
        std::string name = getname(primary, i);
        // A noted file may not exist on disk yet, so exclusive creation alone would not notice the
        // clash.
        if (run_file_role(name)) continue;  // a name the run gives a file of its own
        // Reserved so that neither a signal nor a kill leaves it behind: the
        // first reservation in a folder also removes those of stopped runs,
        // so their names are free again.
        const int fd = seis::create_reserved(name, O_WRONLY, 0666);
        if (fd < 0) {
            const int code = errno;
            // Only a taken name moves on to the next serial; another error, such as a missing
            // folder, would recur for every serial and the loop would not end.
            if (code == EEXIST) continue;  // a file, folder or link of that name
            fatal(ERROR, "Cannot create file %s: %s", name.c_str(), std::strerror(code));
        }
        const bool written = ::write(fd, "M", 1) == 1;
        // close comes first in the test so that the descriptor is released even when the write
        // failed.
        if (::close(fd) != 0 || !written) {
            ::unlink(name.c_str());
            seis::unregister_cleanup_path(name);
            fatal(ERROR, "Cannot create file %s", name.c_str());
        }
        return name;
    }
}

std::FILE* open_reserved(const std::string& name, bool read_too) {
    // There is no O_CREAT, so a name that has vanished gives nullptr rather than a new file.
    // O_TRUNC does the emptying, since fdopen does not truncate.
    const int fd =
        ::open(name.c_str(), (read_too ? O_RDWR : O_WRONLY) | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, read_too ? "w+b" : "wb");
    if (!f) ::close(fd);
    return f;
}

void unlinkfile(const std::string& name, bool suppress) {
    seis::unregister_cleanup_path(name);
    if (std::remove(name.c_str()) != 0)
        print(ALL, "\nCan not delete temporary file \"%s\"!", name.c_str());
    else if (!suppress)
        print(ALL, "\nTemporary file \"%s\" is deleted.", name.c_str());
}

bool made_from(const std::string& name, const std::string& data_name, char letter) {
    std::string base = data_name.substr(0, data_name.find('.'));
    if (base.size() > kMaxPrimary) return false;
    std::string primary = base + "." + letter;
    // For shot.dat and letter H the primary is shot.H: shot.H00 and shot.H123 pass, shot.H7 is too
    // short.
    if (name.size() < primary.size() + 2 || name.compare(0, primary.size(), primary) != 0)
        return false;
    for (size_t i = primary.size(); i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    // No climbing out of the directory the data set names.
    std::string padded = "/" + name + "/";
    return padded.find("/../") == std::string::npos;
}

void create_namelists(bool delete_temporaries) {
    RunFiles& files = run_files();
    // Assigning over an existing list destroys it, and its destructor then handles that list's
    // files.
    files.temporaries = std::make_unique<TempName>('T', delete_temporaries, false);
    files.histories = std::make_unique<TempName>('H', false, false);
    files.buffers = std::make_unique<TempName>('B', true, true);
}

void delete_namelists() {
    RunFiles& files = run_files();
    files.temporaries.reset();
    files.histories.reset();
    files.buffers.reset();
}

TempName& temporary_list() {
    return *run_files().temporaries;
}
TempName& history_list() {
    return *run_files().histories;
}
TempName& buffer_list() {
    return *run_files().buffers;
}
