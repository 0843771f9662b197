// seisconv's SU reader, both byte orders, on any bytes.
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/seisconv_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzsupport::write_input(data, size, ".su");
    std::string err;
    for (bool big : {true, false}) fuzzsupport::read_everything(seisconv::open_su(path, big, err));
    fuzzsupport::read_everything(seisconv::open_reader(path, 1, err));
    return 0;
}
