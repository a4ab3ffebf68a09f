#pragma once
// A column of rows that scrolls by dragging (finger or mouse) inside its viewport. The active
// children of its object are placed from the top, `spacing` apart; rows that do not fit wholly in
// the viewport are hidden (their canvas group lets nothing through), so the list needs no clipping.
// The list lays itself out only while it is active, and only when its rows or its scroll changed.

#include "engine/object/Component.h"

namespace engine {
class RectTransform;
}

class ScrollList : public engine::Component {
public:
    engine::RectTransform* viewport = nullptr; // the visible area (its own rectangle when unset)
    float spacing = 8.f;

    // Scroll offset in canvas units (0: the first row at the top).
    float Offset() const { return _offset; }
    void SetOffset(float offset);
    void ScrollToTop() { SetOffset(0.f); }
    // Places the rows now.
    void Layout();

    void Update() override;

private:
    float ContentHeight() const;
    float ViewHeight();
    float _offset = 0.f;
    bool _dragging = false;
    float _lastPointerY = 0.f;
    size_t _lastActiveRows = static_cast<size_t>(-1);
};
