/*
 * Starts qlook with its settings passed as environment variables, then parses the snapshot text
 * files left in the folder into Screen values. Snapshots of an earlier run are deleted before the
 * start, because the reading loop takes whatever numbered files it finds. Two writers make data
 * files, one through trace headers and one byte by byte.
 */
#include "tests/support/frame_support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace frametest {
namespace {

bool read_screen(const std::string& path, Screen& s) {
    std::ifstream in(path);
    if (!in) return false;
    std::getline(in, s.head);
    std::string line;
    std::getline(in, line);
    // The number is read from the seventh character on; a shorter line makes substr throw, and
    // text that is no number makes stoi throw.
    s.bells = std::stoi(line.substr(6));
    s.rows.clear();
    s.pixels.clear();
    const bool graphics = s.head.find(" graphics ") != std::string::npos;
    if (graphics) std::getline(in, line);  // "text:"
    for (int r = 0; r < 25 && std::getline(in, line); ++r) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        s.rows.push_back(line);
    }
    // Always 25 rows, so a test can index any row even when the file ended early.
    s.rows.resize(25);
    if (graphics && std::getline(in, line) && line == "pixels:")
        while (std::getline(in, line)) s.pixels.push_back(line);
    return true;
}

}  // namespace

QlookRun qlook(const std::string& dir, const std::string& keys,
               const std::vector<std::string>& args, const std::string& bin) {
    // env takes the leading NAME=value arguments as settings and the first one without "=" as the
    // command, so bin must follow them.
    std::vector<std::string> argv = {"QLOOK_DISPLAY=headless", "QLOOK_KEYS=" + keys,
                                     "QLOOK_SNAPSHOT=snap", "QLOOK_PRINT_PNG=", bin};
    argv.insert(argv.end(), args.begin(), args.end());
    // Screens of an earlier run in the same folder are not this run's.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("snap-", 0) == 0) std::filesystem::remove(e.path());
    const auto r = testsupport::run_program("/usr/bin/env", argv, dir);
    QlookRun run;
    run.status = r.status;
    run.out = r.out;
    // Numbering starts at 01 and the first missing number ends the list.
    for (int i = 1;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/snap-%02d.txt", i);
        Screen s;
        if (!read_screen(dir + name, s)) break;
        run.snaps.push_back(s);
    }
    // The result is ignored: without this file, exit stays a default Screen with no rows.
    read_screen(dir + "/snap-exit.txt", run.exit);
    return run;
}

void write_cdp_file(const std::string& path, const std::vector<int>& cdps, int samples) {
    std::vector<testsupport::TraceData> traces;
    int k = 0;
    for (int cdp : cdps) {
        testsupport::TraceData t;
        seis::word(t.header, seis::kRecordIndexCode) = seis::kCdpGatherData;
        seis::word(t.header, seis::kChannels) = 4;
        seis::word(t.header, seis::kCdp) = static_cast<int16_t>(cdp);
        seis::word(t.header, seis::kTraceNumber) = static_cast<int16_t>(k + 1);
        seis::word(t.header, seis::kSampleCount) = static_cast<int16_t>(samples);
        seis::word(t.header, seis::kSampleInterval) = 1000;
        // Four traces share a sequence number: k = 5 gives trace number 6 and sequence 2.
        seis::word(t.header, seis::kSourceSequence) = static_cast<int16_t>(1 + k / 4);
        t.samples.assign(static_cast<size_t>(samples), static_cast<int16_t>(k++));
        traces.push_back(t);
    }
    testsupport::write_traces(path, traces);
}

void write_acquisition(const std::string& path, int interval) {
    // The middle part is 24 channels x 1000 samples x 2 bytes = 48000.
    std::string bytes(240 + 48000 + 190, '\0');
    bytes[3] = 1;
    // High byte first: 1000 is stored as 0x03, 0xE8.
    bytes[26] = static_cast<char>(1000 >> 8);
    bytes[27] = static_cast<char>(1000 & 0xFF);
    bytes[30] = static_cast<char>(interval >> 8);
    bytes[31] = static_cast<char>(interval & 0xFF);
    for (size_t i = 240; i < 240 + 48000; ++i) bytes[i] = static_cast<char>(i * 7);
    testsupport::write_file(path, bytes);
}

std::string text(const Screen& s) {
    std::ostringstream o;
    o << s.head << "\n";
    for (const auto& r : s.rows) o << r << "\n";
    return o.str();
}

}  // namespace frametest
