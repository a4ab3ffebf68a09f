// The racers' hair: chain pieces, segments, chains, their drawing, and the builder of a racer's hair.
//
// [SECTION] LinkablePiece
// [SECTION] HairSegment
// [SECTION] Hair
// [SECTION] Drawing and strands
// [SECTION] Building a racer's hair
#include "game/race/GravityHair.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Renderers.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenManager.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

using engine::Vector3;

namespace {

// A factor per step, not per second: after 50 steps about 8% of the speed is left (0.95 to the
// 50th power), so another physics step length changes how fast the hair calms.
constexpr float kDamping = 0.95f;      // per physics step, of an attached piece's motion
constexpr float kPieceLinkTime = 0.5f; // building, growing and shrinking chains
constexpr float kDeleteScaleSecs = 0.5f;
constexpr float kRedrawDelaySecs = 0.1f; // after a strand's reset
constexpr int kDrawInterpolations = 5;

constexpr const char* kAlreadyAttached =
    "Trying to insert a Linkable Piece that is already attached. Detach it first.";
constexpr const char* kNoPrevious = "Trying to insert a Linkable Piece after a non-existant piece.";

// Tweens and sequences in this file take their id from here, so one Kill on an object's id stops
// its anchor tweens, its shrinking and its delayed callbacks together.
engine::TweenId IdOf(const engine::GameObject& object) {
    return engine::TweenId::Object(&object);
}

// The n-th ancestor's name, or "none".
std::string AncestorName(const engine::Transform& t, int n) {
    // With n = 0 this is the object itself. A walk that passes the root stops on null, so a depth
    // greater than the hierarchy gives "none".
    const engine::Transform* a = &t;
    for (int i = 0; i < n && a != nullptr; ++i) {
        a = a->Parent();
    }
    return a != nullptr ? a->GetGameObject().Name() : std::string("none");
}

// Walks `step` from `start` to the end; nullptr when a piece repeats (tortoise and hare, so that
// the walk allocates nothing).
template <class Step> LinkablePiece* EndOf(LinkablePiece* start, Step step) {
    // The fast pointer takes two steps for each one of the slow pointer, and only the fast one can
    // meet the end, because the slow one treads where it has already been. In a ring A, B, C
    // started at A the pairs (slow, fast) are (B, C), (C, B), (A, A): they meet and the answer is
    // nullptr. A straight chain returns its last piece, and a lone piece returns itself.
    LinkablePiece* slow = start;
    LinkablePiece* fast = start;
    while (true) {
        LinkablePiece* next = step(fast);
        if (next == nullptr) {
            return fast;
        }
        fast = next;
        next = step(fast);
        if (next == nullptr) {
            return fast;
        }
        fast = next;
        slow = step(slow);
        if (slow == fast) {
            return nullptr;
        }
    }
}

// A piece's world position: its transform's, which the physics writes after every step. (The
// strand's holder stays put, so the pieces' parent keeps its composed pose.)
Vector3 PiecePosition(LinkablePiece& piece) {
    return piece.GetTransform().Position();
}

// Equal coordinates give equal hashes: a zero of either sign counts as +0, as == has them.
size_t PointHash(const Vector3& p) {
    // The bit pattern is copied with memcpy because reading a float through an integer pointer is
    // undefined behaviour.
    auto bits = [](float f) {
        uint32_t b = 0;
        const float v = f == 0.f ? 0.f : f;
        std::memcpy(&b, &v, sizeof b);
        return static_cast<size_t>(b);
    };
    // The caller keeps just the low bits of the hash, while round coordinates have mostly zeros in
    // their low mantissa bits. Folding the upper bits down lets them take part in choosing the
    // slot.
    const size_t h = bits(p.x) * 73856093u ^ bits(p.y) * 19349663u ^ bits(p.z) * 83492791u;
    return h ^ (h >> 16);
}

LinkablePiece* NextOf(LinkablePiece* p) {
    return p->Next();
}
LinkablePiece* PreviousOf(LinkablePiece* p) {
    return p->Previous();
}

} // namespace

// [SECTION] LinkablePiece ------------------------------------------------------------------------

void LinkablePiece::Awake() {
    // InsertAfter reads this flag to tell a piece that has no joint from one whose lookup has not
    // happened yet.
    _created = true;
    _joint = GetGameObject().GetComponent<engine::ConfigurableJoint>();
    _rigidbody = GetGameObject().GetComponent<engine::Rigidbody>();
}

// Bleeds off a fixed share of linear and angular speed at each physics step so that the chain
// settles. Pieces outside a chain are left alone, and so are kinematic ones, such as the skull
// clasp, which follow their transform and not their velocity.
void LinkablePiece::FixedUpdate() {
    if (!Attached()) {
        return;
    }
    engine::Rigidbody* rb = GetRigidbody();
    if (rb != nullptr && !rb->IsKinematic()) {
        rb->SetVelocity(rb->Velocity() * kDamping);
        rb->SetAngularVelocity(rb->AngularVelocity() * kDamping);
    }
}

// Looks the joint up on demand, so that a piece can be linked before its Awake. A missing joint is
// not remembered: each call searches again, and callers must cope with null.
engine::ConfigurableJoint* LinkablePiece::Joint() {
    if (_joint == nullptr) {
        _joint = GetGameObject().GetComponent<engine::ConfigurableJoint>();
    }
    return _joint;
}

engine::Rigidbody* LinkablePiece::GetRigidbody() {
    if (_rigidbody == nullptr) {
        _rigidbody = GetGameObject().GetComponent<engine::Rigidbody>();
    }
    return _rigidbody;
}

