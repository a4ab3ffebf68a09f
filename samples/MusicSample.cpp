// The music level tool: the groove of content/music/groove.json (a MIDI file converted to
// MIDI-JSON) becomes a track of markers; a beat is generated from the same notes (kick, snare,
// hats and a bass line, synthesised) and played while the level player is told the play position
// every frame. Each marker the player hands over lights its line's pad and its note on the roll,
// in time with the beat. The track starts again at its end.
#include "samples/SampleRegistry.h"
#include "samples/SampleScene.h"

#include "core/ContentPath.h"
#include "music/MidiJson.h"
#include "music/MusicLevelPlayer.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderers.h"
#include "engine/ui/UiElements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using engine::Color;
using engine::Vector3;

namespace {

constexpr int kRate = 48000;

// Adds `clip` into `mix` from second `at`.
void MixIn(std::vector<float>& mix, const engine::AudioClip& clip, double at, float gain) {
    // Seconds become a sample index: at 48000 samples per second, 0.5 s starts at 24000. The
    // clip's samples are added one for one without resampling, so its rate has to be kRate too.
    const auto start = static_cast<size_t>(at * kRate);
    const std::vector<float>& s = clip.Samples();
    for (size_t i = 0; i < s.size() && start + i < mix.size(); ++i) {
        mix[start + i] += s[i] * gain;
    }
}

// The beat of the track: a drum or bass sound at every marker, all in one clip.
std::shared_ptr<const engine::AudioClip> GenerateBeat(const music::GameTrack& track) {
    namespace synth = engine::synth;
    // The extra second leaves room for sounds that ring on near the end: a track of 8 s gets
    // 432000 samples.
    std::vector<float> mix(static_cast<size_t>((track.duration + 1.0) * kRate), 0.f);
    const auto kick =
        synth::Sweep("Kick", 140.f, 45.f, 0.18f, synth::Wave::Sine, 0.9f, {0.002f, 0.05f, 0.6f, 0.1f});
    const auto snare = synth::NoiseBurst("Snare", 0.14f, 3, 0.5f, {0.001f, 0.03f, 0.3f, 0.1f});
    const auto hat = synth::NoiseBurst("Hat", 0.045f, 5, 0.25f, {0.001f, 0.01f, 0.2f, 0.03f});
    const auto openHat = synth::NoiseBurst("OpenHat", 0.2f, 7, 0.22f, {0.001f, 0.04f, 0.4f, 0.12f});
    for (const music::TrackGroup& group : track.groups) {
        const bool bass = group.name == "Bass";
        for (const music::TrackLine& line : group.trackList) {
            for (const music::TrackMarkerData& m : line.markers) {
                if (bass) {
                    // Equal temperament around note 69 at 440 Hz, doubling every 12 notes: note 57
                    // gives 220 Hz, note 33 gives 55 Hz.
                    const float hz = 440.f * std::pow(2.f, (static_cast<float>(m.midi) - 69.f) / 12.f);
                    const auto note =
                        synth::Tone("Bass", hz, std::max(0.1f, m.length), synth::Wave::Triangle, 0.5f);
                    MixIn(mix, *note, m.position, m.velocity);
                } else {
                    // Outside the bass group the note number alone picks the sound; anything but
                    // 36, 38 and 46 falls to the hat, so no marker stays silent for lack of a
                    // match.
                    const auto& clip = m.midi == 36   ? kick
                                       : m.midi == 38 ? snare
                                       : m.midi == 46 ? openHat
                                                      : hat;
                    MixIn(mix, *clip, m.position, m.velocity);
                }
            }
        }
    }
    // Overlapping sounds add up, so the sum can leave the range of -1 to 1. One factor scales the
    // whole mix, which keeps the balance between sounds: a peak of 1.9 halves everything. A silent
    // mix never reaches the division.
    float peak = 0.f;
    for (float v : mix) {
        peak = std::max(peak, std::fabs(v));
    }
    if (peak > 0.95f) {
        for (float& v : mix) {
            v *= 0.95f / peak;
        }
    }
    return std::make_shared<engine::AudioClip>("Groove", 1, kRate, std::move(mix));
}

// A coloured quad in the world.
engine::MeshRenderer& Quad(engine::Scene& scene, const std::string& name, Vector3 at, float w, float h,
                           Color c) {
    engine::GameObject& o = scene.CreateGameObject(name);
    o.GetTransform().SetPosition(at);
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.SetMesh(engine::primitives::Quad(w, h));
    r.SetSharedMaterial(engine::Material::Create(name, c, false));
    return r;
}

// Keeps its own clock and feeds it to the player; markers come back through the receiver, which
// marks pads and notes, and Update paints from those marks. Update uses the pointers unchecked, so
// the setup must fill them and the lists first and call Begin last.
class BeatDemo : public engine::Component {
public:
    struct Note {
        engine::MeshRenderer* quad;
        Color color;
        double position;
        bool delivered = false;
    };

