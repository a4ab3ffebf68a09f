/*
 * Takes events from the game, adds the fields common to them all and delivers them in batches to
 * the event endpoint. Init must come first, because SendEvent fails without it. An online event is
 * recorded in the storage and queued, and a debounced routine, SendJob, hands the queue to
 * PostBatch together with whatever the storage held back. OnBatchCompleted then forgets the
 * batch's events or returns them to the storage and plans a retry. Events raised offline or
 * without settings go straight to the storage and join a later batch.
 */
#include "telemetry/GameEventSender.h"

#include "telemetry/AdvertisingIdUtils.h"
#include "telemetry/BatchOutcome.h"
#include "telemetry/Json.h"
#include "telemetry/KovPublishingConfig.h"
#include "telemetry/Precondition.h"
#include "telemetry/PublishingConfig.h"
#include "telemetry/Query.h"

#include "core/CoreGameManager.h"
#include "core/data/CoreData.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/sdk/Attribution.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace telemetry {

namespace {

// Getters that return a reference hand this out when they have nothing to refer to; a temporary
// would dangle.
const std::string kNoText;
// Room the waiting lists keep, so that the events of a burst do not grow them one by one.
constexpr std::size_t kPendingReserve = 16;
// Lists of delivered events kept for new ones: a burst's worth.
constexpr std::size_t kSpareRooms = 16;

// Cuts to whole milliseconds with a floor of 1: 1.5 s gives 1500, while 0 or a negative setting
// gives 1.
std::chrono::milliseconds Millis(float seconds) {
    return std::chrono::milliseconds(static_cast<int64_t>(std::max(seconds, 0.001f) * 1000.f));
}

// Text for the log only. The timeout is tested first, so a completion flagged as both timeout and
// network error reads "timeout"; the HTTP status is used when neither flag is set.
std::string WhyNotDelivered(const engine::net::HttpCompletion& completion) {
    if (completion.isTimeout) {
        return "timeout";
    }
    if (completion.isNetworkError) {
        return completion.error.empty() ? std::string("network error") : completion.error;
    }
    return "HTTP " + std::to_string(completion.status);
}

} // namespace

// _self points at a heap cell holding this. Callbacks that may come late keep a weak pointer to
// that cell, which expires when the sender is destroyed, so they can tell that it is gone.
GameEventSender::GameEventSender() : _self(std::make_shared<GameEventSender*>(this)) {}

GameEventSender::~GameEventSender() = default;

// Any state but NotReachable counts as online, which doesn't prove that the endpoint answers;
// failed posts are handled in OnBatchCompleted.
bool GameEventSender::IsNetworkReachable() {
    return engine::Application::InternetReachability() != engine::NetworkReachability::NotReachable;
}

std::vector<Event> GameEventSender::PersistedEvents() const {
    return _eventStorage ? _eventStorage->Events() : std::vector<Event>{};
}

// Before Init there is no storage and so nothing to write, which counts as success.
bool GameEventSender::FlushStorage() {
    return _eventStorage ? _eventStorage->Flush() : true;
}

const std::string& GameEventSender::InstallationId() const {
    return _installationIdProvider ? _installationIdProvider->GetInstallationId() : kNoText;
}

const std::string& GameEventSender::GetPrototypeKey() const {
    return _internalKovGameSettings != nullptr
               ? _internalKovGameSettings->GetSetting(KovPublishingConfig::PropertiesEnum::PrototypeKey)
               : kNoText;
}

// Only logs; neither value changes any state here.
void GameEventSender::EnableTrackingTransparency(bool enabled) {
    engine::Log::Warning(enabled ? "ATT is currently only supported on iOs"
                                 : "App Tracking Transparency isn't desired, make sure this is normal");
}

std::string GameEventSender::FormatATTStatus(AppTrackingTransparency::AuthorizationStatus status) {
    using Status = AppTrackingTransparency::AuthorizationStatus;
    switch (status) {
    case Status::NOT_DETERMINED:
        return "not_determined";
    case Status::RESTRICTED:
        return "restricted";
    case Status::DENIED:
        return "denied";
    case Status::AUTHORIZED:
        return "authorized";
    }
    // Reached only by a number outside the four named statuses, such as one cast from an integer.
    throw std::out_of_range("Unknown ATT status " + std::to_string(static_cast<int>(status)));
}

