// The animator is header-only for now; this unit anchors it in the animation library (and checks
// that the header stands alone).
#include "engine/anim/Animator.h"
