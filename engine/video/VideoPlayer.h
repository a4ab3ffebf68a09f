#pragma once
// Plays the picture of a video file (any container and codec FFmpeg's libraries read) into a
// texture that the UI can show (Sprite with a texture). Playback runs on the time it is given
// (Advance), so the owner chooses real time (an ad plays on while the game is paused) or game time.
// The sound track is not played.
//
//   engine::VideoPlayer player;
//   if (!player.Open(path)) return;   // logged: missing file, no video stream, unknown codec
//   player.Play();
//   player.Advance(Time::UnscaledDeltaTime()); // each frame; the texture shows the frame due
//
// FFmpeg types stay in the .cpp.

#include <memory>
#include <string>

namespace engine {

class Texture;

class VideoPlayer {
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Opens a file and shows its first frame. False (logged) when it cannot be played; the player
    // is then closed.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;

    // Seconds of the whole clip (0 when closed).
    double Length() const;
    // Seconds played.
    double Time() const;
    bool IsPlaying() const { return _playing; }
    // The clip has been played to its end.
    bool IsFinished() const;
    // Plays from where it stands (the start after Open or Stop).
    void Play();
    // Stops and goes back to the start.
    void Stop();
    // Moves playback on by `seconds` while playing and decodes the frame then due. Returns whether
    // the picture changed.
    bool Advance(double seconds);

    // The picture (the clip's size); nullptr when closed.
    const std::shared_ptr<Texture>& texture() const { return _texture; }
    int Width() const;
    int Height() const;

private:
    struct Impl;
    bool DecodeNext(); // one more frame into the picture; false at the end
    bool Rewind();
    std::unique_ptr<Impl> _impl;
    std::shared_ptr<Texture> _texture;
    bool _playing = false;
};

} // namespace engine
