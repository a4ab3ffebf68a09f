#pragma once
// The transport of the telemetry kit. It stamps every event with the installation's identifiers,
// the time and the network state, and delivers events to the maker's event endpoint in batches:
//
//  - An event made while the device reports a network waits in memory; every such event (re)starts
//    the send job, which posts all waiting events as one batch 1.5 s of game time after the last of
//    a burst (so no batch leaves while the time scale is 0).
//  - An event made while the device reports none goes to the offline store (GameEventStorage, at
//    most 500, the oldest giving way) and leaves after the waiting ones in the next batch.
//  - A batch whose request fails for a passing reason (no network, a timeout, HTTP 429 or 5xx)
//    goes back to the offline store, oldest first under the cap, and leaves again after a back-off
//    that doubles with each failure in a row up to a cap (never before the server's Retry-After).
//    An outright refusal (another status) is dropped with a warning.
//  - At most one batch is on the wire: a job that comes due while one is out waits for its answer
//    and then takes everything that arrived meanwhile.
//  - Nothing is lost to a kill: waiting events and those of batches in flight are written to the
//    store's file as they change (on its own thread, within moments of each event), and the next
//    start takes them back. A batch still on the wire when the game quits normally is given up to
//    QuitWaitForBatch of real time to be answered (FinishBatchesInFlight), so that the next start
//    does not send it again; after a kill it may be sent twice.
//
// Wire format of a posted batch: Event::ToJson of the list, POSTed with Query's headers. Every
// event carries, in this order, event_type, value, installation_id, vendor_id, apps_flyer_id,
// online, local_ts_millis, then what interceptors add.
//
// Init also starts the attribution SDK and sends two identification events of its own: app_ids
// and advertising_id. Keys, identifiers and event values are never logged.
//
// Main thread only: the send job and the posts are staged routines run on this component; a post's
// answer is handled when the HTTP client hands it to the main thread.

#include "telemetry/AppTrackingTransparency.h"
#include "telemetry/Event.h"
#include "telemetry/GameEventStorage.h"
#include "telemetry/InstallationIdProvider.h"
#include "telemetry/TextArg.h"

#include "engine/net/HttpClient.h"
#include "engine/object/Component.h"
#include "engine/routine/Routine.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace telemetry {

class KovPublishingConfig;

// How much the sender logs of each event it is given by type and value.
enum class EnumLogLevel { disabled = 0, low = 1, high = 2 };

struct GameEventInfos {
    // The version of this sender, reported in the app_ids event.
    static constexpr const char* GAME_EVENT_SENDER_VERSION = "0.04.00";
};

// A hook run on every outgoing builder, after the sender's own fields; it may add fields.
class EventInterceptor {
public:
    virtual ~EventInterceptor() = default;
    virtual void Intercept(Event::Builder& builder) = 0;
};

class IGameEventSender {
public:
    virtual ~IGameEventSender() = default;
    virtual void Init(bool isRelease) = 0;
    virtual void SendEvent(TextArg eventType, TextArg value) = 0;
    virtual void SendEvent(Event::Builder eventBuilder) = 0;
    virtual void AddInterceptor(EventInterceptor* interceptor) = 0;
    virtual const std::string& GetPrototypeKey() const = 0;
};

class GameEventSender : public engine::Component, public IGameEventSender {
public:
    static constexpr std::size_t MaximumNumberOfEventsPersisted =
        GameEventStorage::MaximumNumberOfEventsPersisted;
    static constexpr float SendJobDebounceTime = 1.5f;
    // The wait of every send job, made once.
    static constexpr engine::WaitForSeconds WaitDebounceTime{SendJobDebounceTime};

    // --- Editor-set ---
    EnumLogLevel logLevel = EnumLogLevel::low;
    // Delivery of batches (seconds). A request that takes longer fails as a timeout and is retried.
    float connectTimeoutSeconds = 10.f;
    float requestTimeoutSeconds = 30.f;
    // Back-off after a failed batch: the first wait, then doubled per failure in a row up to the cap.
    float retryDelaySeconds = 2.f;
    float retryMaxDelaySeconds = 300.f;
    // A server's Retry-After is honoured up to this many seconds.
    float retryAfterMaxSeconds = 3600.f;
    // The longest a quitting game waits for the answer of the batch on the wire.
    static constexpr std::chrono::milliseconds QuitWaitForBatch{2000};

    GameEventSender();
    ~GameEventSender() override;