// Stops what this piece started, including the tween it runs on the previous piece's joint, since
// TweenAnchor files tweens under the piece that asks and not under the joint's owner.
void LinkablePiece::KillTweens() {
    engine::TweenManager::Instance().Kill(IdOf(GetGameObject()), false);
}

// Moves one end of a joint to `end` over `duration`: the connected anchor, in the space of the
// connected body, or the joint's own anchor. The joint often belongs to the previous piece, while
// the id and the link belong to this one, so killing this piece's tweens also stops what it does
// to its neighbour.
engine::Tween LinkablePiece::TweenAnchor(engine::ConfigurableJoint& joint, bool connected, const Vector3& end,
                                         float duration) {
    // The tween is linked to this piece, not to the joint's owner, which may be destroyed first.
    // Both callbacks therefore ask the handle before they touch the raw joint pointer.
    const engine::ObjectHandle owner = joint.GetGameObject().Handle();
    engine::ConfigurableJoint* target = &joint;
    return engine::TweenManager::Instance()
        .ToVector3(
            [owner, target, connected] {
                if (owner.Get() == nullptr) {
                    return Vector3(0.f);
                }
                return connected ? target->ConnectedAnchor() : target->Anchor();
            },
            [owner, target, connected](const Vector3& v) {
                if (owner.Get() == nullptr) {
                    return; // the other piece went first
                }
                if (connected) {
                    target->SetConnectedAnchor(v);
                } else {
                    target->SetAnchor(v);
                }
            },
            end, duration)
        .SetId(IdOf(GetGameObject()))
        .SetLink(GetGameObject());
}

// Puts this piece between `previous` and whatever followed it. Each piece's joint ties it to the
// next one: its own anchor is its right end, and the connected anchor is the next piece's left
// end. The piece starts collapsed on the joint point and its two ends open over `linkTime`, so the
// chain lengthens smoothly. The piece must be out of any chain, and both refusals throw before
// anything has changed.
void LinkablePiece::InsertAfter(LinkablePiece* previous, float linkTime) {
    if (_next != nullptr || _previous != nullptr) {
        throw std::logic_error(kAlreadyAttached);
    }
    if (previous == nullptr) {
        throw std::logic_error(kNoPrevious);
    }
    if (_joint == nullptr && !_created) {
        engine::Log::Warning(
            "[Hair] InsertAfter before the piece's creation: its joint was not looked up yet, on " +
            GetGameObject().Name() + " (under " + AncestorName(GetTransform(), 4) + ")");
    }
    engine::ConfigurableJoint* joint = Joint();
    engine::ConfigurableJoint* previousJoint = previous->Joint();

    // Collapsed onto the previous piece's joint point. Rotations are taken in the world: the skull
    // clasp and the segments have different parents.
    engine::Transform& self = GetTransform();
    const engine::Transform& before = previous->GetTransform();
    // Starting exactly on the joint point means the new link is already satisfied when it is made,
    // so the solver has no gap to close with a jerk.
    self.SetPosition(previousJoint != nullptr ? before.TransformPoint(previousJoint->Anchor())
                                              : before.Position());
    // Must be read before previous->_next is overwritten at the end, or the rest of the chain
    // would be lost.
    LinkablePiece* after = previous->Next();
    // At the tip the piece takes the rotation of `previous`; between two pieces it takes the
    // rotation halfway between theirs.
    self.SetRotation(after == nullptr
                         ? before.Rotation()
                         : glm::slerp(before.Rotation(), after->GetTransform().Rotation(), 0.5f));

    _previous = previous;
    if (previousJoint != nullptr) {
        // This replaces the previous joint's hold on `after`, which this piece's own joint takes
        // over below. The connected anchor starts at this piece's centre and slides to its left
        // end.
        previousJoint->SetConnectedBody(GetRigidbody());
        previousJoint->SetConnectedAnchor(Vector3(0.f));
        TweenAnchor(*previousJoint, true, Vector3(-LeftLength(), 0.f, 0.f), linkTime);
    }
    if (after != nullptr) {
        _next = after;
        after->_previous = this;
        if (joint != nullptr) {
            joint->SetConnectedBody(after->GetRigidbody());
            // Set at once, without a tween: the follower keeps its full left end, and only the two
            // ends of the inserted piece open up.
            joint->SetConnectedAnchor(Vector3(-after->LeftLength(), 0.f, 0.f));
        }
    }
    if (joint != nullptr) {
        joint->SetAnchor(Vector3(0.f));
        TweenAnchor(*joint, false, Vector3(RightLength(), 0.f, 0.f), linkTime);
    }
    previous->_next = this;
}

// Works through the piece that comes before `next`. A null `next`, or one that is first in its
// chain, has no such piece and ends in InsertAfter's exception; nothing can be put ahead of the
// first piece.
void LinkablePiece::InsertBefore(LinkablePiece* next, float linkTime) {
    if (_next != nullptr || _previous != nullptr) {
        throw std::logic_error(kAlreadyAttached);
    }
    InsertAfter(next != nullptr ? next->Previous() : nullptr, linkTime);
}

// Makes `next` the follower of this piece, or leaves an open end when it is null. The piece that
// followed until now is not told: its back pointer stays, and the callers here clear it themselves
// as they take that piece out.
void LinkablePiece::AttachNext(LinkablePiece* next, float linkTime) {
    engine::ConfigurableJoint* joint = Joint();
    if (next == nullptr) {
        _next = nullptr;
        if (joint != nullptr) {
            joint->SetConnectedBody(nullptr);
            joint->SetConnectedAnchor(Vector3(0.f));
        }
        return;
    }
    _next = next;
    if (joint != nullptr) {
        joint->SetConnectedBody(next->GetRigidbody());
        const Vector3 end(-next->LeftLength(), 0.f, 0.f);
        // A link time of practically zero closes the joint on the spot, with no tween.
        if (std::fabs(linkTime) < 1e-4f) {
            joint->SetConnectedAnchor(end);
        } else {
            const engine::Transform& self = GetTransform();
            const Vector3 rightEnd = self.Position() + self.Right() * RightLength();
            // Expresses this piece's present right end in the space of `next`, so the joint starts
            // out satisfied however far apart the two are. The tween then draws `next` in instead
            // of letting the solver snap it over.
            joint->SetConnectedAnchor(next->GetTransform().InverseTransformPoint(rightEnd));
            TweenAnchor(*joint, true, end, linkTime);
        }
    }
    next->_previous = this;
}

