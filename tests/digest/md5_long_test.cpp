// SPDX-License-Identifier: MIT
// MD5 of one buffer whose bit count does not fit 32 bits, against OpenSSL:
// 2^29 bytes and more are 2^32 bits and more, so the high word of the count
// takes the bits that len * 8 pushes out of the low one in a single update.
// The buffer is anonymous memory never written, so every page of it is the
// kernel's one zero page and the test needs no more memory than a short one.
#include "md5.h"
#include "md5_oracle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace
{

TEST(Md5Long, OneBufferPast2To32BitsAsEvp)
{
    const size_t len = (size_t{1} << 29) + 3;
    void *zeros = mmap(nullptr, len, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(zeros, MAP_FAILED);

    std::array<unsigned char, MD5_DIGEST_SIZE> digest{};
    EXPECT_EQ(Md5_digest(zeros, len, digest.data()), 0);
    EXPECT_EQ(digest, evp_md5(zeros, len));

    EXPECT_EQ(munmap(zeros, len), 0);
}

} // namespace
