#pragma once
// A racer's hair: chains of physics pieces hanging from the head. Each chain (Hair) is a clasp fixed
// to the skull, a row of capsule-shaped segments and a heavier end clasp, each piece joined to the
// next by a configurable joint; a line renderer draws a strand through the pieces after every frame
// (HairStrand). Segments are inserted at the root (growth) and removed at the tip (shrink), the
// joint anchors tweened so that the chain lengthens and shortens without snapping. GravityHair
// groups the strands of one racer; the racer's controller resets it at each new game, which
// rebuilds every strand with 2 segments.
//
// Pieces lie end to end along their local x axes: a piece's joint has its anchor at its right end
// (RightLength, 0, 0) and its connected anchor at the next piece's left end (-LeftLength, 0, 0).
// Links are raw pointers between pieces of one chain; a piece that goes away unlinks itself, and
// every walk along the links stops on a loop (measures give -1, searches none).
//
// Contents: LinkablePiece, HairSegment, Clasp, Hair, HairLineRenderer, HairStrand, GravityHair,
// BuildGravityHair.

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Scene.h"
#include "engine/render/LineRenderer.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class ConfigurableJoint;
class Material;
class Rigidbody;
} // namespace engine

// A link of a chain: a component on an object with a rigid body and a configurable joint (the
// joint that links it to Next).
class LinkablePiece : public engine::Component {
public:
    // The piece towards the skull / towards the tip; nullptr at the chain's ends.
    LinkablePiece* Previous() const { return _previous; }
    void SetPrevious(LinkablePiece* piece) { _previous = piece; }
    LinkablePiece* Next() const { return _next; }
    void SetNext(LinkablePiece* piece) { _next = piece; }

    float Length = 0.5f;   // along the piece's local x axis
    bool Deleting = false; // the piece is being removed

    // --- Virtual operations, in slot order ---
    virtual float LeftLength() const { return Length * 0.5f; }
    virtual float RightLength() const { return Length * 0.5f; }
    // Creation hook: looks the joint and the body up.
    void Awake() override;
    // Physics-step hook: an attached piece's motion is damped (x 0.95 per step).
    void FixedUpdate() override;
    // Leaves the chain (its neighbours are joined over linkTime), unjointed, kinematic, its tweens
    // killed. Nothing while Deleting.
    virtual void DetachWithoutDeleting(float linkTime);

    bool Attached() const { return _previous != nullptr || _next != nullptr; }
    engine::ConfigurableJoint* Joint();
    engine::Rigidbody* Rigidbody() { return GetRigidbody(); }
    engine::Rigidbody* GetRigidbody();

    // Inserts this piece after `previous` (inside the chain when `previous` has a Next): placed at
    // previous's joint anchor, collapsed there, opening over linkTime. Throws std::logic_error
    // "Trying to insert a Linkable Piece that is already attached. Detach it first." when this
    // piece is linked, and "Trying to insert a Linkable Piece after a non-existant piece." when
    // `previous` is nullptr.
    void InsertAfter(LinkablePiece* previous, float linkTime);
    // InsertAfter(next's Previous) (the same errors).
    void InsertBefore(LinkablePiece* next, float linkTime);
    // Joints this piece to `next` (nullptr: to nothing), its connected anchor moving from where this
    // piece's right end is now to next's left end over linkTime (at once for about 0).
    void AttachNext(LinkablePiece* next, float linkTime);
    // Deleting: both joint points of the piece close over linkTime, then its neighbours are joined
    // and its object destroyed. Nothing while Deleting.
    void ShrinkToNothing(float linkTime);
    // Deleting: its neighbours are joined over linkTime, it goes kinematic and unjointed, shrinks to
    // nothing in 0.5 s and is destroyed. Nothing while Deleting.
    void Delete(float linkTime);