// Takes the piece out of its chain, joins its neighbours to each other and leaves the object alive
// for reuse. A piece already marked Deleting is ignored, which is why DeleteHair lowers that flag
// before it calls this.
void LinkablePiece::DetachWithoutDeleting(float linkTime) {
    if (Deleting) {
        return;
    }
    if (_previous != nullptr) {
        _previous->AttachNext(_next, linkTime);
    } else if (_next != nullptr) {
        _next->_previous = nullptr;
    }
    _previous = nullptr;
    _next = nullptr;
    if (engine::ConfigurableJoint* joint = Joint()) {
        joint->SetConnectedBody(nullptr);
    }
    // Without a link the piece would fall freely under the physics, so it is held still until
    // someone releases it.
    SetKinematic(true);
    // Ends any growing or shrinking still under way on this piece. The tween that closes the gap
    // between the neighbours survives, because AttachNext filed it under the previous piece.
    KillTweens();
}

// Undoes InsertAfter in motion: the piece stays linked while both of its ends slide back to its
// centre, and only then is it taken out and destroyed. Deleting is raised first, so a second
// request does nothing and the searches for a segment to remove pass over it.
void LinkablePiece::ShrinkToNothing(float linkTime) {
    if (Deleting) {
        return;
    }
    Deleting = true;
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    engine::Sequence sequence = tweens.NewSequence();
    bool placed = false;
    if (engine::ConfigurableJoint* joint = Joint()) {
        sequence.Append(TweenAnchor(*joint, false, Vector3(0.f), linkTime));
        placed = true;
    }
    if (_previous != nullptr && _previous->Joint() != nullptr) {
        const engine::Tween closing = TweenAnchor(*_previous->Joint(), true, Vector3(0.f), linkTime);
        // Both ends must close during the same time. Join needs a tween already in the sequence to
        // run beside, so without a joint of its own the closing tween is appended instead.
        if (placed) {
            sequence.Join(closing);
        } else {
            sequence.Append(closing);
        }
    }
    // The neighbours are read when the callback runs, not when the shrinking began, since pieces
    // may have been inserted or removed meanwhile. By then both anchors lie at this piece's
    // centre, so the neighbours' ends already meet and a link time of 0 moves nothing.
    sequence.AppendCallback([this] {
        if (_previous != nullptr) {
            _previous->AttachNext(_next, 0.f);
        } else if (_next != nullptr) {
            _next->_previous = nullptr;
        }
        _previous = nullptr;
        _next = nullptr;
        engine::Destroy(GetGameObject());
    });
    // The id lets DetachWithoutDeleting stop the sequence, and the link ties it to the object
    // whose `this` the callback holds.
    sequence.SetId(IdOf(GetGameObject())).SetLink(GetGameObject());
}

// Unlike ShrinkToNothing, this leaves the chain at once: the neighbours close up over `linkTime`
// while the freed piece, held still, scales away in its own fixed time and is then destroyed.
void LinkablePiece::Delete(float linkTime) {
    if (Deleting) {
        return;
    }
    Deleting = true;
    if (_previous != nullptr) {
        _previous->AttachNext(_next, linkTime);
    } else if (_next != nullptr) {
        _next->_previous = nullptr;
    }
    _previous = nullptr;
    _next = nullptr;
    SetKinematic(true);
    if (engine::ConfigurableJoint* joint = Joint()) {
        joint->SetConnectedBody(nullptr);
        joint->SetAnchor(Vector3(0.f));
    }
    engine::Sequence sequence = engine::TweenManager::Instance().NewSequence();
    sequence.Append(engine::tween::Scale(GetTransform(), 0.f, kDeleteScaleSecs));
    sequence.AppendCallback([this] { engine::Destroy(GetGameObject()); });
    sequence.SetId(IdOf(GetGameObject())).SetLink(GetGameObject());
}

LinkablePiece* LinkablePiece::GetFirstPiece() {
    return EndOf(this, PreviousOf);
}

LinkablePiece* LinkablePiece::GetLastPiece() {
    return EndOf(this, NextOf);
}

// Lists the chain from its first piece to its last, whichever piece is asked. Both directions are
// tested for a ring beforehand, because the loop that collects the pieces has no guard of its own.
std::optional<std::vector<LinkablePiece*>> LinkablePiece::GetFullList() {
    LinkablePiece* first = GetFirstPiece();
    if (first == nullptr || GetLastPiece() == nullptr) {
        return std::nullopt;
    }
    std::vector<LinkablePiece*> all;
    for (LinkablePiece* p = first; p != nullptr; p = p->Next()) {
        all.push_back(p);
    }
    return all;
}

LinkablePiece* LinkablePiece::GetMiddleOrLeftOfMiddlePiece() {
    const auto all = GetFullList();
    if (!all || all->empty()) {
        return nullptr;
    }
    // Five pieces give index 2, the true middle; four give index 1, the left one of the middle
    // pair; a single piece gives index 0.
    return (*all)[(all->size() - 1) / 2];
}