// Adding the same interceptor twice has no effect, so it doesn't run twice on an event. SendEvent
// calls interceptors in the order they were added, each seeing the changes of those before it.
void GameEventSender::AddInterceptor(EventInterceptor* interceptor) {
    Precondition::CheckNotNull(interceptor);
    if (std::find(_interceptors.begin(), _interceptors.end(), interceptor) == _interceptors.end()) {
        _interceptors.push_back(interceptor);
    }
}

void GameEventSender::Init(bool isRelease) {
    if (_init) {
        engine::Log::Warning("[GameEventSender] Init called again: ignored");
        return;
    }
    _isRelease = isRelease;
    // An override wins; the game's own configuration is looked up only without one, and each
    // pointer on the way to it may be null.
    _internalKovGameSettings = _configOverride;
    if (_internalKovGameSettings == nullptr) {
        const CoreGameManager* game = CoreGameManager::Instance();
        if (game != nullptr && game->CoreData != nullptr && game->CoreData->publishingConfig != nullptr) {
            _internalKovGameSettings = game->CoreData->publishingConfig->ConfigObject();
        }
    }
    _installationIdProvider = std::make_unique<InstallationIdProvider>();
    _eventStorage = std::make_unique<GameEventStorage>(GameEventStorage::EventStorageFilePath());
    _eventStorage->GetSavedEvents();
    _pendingEvents.clear();
    _pendingUnsentIds.clear();
    _pendingEvents.reserve(kPendingReserve);
    _pendingUnsentIds.reserve(kPendingReserve);
    _spareRooms.reserve(kSpareRooms);

    if (_internalKovGameSettings == nullptr) {
        // The settings reader has said what is wrong with the file; events are kept for a run that
        // has settings.
        engine::Log::Error("[GameEventSender] no publishing configuration: events are kept in the offline "
                           "store and not sent");
        _init = true;
        return;
    }

    engine::sdk::Attribution& attribution = engine::sdk::GetAttribution();
    attribution.SetIsDebug(false);
    using Property = KovPublishingConfig::PropertiesEnum;
    // Thrown while _init is still false, so events keep being refused and a later Init runs the
    // whole set-up again.
    if (!_internalKovGameSettings->HasSetting(Property::AttributionDevKey)) {
        throw std::out_of_range(std::string("Key not found, check config object : ") +
                                KovPublishingConfig::PropertyName(Property::AttributionDevKey));
    }
    attribution.InitSDK(_internalKovGameSettings->GetSetting(Property::AttributionDevKey), "");
    // The SDK gets the same id that SendEvent writes as installation_id, and gets it before Start.
    attribution.SetCustomerUserId(InstallationId());
    attribution.Start();
    // Must be set before the two events below, since SendEvent checks it.
    _init = true;

    std::weak_ptr<GameEventSender*> self = _self;
    AdvertisingIdUtils::GetAsyncAdvertisingId([self](const std::optional<std::string>& advertisingId) {
        const std::shared_ptr<GameEventSender*> alive = self.lock();
        if (!alive) {
            return;
        }
        // Arrives between frames, where a failure has no caller to go to.
        try {
            (*alive)->SendEvent("advertising_id", TextArg(advertisingId));
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("[GameEventSender] no advertising_id event: ") + e.what());
        }
    });

    ValueMap appIds;
    appIds.SetText("app_key", GetPrototypeKey())
        .SetText("bundle", engine::Application::Identifier())
        .SetText("event_sdk_version", GameEventInfos::GAME_EVENT_SENDER_VERSION);
    SendEvent("app_ids", appIds.ToJson());
}

// Guards SendEvent, which uses the storage without a null check; Init creates it before setting
// _init.
void GameEventSender::CheckInit() const {
    if (!_init) {
        throw std::logic_error("[GameEventSender] Init must be called before sending events");
    }
}

