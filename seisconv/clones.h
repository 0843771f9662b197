// SEISCONV_CLONES marks a sample loop that gets a second, AVX2 copy besides
// the plain one, chosen when the program starts.  Only loops whose results
// are the same bits either way (the same operations on each sample, no fused
// multiply-add) carry it.  Sanitizer builds keep the plain copy.
#pragma once

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define SEISCONV_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SEISCONV_CLONES
#endif