void LinkablePiece::SetKinematic(bool flag) {
    if (engine::Rigidbody* rb = GetRigidbody()) {
        rb->SetIsKinematic(flag);
    }
}

// Clears the links on both sides without joining the neighbours to each other, so the chain falls
// into two parts. A second call finds both pointers null and does nothing, which lets OnDestroy
// and the destructor both use it.
void LinkablePiece::Unlink() {
    // The neighbours must not keep a pointer to a piece that is gone.
    if (_previous != nullptr && _previous->_next == this) {
        _previous->_next = nullptr;
    }
    if (_next != nullptr && _next->_previous == this) {
        _next->_previous = nullptr;
    }
    _previous = nullptr;
    _next = nullptr;
}

void LinkablePiece::OnDestroy() {
    Unlink();
}

// Covers a piece that goes without its OnDestroy having run.
LinkablePiece::~LinkablePiece() {
    Unlink();
}

// [SECTION] HairSegment --------------------------------------------------------------------------

void HairSegment::SetLength(float length, float time) {
    // Two routines at once would both write the parts' positions and scale, so the earlier one
    // ends first.
    engine::StopRoutine(_lengthRoutine);
    if (time <= 0.f) {
        SetLengthInternal(length);
    } else {
        _lengthRoutine = engine::StartRoutine(*this, SetLengthRoutine(Length, length, time));
    }
    // Set after the routine has been given the old value as its start; the other way round it
    // would run from the new length to itself. Length holds the target from now on, so
    // Hair::GetLength counts a growing segment at its full length.
    Length = length;
}

// Shows the eased length once per frame. From 0.05 to 0.2 in 0.5 seconds, the half-way point at
// 0.25 seconds shows 0.125, since the easing is symmetrical.
engine::Routine HairSegment::SetLengthRoutine(float from, float to, float time) {
    float timer = 0.f;
    while (timer < time) {
        SetLengthInternal(
            engine::math::Lerp(from, to, engine::EaseValue(engine::Ease::InOutSine, timer / time)));
        co_await engine::NextFrame{};
        timer += engine::Time::DeltaTime();
    }
    // The loop ends once the timer has reached or passed `time`, without showing that last value,
    // so the exact target is written here.
    SetLengthInternal(to);
}

// Moves the visible parts only; joint anchors are untouched. A length of 0.2 puts the spheres at x
// = -0.1 and 0.1 and gives the cylinder a y scale of 0.1, its thickness kept.
void HairSegment::SetLengthInternal(float length) {
    _shownLength = length;
    if (StartSphere != nullptr) {
        StartSphere->SetLocalPosition({-length * 0.5f, 0.f, 0.f});
    }
    if (EndSphere != nullptr) {
        EndSphere->SetLocalPosition({length * 0.5f, 0.f, 0.f});
    }
    if (Cylinder != nullptr) {
        const Vector3 scale = Cylinder->LocalScale();
        Cylinder->SetLocalScale({scale.x, length * 0.5f, scale.z});
    }
}

// The parts share one material object. A part without a mesh renderer is passed over, as are those
// made by SegmentTemplate, which are bare transforms.
void HairSegment::SetMaterial(std::shared_ptr<engine::Material> material) {
    for (engine::Transform* part : {StartSphere, EndSphere, Cylinder}) {
        if (part == nullptr) {
            continue;
        }
        if (auto* renderer = part->GetGameObject().GetComponent<engine::MeshRenderer>()) {
            renderer->SetSharedMaterial(material);
        }
    }
}

// [SECTION] Hair ---------------------------------------------------------------------------------

HairSegment* Hair::MakeSegment() {
    if (!HairSegmentPrefab) {
        engine::Log::Error("[Hair] " + GetGameObject().Name() + " has no segment template");
        return nullptr;
    }
    // New segments become children of this object, and DeleteHair relies on that to find them.
    engine::GameObject& object =
        engine::Instantiate(HairSegmentPrefab, GetGameObject().GetScene(), &GetTransform());
    HairSegment* segment = object.GetComponent<HairSegment>();
    if (segment == nullptr) {
        engine::Log::Error("[Hair] the segment template of " + GetGameObject().Name() +
                           " builds no HairSegment");
        engine::Destroy(object);
    }
    return segment;
}

// Finds the segments through the hierarchy and not through the links, so that inactive ones and
// any already out of the chain go too. The clasps are unlinked and switched off but kept, ready
// for the next CreateHair.
void Hair::DeleteHair() {
    std::vector<HairSegment*> segments;
    GetGameObject().GetComponentsInChildren<HairSegment>(segments, true);
    for (HairSegment* segment : segments) {
        // Unlinked before it goes, even one that was shrinking away, so no piece points to it.
        segment->Deleting = false;
        segment->DetachWithoutDeleting(0.f);
        // Raised again so that a later Delete or ShrinkToNothing leaves the segment alone while it
        // goes.
        segment->Deleting = true;
        engine::Destroy(segment->GetGameObject());
    }
    // With the segments gone the skull clasp leads straight to this one. Detaching it frees both,
    // which CreateHair needs because InsertAfter refuses an attached piece.
    if (FloorClasp != nullptr) {
        FloorClasp->DetachWithoutDeleting(kPieceLinkTime);
        FloorClasp->GetGameObject().SetActive(false);
    }
    if (SkullClasp != nullptr) {
        SkullClasp->GetGameObject().SetActive(false);
    }
}

