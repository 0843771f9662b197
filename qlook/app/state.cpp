/*
 * Defines the variables shared by the runs and displays, with their starting values, and the
 * helpers that fill a name buffer and look for the help file.
 */
#include "qlook/app/state.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qlook/platform/dos_files.h"

namespace qlook {

char input_name[kNameSize] = "";
char output_name[kNameSize] = "";
AnalysisParams params;
FileRanges ranges;
RecordMap record_map;
int16_t filter_length = 31;
seis::Header header_buffer{};
std::array<uint8_t, kAcquisitionHeaderBytes> acquisition_header{};
uint8_t common_scale = 0;
float display_gain = 1.0f;
int start_offset = 0;
int time_zoom = 1;
int trace_zoom = 1;

void set_name(char (&buffer)[kNameSize], const char* name) {
    // strncpy writes no terminator when the name fills the space given, hence the zero set by
    // hand.
    std::strncpy(buffer, name, kNameSize - 1);
    buffer[kNameSize - 1] = '\0';
}

const char* help_file_path() {
    // Static so that the returned pointer outlives the call; the next call overwrites the text.
    static std::string path;
    path = resolve_dos_name("QLOOK.HLP ");
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return path.c_str();
    }
    // Beside the program, where the build and the installation put it.
    char exe[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        dir.erase(dir.find_last_of('/') + 1);
        path = resolve_dos_name(dir + "QLOOK.HLP");
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return path.c_str();
        }
    }
    path.clear();
    return path.c_str();
}

}  // namespace qlook
