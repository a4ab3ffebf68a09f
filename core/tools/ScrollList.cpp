/*
 * Stacks the active child rows from the top down, shifted by a scroll offset, and lets the pointer
 * drag them. Drags and changes in the number of active rows go through SetOffset, which limits the
 * offset to the content and then calls Layout to place the rows. Heights and offsets are in canvas
 * units, while the pointer is in screen units, so ScaleOf converts between them.
 */
#include "core/tools/ScrollList.h"

#include "engine/input/Input.h"
#include "engine/object/GameObject.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/UiElements.h"

#include <algorithm>

namespace {
// Measures how long one canvas unit is on screen, or gives 1 if the object has no frame.
float ScaleOf(engine::GameObject& object) {
    engine::UiFrame frame;
    if (!engine::RectTransformUtility::FrameOf(object, frame)) {
        return 1.f;
    }
    return glm::length(frame.ToScreen({1.f, 0.f}) - frame.ToScreen({0.f, 0.f}));
}
} // namespace

float ScrollList::ContentHeight() const {
    float height = 0.f;
    for (engine::Transform* child : GetTransform().Children()) {
        engine::GameObject& row = child->GetGameObject();
        if (!row.ActiveSelf()) {
            continue;
        }
        if (const auto* rect = row.GetComponent<engine::RectTransform>()) {
            // Spacing is added after the last row too: three rows of 100 with a spacing of 10 make
            // 330.
            height += rect->sizeDelta.y + spacing;
        }
    }
    return height;
}

float ScrollList::ViewHeight() {
    const engine::RectTransform* view = viewport != nullptr ? viewport : GetGameObject().GetComponent<engine::RectTransform>();
    if (view == nullptr) {
        return 0.f;
    }
    // The laid-out height in canvas units (a stretched viewport has no size of its own).
    return engine::RectTransformUtility::ScreenRect(*view).height / ScaleOf(GetGameObject());
}

void ScrollList::SetOffset(float offset) {
    const float viewHeight = ViewHeight();
    // Content of 330 in a view of 200 allows offsets from 0 to 130. The inner max keeps the upper
    // limit from falling below 0 when the content is shorter than the view, which clamp does not
    // permit.
    _offset = std::clamp(offset, 0.f, std::max(0.f, ContentHeight() - viewHeight));
    Layout();
}

void ScrollList::Layout() {
    const float viewHeight = ViewHeight();
    float y = _offset; // scrolled on: the rows move up
    size_t active = 0;
    for (engine::Transform* child : GetTransform().Children()) {
        engine::GameObject& row = child->GetGameObject();
        auto* rect = row.GetComponent<engine::RectTransform>();
        if (!row.ActiveSelf() || rect == nullptr) {
            continue;
        }
        ++active;
        rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 1.f};
        rect->anchoredPosition = {0.f, y};
        // Only rows that fit entirely are shown, with half a unit of tolerance. With a view of
        // 300, rows of 100, spacing 10 and offset 50, the tops are at 50, -60, -170 and -280, and
        // only the second and third rows are visible.
        const bool visible = y <= 0.5f && y - rect->sizeDelta.y >= -viewHeight - 0.5f;
        auto* group = row.GetComponent<engine::CanvasGroup>();
        if (group == nullptr) {
            group = &row.AddComponent<engine::CanvasGroup>();
        }
        // Rows are hidden through their group and stay active, because inactive rows would drop
        // out of ContentHeight and the layout.
        group->alpha = visible ? 1.f : 0.f;
        group->interactable = visible;
        group->blocksRaycasts = visible;
        y -= rect->sizeDelta.y + spacing;
    }
    _lastActiveRows = active;
}

void ScrollList::Update() {
    size_t active = 0;
    for (engine::Transform* child : GetTransform().Children()) {
        active += child->GetGameObject().ActiveSelf() ? 1u : 0u;
    }
    if (active != _lastActiveRows) {
        // Setting the same offset again limits it to the new content height and places the rows
        // afresh.
        SetOffset(_offset);
    }
    const engine::RectTransform* view = viewport != nullptr ? viewport : GetGameObject().GetComponent<engine::RectTransform>();
    const engine::Vector2 pointer = engine::Input::MousePosition();
    if (engine::Input::GetMouseButtonDown(0) && view != nullptr &&
        engine::RectTransformUtility::RectangleContainsScreenPoint(*view, pointer)) {
        // A drag has to start inside the view but goes on outside it until the button is released.
        _dragging = true;
        _lastPointerY = pointer.y;
    }
    if (!_dragging) {
        return;
    }
    if (!engine::Input::GetMouseButton(0)) {
        _dragging = false;
        return;
    }
    if (pointer.y != _lastPointerY) {
        // Dragging up shows the rows further down.
        SetOffset(_offset + (pointer.y - _lastPointerY) / ScaleOf(GetGameObject()));
        // Updated even when the offset is already at its limit, so dragging back moves the rows at
        // once.
        _lastPointerY = pointer.y;
    }
}