// Builds skull clasp, segments, floor clasp, in that order, each linked after the one before. The
// clasps must be unlinked, as DeleteHair leaves them. A count of zero links the floor clasp
// directly to the skull clasp.
void Hair::CreateHair(int segmentCount) {
    if (SkullClasp == nullptr || FloorClasp == nullptr) {
        engine::Log::Error("[Hair] " + GetGameObject().Name() + " has no clasps: no hair made");
        return;
    }
    SkullClasp->GetGameObject().SetActive(true);
    FloorClasp->GetGameObject().SetActive(true);
    LinkablePiece* previous = SkullClasp;
    for (int i = 0; i < segmentCount; ++i) {
        HairSegment* segment = MakeSegment();
        if (segment == nullptr) {
            // A segment that cannot be made ends the row early; the floor clasp still closes the
            // shorter chain.
            break;
        }
        // Comes before the insertion, so the segment already has its full length when InsertAfter
        // asks for its left and right ends.
        segment->SetLength(HairSegmentLength, 0.f);
        segment->GetGameObject().SetName("HairSegment" + std::to_string(i));
        segment->InsertAfter(previous, kPieceLinkTime);
        previous = segment;
    }
    FloorClasp->InsertAfter(previous, kPieceLinkTime);
    // The clasp is built kinematic and made so again by each detach; unless released here the tip
    // would hang fixed in the air.
    FloorClasp->SetKinematic(false);
}

float Hair::GetLength() {
    if (SkullClasp == nullptr || SkullClasp->GetLastPiece() == nullptr) {
        return -1.f;
    }
    float length = 0.f;
    for (LinkablePiece* p = SkullClasp; p->Next() != nullptr; p = p->Next()) {
        length += p->Length;
    }
    return length;
}

// Counts links and takes one off: skull clasp, two segments and floor clasp have three links,
// hence 2. A segment that is shrinking away still counts until it is unlinked.
int Hair::GetCount() {
    if (SkullClasp == nullptr || SkullClasp->GetLastPiece() == nullptr) {
        return -1;
    }
    int links = 0;
    for (LinkablePiece* p = SkullClasp; p->Next() != nullptr; p = p->Next()) {
        ++links;
    }
    return links - 1;
}

int Hair::IndexOf(const HairSegment* hairSegment) {
    if (SkullClasp == nullptr || SkullClasp->GetLastPiece() == nullptr) {
        return -1;
    }
    // The skull clasp holds index 0, so the first segment has index 1.
    int index = 0;
    for (LinkablePiece* p = SkullClasp; p != nullptr; p = p->Next(), ++index) {
        if (p == hairSegment) {
            return index;
        }
    }
    return index - 2;
}

// Samples the chain at even steps between neighbouring pieces. Each span gives its start but not
// its end, so two segments at 5 steps make 3 spans and 15 points, the last four fifths of the way
// to the floor clasp. The returned list is a member that the next call refills, so callers must
// not hold on to it.
const std::vector<Vector3>& Hair::GetHairPositions(int interpolations) {
    static const std::vector<Vector3> none;
    if (interpolations <= 0) {
        return none;
    }
    // clear() keeps the capacity: a strand of a steady length appends without allocating.
    _hairPositions.clear();
    if (SkullClasp != nullptr && SkullClasp->GetLastPiece() != nullptr) {
        // Each piece's world position is composed once: it ends one span and starts the next.
        Vector3 from = PiecePosition(*SkullClasp);
        const float steps = static_cast<float>(interpolations);
        for (LinkablePiece* p = SkullClasp; p != nullptr && p != FloorClasp; p = p->Next()) {
            LinkablePiece* next = p->Next();
            if (next == nullptr) {
                break;
            }
            const Vector3 to = PiecePosition(*next);
            for (int i = 0; i < interpolations; ++i) {
                _hairPositions.push_back(glm::mix(from, to, static_cast<float>(i) / steps));
            }
            from = to;
        }
    }
    return _hairPositions;
}

// Decides on the count taken before growing. With a maximum of 5, a chain of 5 still grows and
// gives false. A chain of 6 gives true: unchanged without growAndReplace, or with a segment added
// at the skull while one shrinks away at the end.
bool Hair::GrowAndCheckIfMaxLength(int maxSegments, bool growAndReplace) {
    const int count = GetCount();
    engine::Log::Info("Current count = " + std::to_string(count));
    if (maxSegments < count && !growAndReplace) {
        return true;
    }
    Grow();
    if (maxSegments >= count) {
        return false;
    }
    RemoveHairSegmentFromEnd(kPieceLinkTime);
    return true;
}

void Hair::Grow() {
    AddHairSegment(HairSegmentLength, SkullClasp, kPieceLinkTime);
}

// Makes a segment and links it after the given piece. Its shape and its joint ends open over the
// same `linkTime`, so the drawn and the simulated lengths keep pace. A null piece or a failed
// template leaves the chain as it was.
void Hair::AddHairSegment(float length, LinkablePiece* insertAfterPiece, float linkTime) {
    if (insertAfterPiece == nullptr) {
        return;
    }
    HairSegment* segment = MakeSegment();
    if (segment == nullptr) {
        return;
    }
    segment->SetLength(length, linkTime);
    segment->GetGameObject().SetName("HairSegment");
    segment->InsertAfter(insertAfterPiece, linkTime);
}

// Shrinks away the last segment before the floor clasp that is not already going, so two quick
// calls take two different segments.
void Hair::RemoveHairSegmentFromEnd(float /*linkTime*/) {
    if (FloorClasp == nullptr) {
        return;
    }
    LinkablePiece* p = FloorClasp->Previous();
    while (p != nullptr && p->Deleting) {
        p = p->Previous();
    }
    if (p == nullptr) {
        return;
    }
    LinkablePiece* first = p->GetFirstPiece();
    auto* segment = dynamic_cast<HairSegment*>(p);
    // With no live segment left the walk reaches the skull clasp, which is the first piece and no
    // HairSegment, and it must stay.
    if (first == nullptr || first == p || segment == nullptr || segment->Deleting) {
        return;
    }
    segment->ShrinkToNothing(kPieceLinkTime);
    // Takes the same time as the joint ends. Length becomes 0 at once, so GetLength drops the
    // segment immediately while GetCount keeps it until it is unlinked.
    segment->SetLength(0.f, kPieceLinkTime);
}