void GameEventSender::LogEvent(std::string_view eventName, std::string_view json) const {
    if (logLevel == EnumLogLevel::disabled) {
        return;
    }
    // One line buffer, kept: logging an event allocates nothing once it has grown.
    static std::string line;
    // assign keeps the capacity of the shared buffer. Because the buffer is static, two threads
    // must not log events at once.
    line.assign("..::Event Send::..");
    line += eventName;
    if (logLevel == EnumLogLevel::high) {
        // The value itself may carry identifiers: only its size is told.
        line += "\n(value of ";
        line += std::to_string(json.size());
        line += " bytes)";
    }
    engine::Log::Info(line);
}

// Builds the event in the list of an already finished one if a spare is left. The log line is
// written before any check, so it can also appear for an event that is then refused.
void GameEventSender::SendEvent(TextArg eventType, TextArg eventValue) {
    LogEvent(eventType.View(), eventValue.View());
    if (_spareRooms.empty()) {
        SendEvent(Event::Builder(eventType, eventValue));
        return;
    }
    Event::Room room = std::move(_spareRooms.back());
    _spareRooms.pop_back();
    SendEvent(Event::Builder(eventType, eventValue, std::move(room)));
}

// Refills the spares up to their limit. With 10 spares and 20 finished events, 6 lists are kept
// and the other 14 events are destroyed with their batch.
void GameEventSender::KeepRooms(std::vector<Event>& events) {
    // The texts are let go here, after the answer, rather than when the lists are next filled.
    for (Event& event : events) {
        if (_spareRooms.size() >= kSpareRooms) {
            break;
        }
        _spareRooms.push_back(Event::TakeRoom(std::move(event)));
    }
}

void GameEventSender::SendEvent(Event::Builder eventBuilder) {
    CheckInit();
    std::string attributionId = engine::sdk::GetAttribution().GetDeviceIdentifier();
    // Only a release build outside the editor insists on the identifier; elsewhere the event goes
    // on with an empty one.
    if (_isRelease && !IsEditor() && attributionId.empty()) {
        throw std::runtime_error(
            "[GameEventSender] The attribution SDK seems not to be initialised: a game event "
            "requires its device identifier");
    }
    // Read once, so that the event's online field and the path chosen below agree.
    const bool online = IsNetworkReachable();
    const int64_t millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now() - _epochDateTime)
                               .count();
    eventBuilder.Put("installation_id", InstallationId())
        .Put("local_ts_millis", millis)
        .Put("online", online)
        .Put("vendor_id", GetVendorId())
        .PutText("apps_flyer_id", std::move(attributionId));
    // Interceptors run after the common fields are in, so they work on the complete event, and
    // before Build, so the size check below covers what they add.
    for (EventInterceptor* interceptor : _interceptors) {
        interceptor->Intercept(eventBuilder);
    }
    Event event = std::move(eventBuilder).Build();
    if (!GameEventStorage::CanKeep(event)) {
        // Neither posted nor kept: it would be refused by the store at every start.
        engine::Log::Warning("[GameEventSender] a " + event.GetString("event_type")->substr(0, 40) +
                             " event of " + std::to_string(GameEventStorage::EncodedSize(event)) +
                             " bytes is larger than " + std::to_string(GameEventStorage::MaximumEventBytes) +
                             ": not sent");
        return;
    }

    if (online && _internalKovGameSettings != nullptr) {
        // The event is recorded in the storage before it waits in memory, so quitting before the
        // batch is answered need not lose it. This must precede the move on the next line, and the
        // id stays with the batch until its outcome is known.
        _pendingUnsentIds.push_back(_eventStorage->KeepUnsent(event));
        _pendingEvents.push_back(std::move(event));
        ScheduleSendJob();
    } else {
        _eventStorage->Persist(std::move(event));
    }
}

void GameEventSender::ScheduleSendJob() {
    // Each call pushes the batch back to 1.5 s from now. A job that is waiting already is told its
    // new end rather than stopped and started again, which would cost a routine per event.
    _sendJobDeadline = engine::Time::ScaledTime() + SendJobDebounceTime;
    if (!_sendJobRoutine.IsRunning()) {
        _sendJobRoutine = engine::StartRoutine(*this, SendJob());
    }
}

