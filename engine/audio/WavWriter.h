#pragma once
// Writes a stereo stream of float samples to a WAV file as 16-bit PCM, block by block, so that a
// long recording never sits whole in memory. The header's sizes are written when the file is
// closed; a file left by a killed process still holds its samples and plays as far as it got in
// most players.

#include <cstdint>
#include <cstdio>
#include <string>

namespace engine {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or truncates) the file; false when it cannot be written.
    bool Open(const std::string& path, int sampleRate, int channels = 2);
    // Appends `frames` frames of interleaved samples (clipped to -1..1).
    void Write(const float* samples, int frames);
    // Patches the header's sizes and closes; false when a write failed on the way.
    bool Close();

    bool IsOpen() const { return _file != nullptr; }
    int64_t FramesWritten() const { return _frames; }
    const std::string& Path() const { return _path; }

private:
    void WriteHeader(uint32_t dataBytes);

    std::FILE* _file = nullptr;
    std::string _path;
    int _sampleRate = 0;
    int _channels = 2;
    int64_t _frames = 0;
    bool _failed = false;
};

} // namespace engine
