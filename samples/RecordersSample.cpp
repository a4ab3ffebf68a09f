// The event recorder and the past recorder: a combo counter over the last 1.5 s of game time, and
// a ball whose trail of positions is drawn and followed by a cube two units of path behind it.
// Clicks (or the HIT button) record hits; a drummer records bursts of its own so the counter moves
// without a player; NEW GAME puts the game clock back to 0, which frees every recorded hit.
#include "samples/SampleRegistry.h"
#include "samples/SampleScene.h"

#include "core/data/CoreData.h"
#include "core/data/EventRecorder.h"
#include "core/data/PastRecorder.h"

#include "engine/base/Time.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Primitives.h"
#include "engine/ui/UiElements.h"

#include <cmath>
#include <cstdio>
#include <vector>

using engine::Color;
using engine::GameObject;
using engine::Vector3;

namespace {

// Sets both the recorder's capacity and the number of circles on screen, so that each slot has its
// image.
constexpr int kSlots = 10;
constexpr float kKeepSecs = 3.f;
// Shorter than kKeepSecs, so a hit is still recorded for as long as it can count in the combo.
constexpr float kComboWindowSecs = 1.5f;
constexpr float kTrailLength = 9.f;
constexpr float kFollowerBehind = 2.f;

// Update runs the whole cycle: move the ball, extend the trail, place the follower, record hits,
// let the recorder update, then show. Ball and drummer run on the time since level load, the ages
// of hits on the recorder's game clock. The class also serves the line renderer as the source of
// its points.
class RecordersDemo : public engine::Component, public engine::LinePointSource {
public:
    EventRecorder* recorder = nullptr;
    PastRecorder* trail = nullptr;
    SampleGameClock* clock = nullptr;
    engine::Transform* ball = nullptr;
    engine::Transform* follower = nullptr;
    engine::LineRenderer* line = nullptr;
    engine::Text* combo = nullptr;
    engine::Text* status = nullptr;
    std::vector<engine::Image*> slotImages;

    void Update() override {
        const float t = static_cast<float>(engine::Time::TimeSinceLevelLoad());
        const Vector3 p(2.1f * std::sin(t * 0.9f), 0.4f, 2.6f * std::sin(t * 1.7f) + 0.8f);
        ball->SetPosition(p);
        // Done before the follower is placed, so that its spot is looked up on a trail that
        // already knows this frame's position.
        trail->UpdateNewPosition(p);
        follower->SetPosition(trail->GetPosAtDist(kFollowerBehind, trail->allPos.front()));
        line->SetPointsDue(this);

        // The drummer: a hit every 0.3 s during the first 1.8 s of every 4 s.
        const float beat = std::fmod(t, 4.f);
        // The burst is cut into steps 0 to 5 and a hit falls when the step changes; at 0.7 s the
        // step is 2. The frame rate does not alter the count unless a long frame skips a step:
        // going from 1 to 3 gives one hit.
        if (beat < 1.8f && std::floor(beat / 0.3f) != _lastBeat) {
            _lastBeat = std::floor(beat / 0.3f);
            Hit();
        } else if (beat >= 1.8f) {
            // No step is -1, so the first step of the next burst counts as a change.
            _lastBeat = -1.f;
        }
        if (PointerPressedInWorld()) {
            Hit();
        }
        // Runs after the new hits and before Show, so the display reads the slots as the
        // recorder's update left them.
        recorder->DoUpdate();
        Show();
    }

    void Hit() {
        // A full recorder logs and drops the hit; the sample keeps the log quiet by asking first.
        for (const EventToRecord& slot : recorder->Slots()) {
            if (slot.IsFree()) {
                // One free slot is enough: the return keeps the same hit from being recorded again
                // for each further free slot.
                recorder->RecordEventNow(EnumEventToRecord::HitCombo);
                return;
            }
        }
        _dropped++;
    }

    void FillLinePoints(std::vector<Vector3>& points) override {
        // Replaces whatever the buffer held, in the trail's own order, so the line's start width
        // and colour go with allPos.front().
        points.assign(trail->allPos.begin(), trail->allPos.end());
    }

private:
    void Show() {
        const int streak = recorder->CheckEventStreakLastXSecs(EnumEventToRecord::HitCombo, kComboWindowSecs);
        char text[96];
        std::snprintf(text, sizeof(text), "COMBO x%d", streak);
        combo->text = text;
        combo->color = streak >= 4 ? Color{1.f, 0.45f, 0.2f, 1.f} : Color{1.f, 1.f, 1.f, 1.f};
        const float clockNow = EventRecorder::GameClock();
        std::snprintf(text, sizeof(text), "clock %.1f s  trail %d points, %.1f long  dropped %d", clockNow,
                      trail->NbRecords(), trail->DistPast(), _dropped);
        status->text = text;
        const auto& slots = recorder->Slots();
        for (size_t i = 0; i < slotImages.size() && i < slots.size(); ++i) {
            if (slots[i].IsFree()) {
                slotImages[i]->color = {0.3f, 0.32f, 0.38f, 1.f};
            } else {
                // Fresh hits are bright; they fade towards the keeping time.
                const float age = (clockNow - slots[i].timeGameRecorded) / kKeepSecs;
                // Brightness falls from 1 to 0.3: a hit 1.5 s old has an age of 0.5 and a k of
                // 0.65. The clamp matters when the game clock is set back, since a slot still
                // filled would then have a negative age.
                const float k = 1.f - std::fmin(std::fmax(age, 0.f), 1.f) * 0.7f;
                slotImages[i]->color = {1.f * k, 0.75f * k, 0.15f * k, 1.f};
            }
        }
    }