    // The ends of the chain; nullptr when a piece repeats (a loop).
    LinkablePiece* GetFirstPiece();
    LinkablePiece* GetLastPiece();
    // All pieces from the first to the last; nullopt on a loop.
    std::optional<std::vector<LinkablePiece*>> GetFullList();
    // Element (count - 1) / 2 of the full list; nullptr on a loop.
    LinkablePiece* GetMiddleOrLeftOfMiddlePiece();
    void SetKinematic(bool flag);

    void OnDestroy() override;
    ~LinkablePiece() override;

protected:
    // The id of the piece's tweens: its object.
    void KillTweens();
    // Tweens `joint`'s anchor (or connected anchor) to `end`; linked to this piece's life, and
    // writing nothing once the joint's object is gone.
    engine::Tween TweenAnchor(engine::ConfigurableJoint& joint, bool connected, const engine::Vector3& end,
                              float duration);

private:
    // Clears the neighbours' pointers to this piece (and its own).
    void Unlink();

    LinkablePiece* _previous = nullptr;
    LinkablePiece* _next = nullptr;
    engine::ConfigurableJoint* _joint = nullptr; // looked up at creation and on demand
    engine::Rigidbody* _rigidbody = nullptr;
    bool _afterSuccess = false; // nothing sets it
    bool _created = false;      // the creation hook ran
};

// A hair segment: a capsule drawn as two spheres and a cylinder between them.
class HairSegment : public LinkablePiece {
public:
    // --- Editor-set ---
    engine::Transform* StartSphere = nullptr;
    engine::Transform* EndSphere = nullptr;
    engine::Transform* Cylinder = nullptr;

    // Length becomes `length` at once; the shape follows at once (time <= 0) or over `time` s with
    // a sinusoidal ease-in-out.
    void SetLength(float length, float time);
    engine::Routine SetLengthRoutine(float from, float to, float time);
    // Spheres at -length/2 and length/2 along x, cylinder y scale length/2.
    void SetLengthInternal(float length);
    void SetMaterial(std::shared_ptr<engine::Material> material);
    void OnStringMaterialChanged(std::shared_ptr<engine::Material> material) {
        SetMaterial(std::move(material));
    }
    // The segment's length as drawn (follows SetLength's animation).
    float ShownLength() const { return _shownLength; }

private:
    float _shownLength = 0.f;
    engine::RoutineHandle _lengthRoutine;
};

// The skull's and the tip's pieces.
class Clasp : public LinkablePiece {};

// One chain.
class Hair : public engine::Component {
public:
    // --- Editor-set ---
    engine::Template HairSegmentPrefab; // builds an object with a HairSegment
    Clasp* SkullClasp = nullptr;
    Clasp* FloorClasp = nullptr;
    float HairSegmentLength = 0.5f;

    void Init() {}
    void Reset() { DeleteHair(); }
    // Every segment under this object destroyed (unlinked first), the floor clasp detached, both
    // clasps deactivated.
    void DeleteHair();
    // Both clasps active; segmentCount segments of HairSegmentLength from the skull clasp, named
    // "HairSegment0", "HairSegment1", ..., then the floor clasp (dynamic) after them.
    void CreateHair(int segmentCount);
    // Sum of the lengths from the skull clasp, the chain's last piece excluded; -1 on a loop.
    float GetLength();
    // Links from the skull clasp to the chain's end, minus 1 (with both clasps: the segments);
    // -1 on a loop.
    int GetCount();
    // The strand's points: n per piece from the skull clasp up to the floor clasp (excluded),
    // interpolated towards the next piece. The list is reused from call to call (valid until the
    // next); n <= 0 gives an empty list.
    const std::vector<engine::Vector3>& GetHairPositions(int interpolations);
    bool GrowAndCheckIfMaxLength(int maxSegments, bool growAndReplace);
    void Grow();
    void AddHairSegment(float length, LinkablePiece* insertAfterPiece, float linkTime);
    // The segment next to the skull / before the floor clasp shrinks away over 0.5 s (linkTime is
    // not used); never a clasp, never the chain's only end.
    void RemoveHairSegmentFromSkull(float linkTime);
    void RemoveHairSegmentFromEnd(float linkTime);
    void DeleteHairSegment(bool fromSkull);
    void DeleteHairFromSkull();
    void DeleteHairFromEnd();
    // Position from the skull clasp (0); -1 on a loop; when absent, the number of pieces minus 2.
    int IndexOf(const HairSegment* hairSegment);

private:
    // A new segment from the template under this object; nullptr (logged) when it has none.
    HairSegment* MakeSegment();

