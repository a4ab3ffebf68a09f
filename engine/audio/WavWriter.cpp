/*
 * Converts float samples to 16-bit PCM and stores them as a WAV file. Open writes a header whose
 * data size is zero, Write appends samples and counts frames, and Close seeks back to write the
 * header again with the final size. A failed write sets _failed, which lasts until the next Open
 * and turns the result of Close false.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Stores the low byte first whatever the host's byte order, as WAV requires: 44100 (0xAC44)
// becomes 44 AC 00 00.
void PutU32(unsigned char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xffu);
    }
}
void PutU16(unsigned char* at, uint16_t v) {
    at[0] = static_cast<unsigned char>(v & 0xffu);
    at[1] = static_cast<unsigned char>((v >> 8) & 0xffu);
}

constexpr int kHeaderBytes = 44;

} // namespace

WavWriter::~WavWriter() {
    Close();
}

bool WavWriter::Open(const std::string& path, int sampleRate, int channels) {
    Close();
    _file = std::fopen(path.c_str(), "wb");
    if (_file == nullptr) {
        return false;
    }
    _path = path;
    _sampleRate = sampleRate;
    _channels = channels;
    _frames = 0;
    _failed = false;
    WriteHeader(0);
    return !_failed;
}

void WavWriter::WriteHeader(uint32_t dataBytes) {
    std::array<unsigned char, kHeaderBytes> h{};
    const auto blockAlign = static_cast<uint16_t>(_channels * 2);
    std::copy_n("RIFF", 4, h.begin());
    // This size leaves out the tag and the field itself, 8 bytes, so 36 of the 44 header bytes
    // count.
    PutU32(&h[4], 36u + dataBytes);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    PutU32(&h[16], 16u); // PCM format block
    PutU16(&h[20], 1u);  // integer PCM
    PutU16(&h[22], static_cast<uint16_t>(_channels));
    PutU32(&h[24], static_cast<uint32_t>(_sampleRate));
    PutU32(&h[28], static_cast<uint32_t>(_sampleRate) * blockAlign);
    PutU16(&h[32], blockAlign);
    PutU16(&h[34], 16u);
    std::copy_n("data", 4, h.begin() + 36);
    PutU32(&h[40], dataBytes);
    _failed = _failed || std::fwrite(h.data(), 1, h.size(), _file) != h.size();
}

void WavWriter::Write(const float* samples, int frames) {
    if (_file == nullptr || frames <= 0) {
        return;
    }
    std::array<unsigned char, 2048> block{};
    const size_t values = static_cast<size_t>(frames) * static_cast<size_t>(_channels);
    size_t done = 0;
    while (done < values) {
        // A block holds 1024 two-byte values, so 3000 values go out as 1024, 1024 and 952.
        const size_t n = std::min(values - done, block.size() / 2);
        for (size_t i = 0; i < n; ++i) {
            const float v = std::clamp(samples[done + i], -1.f, 1.f);
            // Clamped input gives -32767 to 32767, which fits int16_t at both ends.
            const auto s = static_cast<int16_t>(std::lround(v * 32767.f));
            PutU16(&block[2 * i], static_cast<uint16_t>(s));
        }
        _failed = _failed || std::fwrite(block.data(), 1, 2 * n, _file) != 2 * n;
        done += n;
    }
    _frames += frames;
}

bool WavWriter::Close() {
    if (_file == nullptr) {
        return true;
    }
    const int64_t bytes = _frames * _channels * 2;
    // The header's sizes have 32 bits, so longer data is capped; subtracting 44 keeps
    // WriteHeader's 36 + dataBytes from wrapping.
    const auto dataBytes =
        static_cast<uint32_t>(std::min<int64_t>(bytes, std::numeric_limits<uint32_t>::max() - kHeaderBytes));
    if (std::fseek(_file, 0, SEEK_SET) == 0) {
        WriteHeader(dataBytes);
    } else {
        _failed = true;
    }
    // fclose stands first so that it runs even after an earlier failure; it also flushes buffered
    // data, which can fail.
    _failed = std::fclose(_file) != 0 || _failed;
    _file = nullptr;
    return !_failed;
}

} // namespace engine
