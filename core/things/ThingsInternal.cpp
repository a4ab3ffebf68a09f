/*
 * Small null-tolerant helpers through which pools, culling and cameras reach the game, its
 * options, its catalogue and its random numbers. Each step of a pointer chain is tested, and a gap
 * yields a neutral answer such as nullptr, false or 0. The rest format values for descriptions.
 */
#include "core/things/ThingsInternal.h"

#include "core/BaseGameManager.h"
#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"
#include "core/data/Options.h"
#include "core/things/BaseCameraManager.h"
#include "core/things/CullingManager.h"

#include "engine/object/GameObject.h"

#include <charconv>
#include <cstdio>

namespace things_internal {

CoreGameManager* Game() {
    return CoreGameManager::Instance();
}

CullingManager* GameWideCullingManager() {
    CoreGameManager* game = Game();
    return game != nullptr ? game->CullingManager : nullptr;
}

bool IsRelease(const CoreGameManager* game) {
    const Options* options = game != nullptr ? game->GameOptions() : nullptr;
    return options != nullptr && options->isRelease;
}

bool IsGameRunning(CoreGameManager* game) {
    return game != nullptr && game->IsGameRunning();
}

CoreData* RegisterPool(CoreGameManager* game, Pool& pool) {
    if (game == nullptr || game->CoreData == nullptr) {
        return nullptr;
    }
    game->CoreData->RegisterPool(&pool);
    // The caller keeps this pointer to hand it back to UnregisterPool later.
    return game->CoreData;
}

void UnregisterPool(CoreData* catalogue, const engine::ObjectHandle& object, Pool& pool) {
    const engine::GameObject* owner = object.Get();
    if (catalogue == nullptr || owner == nullptr) {
        return;
    }
    // The component may have been destroyed alone while its object lives on.
    for (const auto& c : owner->Components()) {
        // The catalogue pointer may dangle here, so it is only compared by address with the live
        // components and is not dereferenced until a match proves that it still exists.
        if (c.get() == catalogue) {
            catalogue->UnregisterPool(&pool);
            return;
        }
    }
}

engine::Camera* CurrentCamera(CoreGameManager* game) {
    if (game == nullptr || game->GameManagerSpecific == nullptr) {
        return nullptr;
    }
    BaseCameraManager* cameraManager = game->GameManagerSpecific->GetCameraManager();
    return cameraManager != nullptr ? cameraManager->CamCurrent : nullptr;
}

double RandomDouble(CoreGameManager* game) {
    return game != nullptr ? game->RandomDouble() : 0.0;
}

const char* Bool(bool b) {
    return b ? "True" : "False";
}

std::string Float(float f) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), f);
    // to_chars writes no terminating zero, so the string is built from the range it reports; 0.1f
    // gives "0.1".
    return std::string(buffer, result.ptr);
}

std::string Vector(const engine::Vector3& v) {
    char buffer[96];
    // Two decimals each, so (1, 2.5, 0) gives "(1.00, 2.50, 0.00)"; text too long for the buffer
    // is cut off.
    std::snprintf(buffer, sizeof(buffer), "(%.2f, %.2f, %.2f)", static_cast<double>(v.x),
                  static_cast<double>(v.y), static_cast<double>(v.z));
    return buffer;
}

} // namespace things_internal