// Waits in three stages: the debounce in game time, the back-off in real time, then any batch
// still unanswered. Events that arrive during the last two join the same batch.
engine::Routine GameEventSender::SendJob() {
    co_await WaitDebounceTime;
    // Events at 10 s and 11 s move the deadline from 11.5 to 12.5, so a job that wakes at 11.5
    // sleeps one more second.
    for (double now = engine::Time::ScaledTime(); now < _sendJobDeadline; now = engine::Time::ScaledTime()) {
        co_await engine::WaitForSeconds{static_cast<float>(_sendJobDeadline - now)};
    }
    for (;;) {
        // After a failed batch the next one waits for its back-off, in real time.
        for (double now = engine::Time::RealtimeSinceStartup(); now < _retryNotBefore;
             now = engine::Time::RealtimeSinceStartup()) {
            co_await engine::WaitForSecondsRealtime{static_cast<float>(_retryNotBefore - now)};
        }
        // Leaves only when the back-off is over and nothing is in flight. After waiting for an
        // answer the loop starts again, because that answer may have set a new back-off.
        if (_batchesInFlight.empty()) {
            break;
        }
        // One batch on the wire at a time: a slow endpoint gets the next one, with everything that
        // arrived meanwhile, once it has answered (which may also set a back-off).
        co_await engine::WaitUntil([this] { return _batchesInFlight.empty(); });
    }
    // Emptied before posting: PostBatch can report a failure at once, and ScheduleSendJob would
    // otherwise take this ending job for a waiting one and merely move its deadline.
    _sendJobRoutine = {};
    // No job is planned here; the next event sent while online starts one.
    if (!IsNetworkReachable()) {
        co_return; // the waiting events leave with the next batch
    }
    PostBatch();
}

void GameEventSender::PostBatch() {
    Batch batch{_nextBatchId++, std::move(_pendingEvents), std::move(_pendingUnsentIds)};
    // A moved-from vector has no guaranteed content, so it is cleared before reuse.
    _pendingEvents.clear();
    _pendingUnsentIds.clear();
    _pendingEvents.reserve(kPendingReserve);
    _pendingUnsentIds.reserve(kPendingReserve);
    if (_eventStorage->Count() != 0) {
        // Stored events go behind the queued ones, so a place in the batch says nothing about age;
        // local_ts_millis does.
        std::vector<Event> persisted = _eventStorage->TakeAllAsUnsent(batch.unsentIds);
        batch.events.insert(batch.events.end(), std::make_move_iterator(persisted.begin()),
                            std::make_move_iterator(persisted.end()));
    }
    if (batch.events.empty()) {
        return;
    }
    std::string json = Event::ToJson(batch.events);
    if (!_isRelease) {
        engine::Log::Info("[GameEventSender] send batch of: " + std::to_string(batch.events.size()) +
                          " events.");
    }
    // Copied because the batch is moved away on the next line. The batch must be listed before the
    // request starts, since OnBatchCompleted ignores an id it can't find.
    const uint64_t id = batch.id;
    _batchesInFlight.push_back(std::move(batch));
    const std::chrono::milliseconds connectTimeout = Millis(connectTimeoutSeconds);
    const std::chrono::milliseconds totalTimeout = Millis(requestTimeoutSeconds);
    // The routine runs on this component, so its callbacks never outlive the sender.
    const engine::RoutineHandle post = engine::StartRoutine(
        *this,
        Query::POST(
            _internalKovGameSettings->GetEventEndpoint(_isRelease), std::move(json),
            _internalKovGameSettings->XAppKey(), nullptr,
            [connectTimeout, totalTimeout](engine::net::HttpRequest& request) {
                // Connecting can't be given longer than the whole request: 10 s to connect with 5
                // s in total becomes 5 s.
                request.connectTimeout = std::min(connectTimeout, totalTimeout);
                request.totalTimeout = totalTimeout;
            },
            [this, id](const engine::net::HttpCompletion& completion) { OnBatchCompleted(id, completion); }));
    if (post == engine::RoutineHandle{}) {
        // Not even started (the sender's object is inactive): as if the network had failed.
        engine::net::HttpCompletion notSent;
        notSent.isNetworkError = true;
        notSent.error = "the sender is inactive";
        OnBatchCompleted(id, notSent);
    }
}