// The mirror of the removal from the end: the walk starts below the skull clasp and stops short of
// the floor clasp, which is the last piece.
void Hair::RemoveHairSegmentFromSkull(float /*linkTime*/) {
    if (SkullClasp == nullptr) {
        return;
    }
    LinkablePiece* p = SkullClasp->Next();
    while (p != nullptr && p->Deleting) {
        p = p->Next();
    }
    if (p == nullptr) {
        return;
    }
    LinkablePiece* last = p->GetLastPiece();
    auto* segment = dynamic_cast<HairSegment*>(p);
    if (last == nullptr || last == p || segment == nullptr || segment->Deleting) {
        return;
    }
    segment->ShrinkToNothing(kPieceLinkTime);
    segment->SetLength(0.f, kPieceLinkTime);
}

void Hair::DeleteHairSegment(bool fromSkull) {
    if (fromSkull) {
        DeleteHairFromSkull();
    } else {
        DeleteHairFromEnd();
    }
}

// Closes the joints of the first live segment below the skull clasp but leaves its Length as it
// is, so GetLength includes it until it leaves the chain. The loop condition keeps the last piece
// out of reach.
void Hair::DeleteHairFromSkull() {
    if (SkullClasp == nullptr || SkullClasp->GetLastPiece() == nullptr) {
        return;
    }
    for (LinkablePiece* p = SkullClasp->Next(); p != nullptr && p->Next() != nullptr; p = p->Next()) {
        if (auto* segment = dynamic_cast<HairSegment*>(p); segment != nullptr && !segment->Deleting) {
            segment->ShrinkToNothing(kPieceLinkTime);
            return;
        }
    }
}

// The same from the other end, with the first piece out of reach.
void Hair::DeleteHairFromEnd() {
    if (FloorClasp == nullptr || FloorClasp->GetFirstPiece() == nullptr) {
        return;
    }
    for (LinkablePiece* p = FloorClasp->Previous(); p != nullptr && p->Previous() != nullptr;
         p = p->Previous()) {
        if (auto* segment = dynamic_cast<HairSegment*>(p); segment != nullptr && !segment->Deleting) {
            segment->ShrinkToNothing(kPieceLinkTime);
            return;
        }
    }
}

// [SECTION] Drawing and strands ------------------------------------------------------------------

void HairLineRenderer::Reset() {
    if (LineRenderer != nullptr) {
        LineRenderer->SetPositionCount(0);
    }
}

void HairLineRenderer::Init(std::shared_ptr<engine::Material> material) {
    if (LineRenderer != nullptr) {
        LineRenderer->SetSharedMaterial(std::move(material));
    }
}

void HairLineRenderer::UpdateLineRenderer(const std::vector<Vector3>& points) {
    if (LineRenderer == nullptr) {
        return;
    }
    // The count comes first so that each index written below exists.
    LineRenderer->SetPositionCount(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        LineRenderer->SetPosition(static_cast<int>(i), points[i]);
    }
}

// Builds the first chain. The clasps must be unlinked: a second Init with no Reset between would
// reach an attached floor clasp and end in InsertAfter's exception.
void HairStrand::Init(int length, std::shared_ptr<engine::Material> material) {
    if (HairLineRenderer != nullptr) {
        HairLineRenderer->Init(std::move(material));
    }
    if (HairPhysics != nullptr) {
        HairPhysics->CreateHair(length);
    }
    _length = length;
}

// Adds a segment at the skull. Ignored during a reset, and also after a reset to zero, where the
// flag stays raised.
void HairStrand::Grow() {
    if (_resetting || HairPhysics == nullptr) {
        return;
    }
    HairPhysics->AddHairSegment(HairPhysics->HairSegmentLength, HairPhysics->SkullClasp, kPieceLinkTime);
    ++_length;
}

// Works during a reset too. The recorded length stops at zero even when no segment is left to
// take.
void HairStrand::Shrink(bool /*spawnPickup*/) {
    if (HairPhysics != nullptr) {
        HairPhysics->RemoveHairSegmentFromEnd(kPieceLinkTime);
    }
    if (_length >= 1) {
        --_length;
    }
}

// Tears the chain down at once and rebuilds it from a sequence. Drawing and growing stay off until
// the sequence lowers the flag.
void HairStrand::Reset(int growStartingHairLength) {
    engine::TweenManager& tweens = engine::TweenManager::Instance();
    if (_resetting) {
        // A rebuild still pending from an earlier reset would create a second chain on clasps
        // already in use, or lower the flag too soon.
        tweens.Kill(IdOf(GetGameObject()), false);
    }
    _resetting = true;
    if (HairPhysics != nullptr) {
        HairPhysics->DeleteHair();
    }
    if (HairLineRenderer != nullptr) {
        HairLineRenderer->Reset();
    }
    _length = 0;
    if (growStartingHairLength <= 0) {
        return; // stays undrawn until the next reset
    }
    const int k = growStartingHairLength;
    engine::Sequence sequence = tweens.NewSequence();
    sequence.InsertCallback(0.f, [this, k] {
        if (HairPhysics != nullptr) {
            HairPhysics->CreateHair(k);
        }
        _length += k;
    });
    // The new pieces start collapsed on each other and take 0.5 seconds to spread; the line stays
    // hidden for the first 0.1 of it.
    sequence.InsertCallback(kRedrawDelaySecs, [this] { _resetting = false; });
    sequence.SetId(IdOf(GetGameObject())).SetLink(GetGameObject());
}

