// SPDX-License-Identifier: MIT
// Md5_digest and Md5_encode_string beside OpenSSL's EVP MD5. EVP's one-shot
// call is what a caller would write in their place; the reused-context run
// shows EVP without its per-call set-up.
#include "md5.h"
#include "md5_hex.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace
{

void md5_sizes(benchmark::internal::Benchmark *b)
{
    // MD5 pads with at least nine bytes, so 3 bytes take one block, 64 take two and 4096 take 65.
    // The small sizes therefore show the cost per call, the large ones the compression.
    for (int64_t size : {3, 64, 4096, 1 << 20}) {
        b->Arg(size);
    }
}

// No NUL inside, so the same bytes serve the string encoder.
std::string input(const benchmark::State &state)
{
    std::string text(static_cast<size_t>(state.range(0)), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('A' + i % 26);
    }
    return text;
}

void count_bytes(benchmark::State &state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Md5_digest(benchmark::State &state)
{
    const std::string text = input(state);
    unsigned char digest[MD5_DIGEST_SIZE];
    for (auto _ : state) {
        Md5_digest(text.data(), text.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    count_bytes(state);
}

void BM_evp_md5(benchmark::State &state)
{
    const std::string text = input(state);
    // EVP's bound for its largest digest; MD5 fills only the first 16 bytes, and len receives that
    // number.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    for (auto _ : state) {
        EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    count_bytes(state);
}

void BM_evp_md5_reused_ctx(benchmark::State &state)
{
    const std::string text = input(state);
    // The algorithm's lookup and the context's allocation happen once, before the loop, so neither
    // is timed. Both objects are owned here and are released after it.
    EVP_MD *md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    for (auto _ : state) {
        // Needed in every iteration: the final call ends the digest, and the context takes no more
        // data until it is initialised again.
        EVP_DigestInit_ex2(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, text.data(), text.size());
        EVP_DigestFinal_ex(ctx, digest, &len);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    count_bytes(state);
}

void BM_Md5_encode_string(benchmark::State &state)
{
    const std::string text = input(state);
    char out[64];
    for (auto _ : state) {
        // No length is passed, so the text has to end at its first NUL.
        Md5_encode_string(text.c_str(), out);
        benchmark::DoNotOptimize(out);
    }
    count_bytes(state);
}

// The same job through EVP: the string's length, the digest, then "%02x".
void BM_evp_md5_hex(benchmark::State &state)
{
    const std::string text = input(state);
    // The 16 digest bytes become 32 digits and a NUL, 33 bytes in all.
    char out[64];
    for (auto _ : state) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        const char *str = text.c_str();
        // The length is counted anew inside the timed loop, since the string encoder is not given
        // it either.
        EVP_Digest(str, std::char_traits<char>::length(str), digest, &len, EVP_md5(), nullptr);
        for (unsigned int i = 0; i < len; ++i) {
            // Size 3 holds two digits and a NUL. Each pass overwrites the NUL before it, and the
            // last one stays at out[32].
            std::snprintf(&out[2 * i], 3, "%02x", digest[i]);
        }
        benchmark::DoNotOptimize(out);
    }
    count_bytes(state);
}

} // namespace

BENCHMARK(BM_Md5_digest)->Apply(md5_sizes);
BENCHMARK(BM_evp_md5)->Apply(md5_sizes);
BENCHMARK(BM_evp_md5_reused_ctx)->Apply(md5_sizes);
BENCHMARK(BM_Md5_encode_string)->Apply(md5_sizes);
BENCHMARK(BM_evp_md5_hex)->Apply(md5_sizes);
