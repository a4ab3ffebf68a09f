/*
 * Reads and changes two currency balances that live in game statistics, keeping no copy of its
 * own. Gains go straight to the statistic. Spendings share one path that checks the balance,
 * subtracts, then reports the balances before and after.
 */
#include "telemetry/CurrencyManager.h"

#include "telemetry/EventManager.h"
#include "telemetry/Precondition.h"

#include "core/data/InfoGamestat.h"

#include <stdexcept>

namespace telemetry {

namespace {
int Balance(const InfoGamestat& stat) {
    return static_cast<int>(stat.ValueCurrentPersistent()); // the fraction cut off
}
} // namespace

CurrencyManagerImpl::CurrencyManagerImpl(EventManager* eventManager, InfoGamestat* softCurrencyStat,
                                         InfoGamestat* hardCurrencyStat)
    : _eventManager(eventManager), _softCurrencyStat(softCurrencyStat), _hardCurrencyStat(hardCurrencyStat) {
    Precondition::CheckNotNull(eventManager);
    Precondition::CheckNotNull(softCurrencyStat);
    Precondition::CheckNotNull(hardCurrencyStat);
}

int CurrencyManagerImpl::GetSoftCurrency() const {
    return Balance(*_softCurrencyStat);
}

int CurrencyManagerImpl::GetHardCurrency() const {
    return Balance(*_hardCurrencyStat);
}

void CurrencyManagerImpl::GainSoftCurrency(int currencyChange) {
    _softCurrencyStat->AddToValueCurrent(static_cast<float>(currencyChange));
}

void CurrencyManagerImpl::GainHardCurrency(int currencyChange) {
    _hardCurrencyStat->AddToValueCurrent(static_cast<float>(currencyChange));
}

void CurrencyManagerImpl::SpendSoftCurrency(int currencyChange, std::string_view reason) {
    Spend(*_softCurrencyStat, currencyChange, reason);
}

void CurrencyManagerImpl::SpendHardCurrency(int currencyChange, std::string_view reason) {
    Spend(*_hardCurrencyStat, currencyChange, reason);
}

void CurrencyManagerImpl::Spend(InfoGamestat& stat, int currencyChange, std::string_view reason) {
    // Read before the subtraction, because the event needs the old balance as well as the check.
    const int old = Balance(stat);
    // Whole units are compared: a balance of 12.9 counts as 12, so 12 can be spent and 13 throws
    // before anything has changed.
    if (old < currencyChange) {
        throw std::invalid_argument("You can't spend more currency than you have");
    }
    stat.AddToValueCurrent(static_cast<float>(-currencyChange));
    // The currency is told by the address of the statistic, so `stat` must be one of the two
    // members, not a copy.
    const EnumGamestatTypeStd type =
        &stat == _softCurrencyStat ? EnumGamestatTypeStd::SoftCurrency : EnumGamestatTypeStd::HardCurrency;
    // The new balance is read back from the statistic, so the event carries what it holds after
    // the change.
    _eventManager->SendResourceSpentEvent(type, old, Balance(stat), reason);
}

} // namespace telemetry
