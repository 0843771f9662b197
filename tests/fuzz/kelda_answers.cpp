// kelda's answer file (the dialogue read from standard input) on any bytes:
// every line taken as an answer and read as an integer and as a real, as
// the questions read them.
#include <cstdio>
#include <string>

#include "kelda/dialog.h"
#include "tests/fuzz/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzsupport::write_input(data, size, ".txt");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    for (int n = 0; n < 4096 && !std::feof(f); ++n) {
        const std::string answer = kelda::read_answer(f);
        (void)kelda::parse_int16(answer);
        (void)kelda::parse_real(answer);
    }
    std::fclose(f);
    return 0;
}