    // The publishing configuration to use instead of the running game's
    // (CoreGameManager::Instance()->CoreData->publishingConfig->ConfigObject()); before Init. Not owned.
    void SetConfig(KovPublishingConfig* config) { _configOverride = config; }

    // Takes the configuration, the installation identifier and the offline store, starts the
    // attribution SDK and sends app_ids and, once the platform answers, advertising_id. Fails with
    // "Key not found, check config object : AttributionDevKey" when the configuration lacks that
    // key (the store is loaded, nothing is sent). Without any configuration the failure is logged
    // and events are kept in the offline store, never posted.
    void Init(bool isRelease) override;
    // Logs the event (logLevel), then sends it as below.
    void SendEvent(TextArg eventType, TextArg eventValue) override;
    // Adds the sender's fields, runs the interceptors, builds the event and queues or stores it.
    // In a release build an attribution SDK without a device identifier fails the send (the SDK
    // seems not to be started). Before Init: std::logic_error.
    void SendEvent(Event::Builder eventBuilder) override;
    // An interceptor already added is ignored; it must outlive the sender.
    void AddInterceptor(EventInterceptor* interceptor) override;
    // The PrototypeKey setting (empty without a configuration).
    const std::string& GetPrototypeKey() const override;

    const std::string& InstallationId() const;
    // No tracking prompt on this platform: only a warning.
    void EnableTrackingTransparency(bool enabled);
    static std::string FormatATTStatus(AppTrackingTransparency::AuthorizationStatus status);
    static const char* GetVendorId() { return "android-vendor-id"; }
    // The operating system's view (a network is present), not a test of the endpoint.
    static bool IsNetworkReachable();
    static bool IsEditor() { return false; }

    // --- State, read-only (tools and tests) ---
    bool IsInit() const { return _init; }
    // Waiting for the next batch, oldest first.
    const std::vector<Event>& PendingEvents() const { return _pendingEvents; }
    // A copy of the offline store, oldest first.
    std::vector<Event> PersistedEvents() const;
    std::size_t BatchesInFlight() const { return _batchesInFlight.size(); }
    bool IsSendJobWaiting() const { return _sendJobRoutine.IsRunning(); }
    // Blocks until the store's file holds the current state; false when the last write failed.
    bool FlushStorage();
    // For a game that quits normally: waits, handing HTTP answers over without frames, until the
    // batch on the wire has been answered or `maxWait` of real time has passed; true when none is
    // left out. The answer is handled as in play (delivered events leave the store's file, failed
    // ones return to the store), so the next start sends only what was not delivered.
    bool FinishBatchesInFlight(std::chrono::milliseconds maxWait = QuitWaitForBatch);

private:
    struct Batch {
        uint64_t id;
        std::vector<Event> events;
        std::vector<GameEventStorage::UnsentId> unsentIds;
    };

    void CheckInit() const;
    void LogEvent(std::string_view eventName, std::string_view json) const;
    void ScheduleSendJob();
    engine::Routine SendJob();
    void PostBatch();
    void OnBatchCompleted(uint64_t batchId, const engine::net::HttpCompletion& completion);
    void KeepRooms(std::vector<Event>& events);

    KovPublishingConfig* _configOverride = nullptr;
    KovPublishingConfig* _internalKovGameSettings = nullptr; // taken at Init; null: nothing is posted
    bool _isRelease = false;
    bool _init = false;
    std::unique_ptr<InstallationIdProvider> _installationIdProvider;
    std::unique_ptr<GameEventStorage> _eventStorage; // holds the offline list (_persistedEvents)
    std::vector<Event> _pendingEvents;
    std::vector<GameEventStorage::UnsentId> _pendingUnsentIds;    // the same events, as the store knows them
    engine::RoutineHandle _sendJobRoutine;                        // the waiting send job, if any
    double _sendJobDeadline = 0.0;                                // game time at which it posts
    const std::chrono::system_clock::time_point _epochDateTime{}; // 1970-01-01 00:00:00 UTC
    std::vector<EventInterceptor*> _interceptors;
    std::vector<Batch> _batchesInFlight;
    // The emptied lists of events whose batch is done, for the next events' builders (a few).
    std::vector<Event::Room> _spareRooms;
    uint64_t _nextBatchId = 1;
    int _failedBatchesInARow = 0;
    double _retryNotBefore = 0.0; // real time before which no batch leaves
    // Callbacks that arrive from outside the component's routines (the advertising identifier)
    // hold this weakly, so that they do nothing once the sender is gone.
    std::shared_ptr<GameEventSender*> _self;
};

} // namespace telemetry