void HairStrand::LateUpdate() {
    if (_resetting || HairPhysics == nullptr || HairLineRenderer == nullptr || HairLineRenderer->LineRenderer == nullptr) {
        return;
    }
    // Only announces that points are due; FillLinePoints works them out when the line asks for
    // them. Skipped during a reset, so the empty line set there stays empty.
    HairLineRenderer->LineRenderer->SetPointsDue(this);
}

void HairStrand::OnDisable() {
    if (HairLineRenderer != nullptr && HairLineRenderer->LineRenderer != nullptr &&
        HairLineRenderer->LineRenderer->PointsDueFrom(this)) {
        HairLineRenderer->LineRenderer->Positions(); // filled now, while the pieces are there
    }
}

// Gives the line its points: the start transform, then the sampled chain without repeats. For two
// segments that is 1 + 15 points, but the first sample lies on the skull clasp, which is also the
// start transform, so 15 remain. The list should come in empty, because only its front point is
// entered in the table.
void HairStrand::FillLinePoints(std::vector<Vector3>& points) {
    if (StartTransform != nullptr) {
        // The transform itself, not the skull clasp's body: asking the body of a clasp that rode
        // the head since the last step would bring the body up to date first.
        points.push_back(StartTransform->Position());
    }
    if (HairPhysics == nullptr) {
        return;
    }
    // Exact duplicates go, the first of them kept. Each point is looked for among those of its
    // hash (equal points always share one); past half the table, the list itself is walked.
    // A slot belongs to this drawing when it carries this drawing's stamp: the table is emptied
    // only when the stamps wrap, not at every drawing.
    if (++_pointStamp == 0) {
        _pointSlots.fill(0);
        // Zero is kept for empty slots, so a drawing never uses it as its stamp.
        _pointStamp = 1;
    }
    // The upper 16 bits of a slot hold the stamp and the lower 16 the point's index plus one.
    // Stamp 3 with the point at index 4 is stored as 0x00030005.
    const uint32_t stamp = static_cast<uint32_t>(_pointStamp) << 16;
    // Used in place of a remainder, which works only while the table's size is a power of two.
    constexpr size_t kSlotMask = std::tuple_size_v<decltype(_pointSlots)> - 1;
    if (!points.empty()) {
        _pointSlots[PointHash(points.front()) & kSlotMask] = stamp | 1u;
    }
    for (const Vector3& p : HairPhysics->GetHairPositions(kDrawInterpolations)) {
        // Keeping the table at most half full guarantees free slots, so the probing below always
        // comes to an end.
        if (points.size() >= _pointSlots.size() / 2) {
            if (std::find(points.begin(), points.end(), p) == points.end()) {
                points.push_back(p);
            }
            continue;
        }
        size_t slot = PointHash(p) & kSlotMask;
        bool seen = false;
        // Steps from slot to slot while they belong to this drawing. An older stamp counts as
        // empty, so when nothing matched, `slot` is where the new point goes.
        for (; (_pointSlots[slot] & 0xFFFF0000u) == stamp; slot = (slot + 1) & kSlotMask) {
            if (points[(_pointSlots[slot] & 0xFFFFu) - 1u] == p) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            points.push_back(p);
            // Written after the push, when size() is exactly the new index plus one.
            _pointSlots[slot] = stamp | static_cast<uint32_t>(points.size());
        }
    }
}

void GravityHair::Init() {
    for (HairStrand* strand : HairStrands) {
        if (strand != nullptr) {
            strand->Init(Length, TrailMaterial);
        }
    }
}

void GravityHair::Awake() {
    Init();
}

// Each strand starts again with two segments, whatever Length says; Length only sets the first
// build.
void GravityHair::Reset() {
    for (HairStrand* strand : HairStrands) {
        if (strand != nullptr) {
            strand->Reset(2);
        }
    }
}

// The keys are read once, ahead of the loop, so all strands answer the same press.
void GravityHair::Update() {
    const bool grow = engine::Input::GetKeyDown(engine::KeyCode::Plus);
    const bool shrink = engine::Input::GetKeyDown(engine::KeyCode::Minus);
    for (HairStrand* strand : HairStrands) {
        if (strand == nullptr) {
            continue;
        }
        if (grow) {
            strand->Grow();
        }
        if (shrink) {
            strand->Shrink(false);
        }
    }
}

// [SECTION] Building a racer's hair ---------------------------------------------------------------

