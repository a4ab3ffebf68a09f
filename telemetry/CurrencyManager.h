#pragma once
// The currency manager: soft and hard currency live in the game statistics SoftCurrency and
// HardCurrency (their persistent value is the balance). Gains are silent; each spending is
// reported through the event catalogue (resource_spent).

#include <string_view>

class InfoGamestat;

namespace telemetry {

class EventManager;

class CurrencyManager {
public:
    virtual ~CurrencyManager() = default;
    virtual int GetSoftCurrency() const = 0;
    virtual void GainSoftCurrency(int currencyChange) = 0;
    virtual void SpendSoftCurrency(int currencyChange, std::string_view reason) = 0;
    virtual int GetHardCurrency() const = 0;
    virtual void GainHardCurrency(int currencyChange) = 0;
    virtual void SpendHardCurrency(int currencyChange, std::string_view reason) = 0;
};

class CurrencyManagerImpl final : public CurrencyManager {
public:
    // None may be absent ("Object is null"); all must outlive the manager.
    CurrencyManagerImpl(EventManager* eventManager, InfoGamestat* softCurrencyStat,
                        InfoGamestat* hardCurrencyStat);

    // The balance with its fraction cut off.
    int GetSoftCurrency() const override;
    void GainSoftCurrency(int currencyChange) override;
    // More than the (whole) balance fails with "You can't spend more currency than you have" and
    // changes nothing.
    void SpendSoftCurrency(int currencyChange, std::string_view reason) override;
    int GetHardCurrency() const override;
    void GainHardCurrency(int currencyChange) override;
    void SpendHardCurrency(int currencyChange, std::string_view reason) override;

private:
    void Spend(InfoGamestat& stat, int currencyChange, std::string_view reason);

    EventManager* _eventManager;
    InfoGamestat* _softCurrencyStat;
    InfoGamestat* _hardCurrencyStat;
};

} // namespace telemetry