    music::GameTrack track;
    music::MusicLevelPlayer* player = nullptr;
    engine::AudioSource* source = nullptr;
    engine::Text* status = nullptr;
    engine::Transform* playhead = nullptr;
    // pads, padColors and lastHit run in parallel, one entry per track line in the same order, and
    // share one index.
    std::vector<engine::MeshRenderer*> pads;
    std::vector<Color> padColors;
    std::vector<double> lastHit;
    std::vector<Note> notes;
    // The player is given this object's address, so it has to live as long as the player delivers
    // to it.
    music::MarkerEventDelegate receiver;
    float rollLeft = -2.7f, rollWidth = 6.4f;
    double time = 0.0;
    int delivered = 0;
    int lastCall = 0;

    // Call once: a second call would subscribe the handler again and count every marker twice.
    void Begin() {
        receiver.Subscribe([this](const std::vector<const music::TrackMarkerData*>& markers) {
            lastCall = static_cast<int>(markers.size());
            for (const music::TrackMarkerData* m : markers) {
                lastHit[static_cast<size_t>(m->id / 1000)] = time;
                notes[static_cast<size_t>(m->id % 1000)].delivered = true;
                ++delivered;
            }
        });
        Restart();
    }

    // Clears the clock and the marks before the player prepares the track again, then starts the
    // sound, so that clock and beat begin together.
    void Restart() {
        time = 0.0;
        delivered = 0;
        for (Note& n : notes) {
            n.delivered = false;
        }
        player->PrepareEvents(track, &receiver);
        if (source != nullptr) {
            source->Play();
        }
    }

    void Update() override {
        time += engine::Time::DeltaTime();
        if (time > track.duration + 0.5) {
            Restart();
        }
        // Comes after the clock moves, because the handler stamps lastHit with time, and before
        // the painting, so that markers handed over during this call show in the same frame.
        player->SetTimePosition(time);
        for (size_t k = 0; k < pads.size(); ++k) {
            // The glow falls in a straight line: 0.5 at 0.1 s after a hit, 0 from 0.2 s on.
            const float glow = std::max(0.f, 1.f - static_cast<float>(time - lastHit[k]) * 5.f);
            const Color c = padColors[k];
            // At rest a pad shows 35% of its colour, at full glow all of it plus 0.3 on each
            // channel: a red of 0.95 goes from about 0.33 to 1.25.
            pads[k]->GetMaterial().SetColor(engine::Material::kColor,
                                            Color{c.r * (0.35f + 0.65f * glow) + glow * 0.3f,
                                                  c.g * (0.35f + 0.65f * glow) + glow * 0.3f,
                                                  c.b * (0.35f + 0.65f * glow) + glow * 0.3f, 1.f});
        }
        for (Note& n : notes) {
            const float k = n.delivered ? 1.f : 0.35f;
            n.quad->GetMaterial().SetColor(engine::Material::kColor,
                                           Color{n.color.r * k, n.color.g * k, n.color.b * k, 1.f});
        }
        const float x = rollLeft + rollWidth * static_cast<float>(time / track.duration);
        Vector3 p = playhead->Position();
        // The clock runs half a second past the duration before the restart, so the playhead is
        // held at the right edge, x = 3.7.
        p.x = std::min(x, rollLeft + rollWidth);
        playhead->SetPosition(p);
        char text[128];
        std::snprintf(text, sizeof(text), "%.2f s of %.2f s: %d markers delivered (%d this frame)", time,
                      track.duration, delivered, lastCall);
        status->text = text;
    }
};

} // namespace

