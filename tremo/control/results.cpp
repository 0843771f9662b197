#include "tremo/control/results.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
        if (!seis::register_cleanup_path(name))
            fatal(ERROR, "Cannot lock %s %s", what, name.c_str());
        fd = ::open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            seis::unregister_cleanup_path(name);
            if (errno == EEXIST)
                fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        }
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
    for (Result& r : results) {
        std::FILE* s = r.out.stream();
        if ((s && (std::ferror(s) || std::fflush(s) != 0)) || ::fsync(r.out.fd()) != 0)
            fatal(ERROR, "Cannot write file %s: %s", r.name.c_str(), std::strerror(errno));
    }
    for (ResultKind kind : {ResultKind::kTraces, ResultKind::kText}) {
        for (Result& r : results) {
            if (r.kind != kind) continue;
            std::string err;
            if (!r.out.commit(err))
                fatal(ERROR, "Cannot put file %s in place: %s", r.name.c_str(), err.c_str());
            seis::unregister_cleanup_path(r.name);  // an empty file that held the lock is replaced
        }
    }
    results.clear();
}
