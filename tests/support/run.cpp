/*
 * Runs a program as a child process with standard input and output redirected to temporary files,
 * and offers the small file helpers the tests share. run_program is run_program_killed without a
 * time limit. The parent waits for the child to end before it reads the output file, then deletes
 * both files.
 */
#include "tests/support/run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> serial{0};
    for (;;) {
        // The process id keeps test programs running at once apart, the serial keeps directories
        // within one process apart; a name that already exists just leads to the next serial.
        path_ = fs::temp_directory_path() /
                ("seistest-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::error_code ec;
        if (fs::create_directory(path_, ec)) break;
    }
}

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

RunResult run_program(const std::string& bin, const std::vector<std::string>& args,
                      const std::string& cwd, const std::string& input,
                      const std::vector<std::string>& env) {
    return run_program_killed(bin, args, cwd, input, env, -1);
}

RunResult run_program_killed(const std::string& bin, const std::vector<std::string>& args,
                             const std::string& cwd, const std::string& input,
                             const std::vector<std::string>& env, long kill_after_us) {
    // Input through a file, output through a file: no pipes to deadlock on.
    char in_name[] = "/tmp/seisin-XXXXXX";
    // mkstemp writes the final name into the array, which is needed later to read and unlink the
    // file.
    char out_name[] = "/tmp/seisout-XXXXXX";
    int in_fd = ::mkstemp(in_name);
    int out_fd = ::mkstemp(out_name);
    if (in_fd < 0 || out_fd < 0) throw std::runtime_error("mkstemp");
    // Writing leaves the file offset at the end, and the child shares that offset, hence the
    // rewind that follows.
    if (!input.empty() &&
        ::write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        throw std::runtime_error("write");
    ::lseek(in_fd, 0, SEEK_SET);

    RunResult r;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in_fd, 0);
        ::dup2(out_fd, 1);
        ::dup2(out_fd, 2);
        // The child leaves through _exit, so it neither flushes copies of the parent's stdio
        // buffers nor runs its exit handlers. Status 126 means the directory change failed, 127
        // that the program could not be started.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        for (const auto& e : env) {
            // Split at the first "=": "A=b=c" sets A to "b=c". An entry without "=" is skipped.
            const size_t eq = e.find('=');
            if (eq != std::string::npos) ::setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(bin.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (kill_after_us >= 0) {
        // Polled, so a program that ends sooner is not waited for.
        long waited = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (waited >= kill_after_us) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            // The last step is shortened to meet the limit: 2500 us is slept as 1000, 1000 and
            // 500. Only requested sleep is counted, so real time runs somewhat longer.
            const long step = std::min(1000L, kill_after_us - waited);
            ::usleep(static_cast<useconds_t>(step));
            waited += step;
        }
    } else {
        ::waitpid(pid, &status, 0);
    }
    // A child ended by SIGKILL (9) gives 137.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ::close(in_fd);
    ::close(out_fd);
    r.out = read_file(out_name);
    ::unlink(in_name);
    ::unlink(out_name);
    return r;
}

std::map<std::string, std::string> folder_files(const std::string& folder,
                                                const std::vector<std::string>& skip) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        // Subfolders are not descended into; a fixed marker still makes their presence show in a
        // comparison.
        files[name] = e.is_regular_file() ? read_file(e.path().string()) : "(not a file)";
    }
    return files;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    // A file that can't be opened gives an empty string, the same as an empty file.
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

bool file_exists(const std::string& path) {
    return fs::exists(path);
}

int count_of(const std::string& haystack, const std::string& needle) {
    int n = 0;
    // Matches don't overlap: "aa" occurs twice in "aaaa". The needle must not be empty, as the
    // search advances by its length.
    for (size_t p = haystack.find(needle); p != std::string::npos;
         p = haystack.find(needle, p + needle.size()))
        ++n;
    return n;
}

}  // namespace testsupport