RACE_SAMPLE(MusicMarkers, "music", "Markers of a MIDI track fire in time with its generated beat") {
    SampleView view;
    view.cameraPosition = {0.f, 0.f, -10.f};
    view.lookAt = {0.f, 0.f, 0.f};
    view.orthographic = true;
    view.orthographicSize = 7.f;
    SampleFrame frame = BuildSampleFrame(scene, sample, view);

    music::GameTrack track;
    try {
        track = music::MidiJson::Load(ContentPath("music/groove.json")).ToGameTrack();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[Samples] ") + e.what());
        frame.status->text = "content/music/groove.json could not be read";
        return;
    }

    engine::GameObject& level = scene.CreateGameObject("MusicLevel");
    auto& source = level.AddComponent<engine::AudioSource>();
    source.SetClip(GenerateBeat(track));
    auto& player = level.AddComponent<music::MusicLevelPlayer>();
    player.Init();
    auto& demo = level.AddComponent<BeatDemo>();
    demo.player = &player;
    demo.source = player.TimelineDirector;
    demo.status = frame.status;

    const Color palette[] = {{0.95f, 0.35f, 0.3f, 1.f}, {0.95f, 0.8f, 0.3f, 1.f}, {0.35f, 0.8f, 0.95f, 1.f},
                             {0.6f, 0.95f, 0.45f, 1.f}, {0.8f, 0.5f, 0.95f, 1.f}, {0.95f, 0.55f, 0.8f, 1.f}};
    // One pad and one row of the roll per line; each marker's id tells its line and note.
    std::vector<music::TrackLine*> lines;
    for (music::TrackGroup& group : track.groups) {
        for (music::TrackLine& line : group.trackList) {
            // These point into track, so the ids set through them land in it; its groups and lines
            // must not be resized while the pointers are in use.
            lines.push_back(&line);
        }
    }
    // Counting at least one line keeps an empty track from dividing by zero; four lines give rows
    // 2 units high.
    const float rowHeight = 8.f / static_cast<float>(std::max<size_t>(1, lines.size()));
    int noteIndex = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const Color c = palette[k % std::size(palette)];
        const float y = 3.6f - rowHeight * static_cast<float>(k);
        demo.pads.push_back(
            &Quad(scene, "Pad " + lines[k]->name, {-3.3f, y, 0.f}, 0.8f, rowHeight * 0.8f, c));
        demo.padColors.push_back(c);
        demo.lastHit.push_back(-10.0);
        for (music::TrackMarkerData& m : lines[k]->markers) {
            m.id = static_cast<int>(k) * 1000 + noteIndex++;
            const float x = demo.rollLeft + demo.rollWidth * static_cast<float>(m.position / track.duration);
            // With a duration of 8 s, a note at 2 s lasting 0.25 s starts at x = -1.1 and is 0.2
            // wide; the minimum of 0.08 keeps very short notes visible.
            const float w = std::max(0.08f, demo.rollWidth * m.length / static_cast<float>(track.duration));
            demo.notes.push_back(
                {&Quad(scene, "Note", {x + w * 0.5f, y, 0.1f}, w, rowHeight * 0.6f, c), c, m.position});
        }
    }
    // Copied after the loop, because the handler decodes the ids written there; a copy made
    // earlier would lack them.
    demo.track = track;
    engine::GameObject& head = scene.CreateGameObject("Playhead");
    head.GetTransform().SetPosition({demo.rollLeft, -0.4f, -0.1f});
    auto& headRenderer = head.AddComponent<engine::MeshRenderer>();
    headRenderer.SetMesh(engine::primitives::Quad(0.05f, 8.6f));
    headRenderer.SetSharedMaterial(engine::Material::Create("Playhead", Color::White(), false));
    demo.playhead = &head.GetTransform();
    demo.Begin();
}