// Blocks the caller for up to maxWait. True means that no batch is unanswered, not that it was
// delivered: a refused or returned batch also leaves the list. Queued events not yet posted are
// not waited for.
bool GameEventSender::FinishBatchesInFlight(std::chrono::milliseconds maxWait) {
    const auto deadline = std::chrono::steady_clock::now() + maxWait;
    if (!_batchesInFlight.empty()) {
        engine::Log::Info(
            "[GameEventSender] the game quits: waiting for the answer of the batch on the wire");
    }
    while (!_batchesInFlight.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast cuts fractions, so less than 1 ms left ends the wait, and a maxWait of zero
        // doesn't wait at all.
        if (left.count() <= 0) {
            break;
        }
        // The batch's answer is handled as it is dispatched (OnBatchCompleted), no frame needed.
        engine::net::WaitForCompletion(left);
        engine::net::DispatchCompletions();
    }
    if (!_batchesInFlight.empty()) {
        engine::Log::Warning("[GameEventSender] a batch of events got no answer before the game quit: it "
                             "is kept and sent again at the next start");
    }
    return _batchesInFlight.empty();
}

// Settles a batch once: it leaves the in-flight list first, which also lets a waiting SendJob go
// on, and a second answer for the same id finds nothing.
void GameEventSender::OnBatchCompleted(uint64_t batchId, const engine::net::HttpCompletion& completion) {
    const auto it = std::find_if(_batchesInFlight.begin(), _batchesInFlight.end(),
                                 [batchId](const Batch& b) { return b.id == batchId; });
    if (it == _batchesInFlight.end()) {
        return;
    }
    Batch batch = std::move(*it);
    _batchesInFlight.erase(it);
    const std::string count = std::to_string(batch.events.size());
    switch (ClassifyBatchCompletion(completion)) {
    case BatchOutcome::Delivered:
        _failedBatchesInARow = 0;
        _eventStorage->ForgetUnsent(batch.unsentIds);
        KeepRooms(batch.events);
        return;
    case BatchOutcome::Drop:
        // The count of failures in a row stays as it is; only a delivery resets it.
        engine::Log::Warning("[GameEventSender] the event endpoint refused a batch of " + count +
                             " events (" + WhyNotDelivered(completion) + "): dropped");
        _eventStorage->ForgetUnsent(batch.unsentIds);
        KeepRooms(batch.events);
        return;
    case BatchOutcome::Retry: {
        // The cap stops the counter from growing without end and keeps the power of two below at
        // 2^29 or less.
        _failedBatchesInARow = std::min(_failedBatchesInARow + 1, 30);
        // Doubles with each failure up to the maximum: a base of 5 s and a maximum of 60 s give 5,
        // 10, 20, 40, then 60 s.
        double delay =
            std::min(static_cast<double>(retryDelaySeconds) * std::ldexp(1.0, _failedBatchesInARow - 1),
                     static_cast<double>(retryMaxDelaySeconds));
        // A delay asked for by the answer can lengthen the wait but not shorten it, and is itself
        // capped: with 10 s computed and a cap of 100 s, 3 leaves 10 and 120 gives 100.
        if (const std::optional<double> retryAfter = BatchRetryDelay(completion)) {
            delay = std::max(delay, std::min(*retryAfter, static_cast<double>(retryAfterMaxSeconds)));
        }
        _retryNotBefore = std::max(_retryNotBefore, engine::Time::RealtimeSinceStartup() + delay);
        engine::Log::Warning("[GameEventSender] a batch of " + count + " events was not delivered (" +
                             WhyNotDelivered(completion) + "); it is kept and sent again in " +
                             std::to_string(static_cast<int>(std::ceil(delay))) + " s at the earliest");
        // The events return to the storage, not to the queue, and PostBatch picks them up from
        // there. Scheduling a job now means the retry needs no new event to set it off.
        _eventStorage->ReturnEvents(std::move(batch.events), batch.unsentIds);
        ScheduleSendJob();
        return;
    }
    }
}

} // namespace telemetry