    std::vector<engine::Vector3> _hairPositions;
    float _speed = 0.5f; // not read
};

// The drawing of one strand.
class HairLineRenderer : public engine::Component {
public:
    engine::LineRenderer* LineRenderer = nullptr; // editor-set

    void Reset();
    void Init(std::shared_ptr<engine::Material> material);
    void UpdateLineRenderer(const std::vector<engine::Vector3>& points);
};

// A chain and its drawing. The drawn points are worked out when the line is read (drawn, or asked
// for), as of that moment: a frame that draws nothing costs the strand nothing.
class HairStrand : public engine::Component, public engine::LinePointSource {
public:
    // --- Editor-set ---
    Hair* HairPhysics = nullptr;
    ::HairLineRenderer* HairLineRenderer = nullptr;
    engine::Transform* StartTransform = nullptr; // where the drawn strand starts

    // The number of segments the strand believes it has.
    int Length() const { return _length; }
    bool IsResetting() const { return _resetting; }

    void Init(int length, std::shared_ptr<engine::Material> material);
    void Grow();
    void Shrink(bool spawnPickup);
    // Tears the chain down and, for k > 0, builds it again with k segments; drawn again 0.1 s later.
    void Reset(int growStartingHairLength);
    // After every frame's updates: the line is due to show the strand through its start and the
    // chain's points.
    void LateUpdate() override;
    // The line's points: the start, then the chain's, without exact duplicates.
    void FillLinePoints(std::vector<engine::Vector3>& points) override;
    // A strand that stops keeps the line of its last frame.
    void OnDisable() override;

private:
    int _length = 0;
    bool _resetting = false;
    // The drawing's points by a hash of their coordinates, for the removal of exact duplicates:
    // a slot holds the drawing's stamp (high 16 bits) and the point's index + 1 (low 16 bits).
    std::array<uint32_t, 256> _pointSlots{};
    uint16_t _pointStamp = 0;
};

// All strands of a racer.
class GravityHair : public engine::Component {
public:
    std::vector<HairStrand*> HairStrands;            // editor-set
    int Length = 6;                                  // segments per strand at creation
    std::shared_ptr<engine::Material> TrailMaterial; // of the drawn strands; editor-set

    // Every strand's Init. Runs at creation: when the object first becomes active in an activated
    // scene, so that every piece of the strands has had its own creation first (a scene that is
    // still loading creates its objects only when it is activated). The builder wires the strands
    // before activating the object.
    void Init();
    void Awake() override;
    // Every strand rebuilt with 2 segments.
    void Reset();
    // The development keys, in every build: "=" grows every strand, "-" shrinks every strand.
    void Update() override;
};

// A racer's hair: `strandCount` strands whose skull clasps sit under `head` (spread across it,
// hanging down) and whose chains live under `holder`, which must not move with the racer (the
// chains' dynamic pieces would be carried along). The strands are drawn as lines of `material`;
// the pieces carry no meshes. The skull clasps sit on a new child "Hair" of `head`; the GravityHair
// on a new child "GravityHair" of `holder`, made after the chains, so that it is created after all
// of their pieces, and it is initialised at its creation (at once in an activated scene).
GravityHair& BuildGravityHair(engine::Scene& scene, engine::Transform& head, engine::Transform& holder,
                              int strandCount, std::shared_ptr<engine::Material> material);
