#pragma once
// Calls from the race into framework managers whose full interface is still being written (the
// currency manager and the tutorial manager exist as stand-ins that do not yet offer every
// operation). Each call uses the manager's own operation as soon as its type has it; until then
// the currency calls move the statistic the currency manager moves, and the tutorial calls do what
// the tutorial manager does to the game (pause and resume). Internal to game/manager.

#include "core/CoreGameManager.h"
#include "core/data/InfoGamestat.h"

#include <string>

namespace racecalls {

template <class Manager> void GainHardCurrency(Manager* manager, int amount) {
    if constexpr (requires { manager->GainHardCurrency(amount); }) {
        if (manager != nullptr) {
            manager->GainHardCurrency(amount);
            return;
        }
    }
    InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::HardCurrency, static_cast<float>(amount));
}

template <class Manager> void GainSoftCurrency(Manager* manager, int amount) {
    if constexpr (requires { manager->GainSoftCurrency(amount); }) {
        if (manager != nullptr) {
            manager->GainSoftCurrency(amount);
            return;
        }
    }
    InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::SoftCurrency, static_cast<float>(amount));
}

template <class Manager> void SpendSoftCurrency(Manager* manager, int amount, const std::string& reason) {
    if constexpr (requires { manager->SpendSoftCurrency(amount, reason); }) {
        if (manager != nullptr) {
            manager->SpendSoftCurrency(amount, reason);
            return;
        }
    }
    InfoGamestat::AddToValueCurrent(EnumGamestatTypeStd::SoftCurrency, -static_cast<float>(amount));
}

template <class Manager> void ShowTutoPopup(Manager* manager, CoreGameManager* core) {
    if constexpr (requires { manager->ShowTutoPopup(); }) {
        if (manager != nullptr) {
            manager->ShowTutoPopup();
            return;
        }
    }
    if (core != nullptr) {
        core->TogglePause(true, false);
    }
}

template <class Manager> void OnHideCurrentTutoPopup(Manager* manager, CoreGameManager* core) {
    if constexpr (requires { manager->OnHideCurrentTutoPopup(); }) {
        if (manager != nullptr) {
            manager->OnHideCurrentTutoPopup();
            return;
        }
    }
    if (core != nullptr) {
        core->TogglePause(false, false);
    }
}

} // namespace racecalls
