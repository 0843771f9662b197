#include "tremo/control/results.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <vector>

#include "tremo/control/print.h"

void lock_result_name(const std::string& name, const char* what) {
    int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        // No file yet: an empty one holds the lock, removed with the
        // run's other files unless a result replaces it.
        // Reserved (seis::create_reserved), so a run killed outright leaves
        // it to the next run in the folder to remove.
        fd = seis::create_reserved(name, O_RDONLY, 0666);
        if (fd < 0 && errno == EEXIST)
            fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) fatal(ERROR, "Cannot lock %s %s: %s", what, name.c_str(), std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            fatal(CARD_ERROR, "%s %s is being written by another run", what, name.c_str());
        fatal(ERROR, "Cannot lock %s %s: %s", what, name.c_str(), std::strerror(code));
    }
    run_files().locks.push_back(fd);
}

seis::SafeOutput& open_result(const std::string& name, ResultKind kind, const char* what) {
    std::list<Result>& results = run_files().results;
    std::erase_if(results, [&](const Result& r) { return r.name == name; });
    Result& r = results.emplace_back(Result{name, kind, {}});
    std::string err;
    if (!r.out.open(name, err))
        fatal(ERROR, "Cannot open %s %s: %s", what, name.c_str(), err.c_str());
    return r.out;
}

std::string result_path(const std::string& name) {
    for (const Result& r : run_files().results)
        if (r.name == name && r.out.is_open()) return r.out.temp_name();
    return name;
}

void commit_results() {
    // The listing of a run that succeeds is whole before any result goes in place.
    if (std::FILE* list = list_stream(); list && (std::ferror(list) || std::fflush(list) != 0))
        fatal(ERROR, "Cannot write the list file: %s", std::strerror(errno));
    std::list<Result>& results = run_files().results;
    // Trace files first, then the files that describe them (histories, the
    // AUTS table): each synced once, then all renamed with the signals held.
    std::vector<seis::SafeOutput*> order;
    std::vector<std::string> names;
    for (ResultKind kind : {ResultKind::kTraces, ResultKind::kText})
        for (Result& r : results)
            if (r.kind == kind) {
                order.push_back(&r.out);
                names.push_back(r.name);
            }
    std::string err;
    for (size_t i = 0; i < order.size(); ++i)
        if (!order[i]->sync(err))
            fatal(ERROR, "Cannot write file %s: %s", names[i].c_str(), std::strerror(errno));
    // A result put in place leaves the clean-up registry with its name (the
    // reservation or lock it replaced), inside the commit.
    size_t placed = 0;
    if (!seis::commit_together(order, err, &placed))
        fatal(ERROR, "Cannot put file %s in place: %s",
              names[std::min(placed, names.size() - 1)].c_str(), err.c_str());
    results.clear();
}