namespace {

constexpr float kSegmentLength = 0.2f;          // a racer's segments
constexpr float kSegmentTemplateLength = 0.05f; // a new segment grows from this
constexpr float kSegmentMass = 0.05f;
constexpr float kFloorClaspMass = 0.15f; // heavier: the tip hangs
constexpr float kSkullClaspLength = 0.06f;
constexpr float kFloorClaspLength = 0.08f;
constexpr float kStrandSpread = 0.12f; // half the distance between the outer strands' clasps

// Holds the two ends together and lets the pieces swing freely about them: a ball joint, which
// the physics solves at a fraction of the cost of a limited one. The drawn strand is a line
// through the pieces, so a piece's twist about its own axis shows nowhere; the per-step damping
// and the drag calm the swing. (Limits would keep a fast turn from folding the chain sharply.)
void ConfigureJoint(engine::ConfigurableJoint& joint) {
    using engine::ConfigurableJointMotion;
    joint.SetXMotion(ConfigurableJointMotion::Locked);
    joint.SetYMotion(ConfigurableJointMotion::Locked);
    joint.SetZMotion(ConfigurableJointMotion::Locked);
    joint.SetAngularXMotion(ConfigurableJointMotion::Free);
    joint.SetAngularYMotion(ConfigurableJointMotion::Free);
    joint.SetAngularZMotion(ConfigurableJointMotion::Free);
}

// Clasps start kinematic and segments do not. Of the clasps only the floor one is released later,
// by CreateHair; the skull one keeps following the head.
engine::Rigidbody& Body(engine::GameObject& object, float mass, bool kinematic) {
    auto& rb = object.AddComponent<engine::Rigidbody>();
    rb.SetMass(mass);
    rb.SetDrag(0.5f);
    rb.SetIsKinematic(kinematic);
    return rb;
}

// A visual part of a segment: a bare transform. The drawn strand (the line through the pieces) is
// the hair's picture; a mesh per part would double the cost of drawing a race for nothing seen.
engine::Transform& Part(engine::Scene& scene, const char* name, engine::GameObject& parent) {
    return scene.CreateGameObject(name, &parent.GetTransform()).GetTransform();
}

// The returned function captures nothing, so a copy can be handed to each strand. It can also be
// called at any later time, with the scene and parent given then.
engine::Template SegmentTemplate() {
    return [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& object = scene.CreateGameObject("HairSegment", parent);
        Body(object, kSegmentMass, false);
        ConfigureJoint(object.AddComponent<engine::ConfigurableJoint>());
        auto& segment = object.AddComponent<HairSegment>();
        segment.StartSphere = &Part(scene, "StartSphere", object);
        segment.EndSphere = &Part(scene, "EndSphere", object);
        // The cylinder's y axis turned onto the segment's x axis: a y scale of length/2 spans a
        // cylinder two units high.
        segment.Cylinder = &Part(scene, "Cylinder", object);
        segment.Cylinder->SetLocalRotation(engine::math::Euler(0.f, 0.f, 90.f));
        // A time of 0 applies the length directly, with no routine started on an object still
        // being built.
        segment.SetLength(kSegmentTemplateLength, 0.f);
        return object;
    };
}

Clasp& MakeClasp(engine::Scene& scene, const std::string& name, engine::Transform& parent, float length,
                 float mass) {
    engine::GameObject& object = scene.CreateGameObject(name, &parent);
    Body(object, mass, true);
    auto& joint = object.AddComponent<engine::ConfigurableJoint>();
    ConfigureJoint(joint);
    auto& clasp = object.AddComponent<Clasp>();
    // Must be set before RightLength is asked for the anchor below.
    clasp.Length = length;
    joint.SetAnchor({clasp.RightLength(), 0.f, 0.f});
    return clasp;
}

} // namespace

// Puts one skull clasp per strand under the head, and the chains, lines and the GravityHair object
// under `holder`. The returned component belongs to its scene object.
GravityHair& BuildGravityHair(engine::Scene& scene, engine::Transform& head, engine::Transform& holder,
                              int strandCount, std::shared_ptr<engine::Material> material) {
    engine::GameObject& root = scene.CreateGameObject("Hair", &head);
    std::vector<HairStrand*> strands;
    const engine::Template segmentTemplate = SegmentTemplate();
    for (int s = 0; s < strandCount; ++s) {
        const std::string index = std::to_string(s);
        // Spreads the clasps evenly from side to side: three strands sit at -0.12, 0 and 0.12. A
        // single strand sits in the middle, which also avoids a division by zero.
        const float side = strandCount > 1 ? -kStrandSpread + 2.f * kStrandSpread * static_cast<float>(s) /
                                                                  static_cast<float>(strandCount - 1)
                                           : 0.f;
        // The skull clasp rides the head, its x axis (the chain's direction) pointing down.
        Clasp& skull =
            MakeClasp(scene, "SkullClasp" + index, root.GetTransform(), kSkullClaspLength, kSegmentMass);
        skull.GetTransform().SetLocalPosition({side, 0.f, -0.08f});
        skull.GetTransform().SetLocalRotation(engine::math::Euler(0.f, 0.f, -90.f));
        skull.GetRigidbody()->SetUseGravity(false);

        // The chain itself stays out of the racer's hierarchy, so that it swings behind the head.
        engine::GameObject& strandObject = scene.CreateGameObject("HairStrand" + index, &holder);
        auto& hair = strandObject.AddComponent<Hair>();
        hair.HairSegmentPrefab = segmentTemplate;
        hair.HairSegmentLength = kSegmentLength;
        hair.SkullClasp = &skull;
        hair.FloorClasp =
            &MakeClasp(scene, "FloorClasp", strandObject.GetTransform(), kFloorClaspLength, kFloorClaspMass);
        auto& line = strandObject.AddComponent<engine::LineRenderer>();
        line.startWidth = 0.07f;
        line.endWidth = 0.04f;
        auto& drawing = strandObject.AddComponent<HairLineRenderer>();
        drawing.LineRenderer = &line;
        auto& strand = strandObject.AddComponent<HairStrand>();
        strand.HairPhysics = &hair;
        strand.HairLineRenderer = &drawing;
        // The drawn line begins at the skull clasp's transform, so its root stays on the head even
        // between physics steps.
        strand.StartTransform = &skull.GetTransform();
        strands.push_back(&strand);
    }
    // Inactive while it is wired: its creation (Awake, which builds the chains) comes when it is
    // activated, after every piece above.
    engine::GameObject& gravityObject = scene.CreateGameObject("GravityHair", &holder);
    gravityObject.SetActive(false);
    auto& gravity = gravityObject.AddComponent<GravityHair>();
    gravity.TrailMaterial = std::move(material);
    gravity.HairStrands = std::move(strands);
    gravityObject.SetActive(true);
    return gravity;
}
