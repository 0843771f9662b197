// A program that uses the kept threads of parallel_for and run_pipeline and
// then ends, to see how the process ends.  Arguments: "return" (main
// returns), or "exit-in-piece" (a piece on a kept thread calls exit(7)).
// At exit it counts the threads still running: any besides the one ending
// the process and, after exit from a piece, the caller waiting for that
// piece, ends the process with status 3.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/parallel.h"

namespace {

int threads_running() {
    DIR* d = opendir("/proc/self/task");
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n;
}

int allowed = 1;

// Registered before the kept threads exist, so run after they are stopped.
void count_at_exit() {
    if (threads_running() != allowed) _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::atexit(count_at_exit);
    const bool exit_in_piece = std::strcmp(argv[1], "exit-in-piece") == 0;
    if (exit_in_piece) allowed = 2;
    int batches = 0;
    int slot_value[3] = {0, 0, 0};
    seis::run_pipeline({[&](int s) { return (slot_value[s] = ++batches) <= 5; },
                        [&](int s) {
                            seis::parallel_for(
                                4, [&](std::size_t b, std::size_t) { slot_value[s] += int(b); }, 4);
                        },
                        [&](int) {}},
                       2);
    const auto main_id = std::this_thread::get_id();
    seis::parallel_for(
        3,
        [&](std::size_t b, std::size_t) {
            if (exit_in_piece && b == 2 && std::this_thread::get_id() != main_id) std::exit(7);
        },
        3);
    return exit_in_piece ? 5 : 0;
}