    // Step of the burst that last gave a hit; -1 between bursts.
    float _lastBeat = -1.f;
    int _dropped = 0;
};

} // namespace

RACE_SAMPLE(Recorders, "recorders", "A combo of the last 1.5 s and a trail of past positions") {
    SampleView view;
    view.cameraPosition = {0.f, 8.f, -6.5f};
    view.lookAt = {0.f, 0.f, 0.8f};
    SampleFrame frame = BuildSampleFrame(scene, sample, view);

    GameObject& floor = engine::CreatePrimitive(scene, engine::PrimitiveType::Plane, "Floor",
                                                engine::Material::Create("Floor", {0.28f, 0.33f, 0.4f, 1.f}));
    floor.GetTransform().SetLocalScale(Vector3(1.2f));
    GameObject& ball = engine::CreatePrimitive(scene, engine::PrimitiveType::Sphere, "Ball",
                                               engine::Material::Create("Ball", {1.f, 0.3f, 0.25f, 1.f}));
    ball.GetTransform().SetLocalScale(Vector3(0.7f));
    GameObject& follower =
        engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "Follower",
                                engine::Material::Create("Follower", {0.3f, 0.9f, 0.5f, 1.f}));
    follower.GetTransform().SetLocalScale(Vector3(0.5f));

    GameObject& recorderObject = scene.CreateGameObject("Recorders");
    auto& recorder = recorderObject.AddComponent<EventRecorder>();
    recorder.InitRecord(kKeepSecs, kSlots);
    auto& trail = recorderObject.AddComponent<PastRecorder>();
    trail.showDebug = true;
    trail.StartRecordPositions(kTrailLength);
    // Gives the trail a past before the first Update; the height of 0.4 is the one the ball moves
    // at.
    trail.GeneratePositionsAfterTeleport({0.f, 0.4f, 0.5f});
    auto& line = recorderObject.AddComponent<engine::LineRenderer>();
    line.startWidth = 0.05f;
    line.endWidth = 0.3f;
    line.startColor = {0.3f, 0.6f, 1.f, 0.f};
    line.endColor = {0.4f, 0.8f, 1.f, 1.f};

    CoreData& catalogue = AddSampleCatalogue(scene);
    auto& demo = recorderObject.AddComponent<RecordersDemo>();
    demo.recorder = &recorder;
    demo.trail = &trail;
    // The clock is a component on the catalogue's object, so the catalogue has to be added before
    // this lookup.
    demo.clock = catalogue.GetGameObject().GetComponent<SampleGameClock>();
    demo.ball = &ball.GetTransform();
    demo.follower = &follower.GetTransform();
    demo.line = &line;
    demo.status = frame.status;

    GameObject& canvas = *frame.canvas;
    demo.combo = &SampleLabel(scene, "Combo", canvas, {0.5f, 1.f}, {0.f, -300.f}, {900.f, 140.f}, "", 120.f);
    GameObject& row = SampleUi(scene, "Slots", canvas, {0.5f, 1.f}, {0.f, -450.f}, {1000.f, 80.f});
    for (int i = 0; i < kSlots; ++i) {
        // A pitch of 97 with circles 72 wide leaves gaps of 25; the tenth is placed at 25 + 97 * 9
        // = 898 in a row 1000 wide.
        GameObject& slot = SampleUi(scene, "Slot", row, {0.f, 0.5f},
                                    {25.f + 97.f * static_cast<float>(i), 0.f}, {72.f, 72.f});
        auto& image = slot.AddComponent<engine::Image>();
        image.sprite = {"Circle"};
        // The circles only display, so they must not catch the pointer.
        image.raycastTarget = false;
        demo.slotImages.push_back(&image);
    }
    engine::Button& hit = SampleButton(scene, "HitButton", canvas, {0.f, 0.f}, {60.f, 60.f}, {420.f, 160.f},
                                       "HIT", {0.9f, 0.45f, 0.15f, 1.f});
    hit.onClick.Subscribe([&demo] { demo.Hit(); });
    engine::Button& newGame =
        SampleButton(scene, "NewGameButton", canvas, {1.f, 0.f}, {-60.f, 60.f}, {420.f, 160.f}, "NEW GAME");
    newGame.onClick.Subscribe([&demo] { demo.clock->NewGame(); });
}
