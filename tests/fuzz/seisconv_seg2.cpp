// seisconv's SEG-2 reader on any bytes.
#include "tests/fuzz/fuzz_file.h"
#include "tests/fuzz/seisconv_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzsupport::write_input(data, size, ".sg2");
    std::string err;
    // read_everything takes over the reader and returns at once if it is null, so err goes unread.
    fuzzsupport::read_everything(seisconv::open_seg2(path, 1, err));
    return 0;
}
