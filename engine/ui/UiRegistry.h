#pragma once
// The UI components that are enabled on active objects, kept by the components themselves
// (OnEnable / OnDisable / destructor) in order of enabling. The renderer and the pointer dispatch
// read these lists instead of searching the scene.

#include <vector>

namespace engine {

class Button;
class Canvas;
class GameObject;
class Image;
class LayoutGroup;
class SafeArea;
class Text;

namespace ui {

const std::vector<Canvas*>& EnabledCanvases();
const std::vector<Text*>& EnabledTexts();
const std::vector<Image*>& EnabledImages();
const std::vector<Button*>& EnabledButtons();
const std::vector<LayoutGroup*>& EnabledLayoutGroups();
const std::vector<SafeArea*>& EnabledSafeAreas();

// Whether the object carries a canvas that has woken, enabled or not (a disabled canvas still
// makes its subtree UI rather than world).
bool CarriesCanvas(const GameObject& object);
// Under (or on) an object that carries a canvas.
bool IsUnderCanvas(const GameObject& object);
// Under (or on) a canvas, and the nearest such canvas has none above it.
bool IsRootCanvas(const Canvas& canvas);

} // namespace ui
} // namespace engine
