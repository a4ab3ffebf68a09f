#pragma once
// Inside the renderer; callers keep out (tests use it). Needs a current OpenGL context.

#include <string>

namespace engine::detail {

// Compiles and links every shader program with the desktop header ("#version 330 core") or the
// OpenGL ES 3.0 one ("#version 300 es"); false with the compiler's message when one fails.
bool BuildShaders(bool es, std::string& error);

} // namespace engine::detail
