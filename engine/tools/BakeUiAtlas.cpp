// bake_ui_atlas OUTPUT.cpp: draws the UI atlas's shapes once, at build time, and writes them as a
// C++ source that the renderer is built with, so that no run spends its first frame drawing them.
#include "engine/render/UiAtlasShapes_internal.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bake_ui_atlas OUTPUT.cpp\n");
        return 2;
    }
    const std::vector<uint8_t> alpha = engine::detail::RasteriseShapeCells();
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Generated at build time by bake_ui_atlas from engine/render/UiAtlasShapes.cpp.\n"
                 "#include \"engine/render/UiAtlasShapes_internal.h\"\n\n"
                 "namespace engine::detail {\n\nnamespace {\n\nconst uint8_t kAlpha[%zu] = {\n",
                 alpha.size());
    for (size_t i = 0; i < alpha.size(); ++i) {
        std::fprintf(out, "%u,%s", static_cast<unsigned>(alpha[i]), i % 32 == 31 ? "\n" : "");
    }
    std::fprintf(out, "};\n\n} // namespace\n\n"
                      "const uint8_t* BakedShapeAlpha() {\n    return kAlpha;\n}\n\n"
                      "size_t BakedShapeAlphaSize() {\n    return sizeof(kAlpha);\n}\n\n"
                      "} // namespace engine::detail\n");
    const bool written = std::ferror(out) == 0;
    return std::fclose(out) == 0 && written ? 0 : 1;
}
