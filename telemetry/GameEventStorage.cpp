#include "telemetry/GameEventStorage.h"

#include "engine/base/Application.h"
#include "engine/base/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>

namespace telemetry {

namespace {

constexpr char kMagic[4] = {'R', 'G', 'E', 'V'};
constexpr uint32_t kVersion = 2;
constexpr uint32_t kVersionWithoutUnsent = 1;
constexpr std::size_t kHeaderSize = 24;
// Far above 500 events of any plausible size; a larger file is damaged, not read into memory.
constexpr std::size_t kMaximumFileSize = GameEventStorage::MaximumFileBytes;

// Entry i is the checksum step for byte value i, worked out bit by bit with the reflected CRC-32
// polynomial. The table is built at compile time, so feeding a byte costs one lookup.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// CRC-32 over several pieces: start with kCrcStart, feed each piece, finish with CrcEnd.
constexpr uint32_t kCrcStart = 0xFFFFFFFFu;
// Returns the unfinished state, so feeding A and then B gives the same as feeding AB. The writer
// depends on this to checksum its pieces without joining them.
uint32_t CrcFeed(uint32_t crc, std::string_view data) {
    for (char ch : data) {
        crc = kCrcTable[(crc ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (crc >> 8);
    }
    return crc;
}
// The inversion belongs after the last piece only; applied between pieces it would change the
// result.
uint32_t CrcEnd(uint32_t crc) {
    return crc ^ 0xFFFFFFFFu;
}
uint32_t Crc32(std::string_view data) {
    return CrcEnd(CrcFeed(kCrcStart, data));
}

// The lowest byte goes first whatever the processor's own order, so 258 is stored as 2, 1, 0, 0.
// Reader::Unsigned expects the same.
void PutU32(std::string& out, uint32_t v) {
    char bytes[4];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
    out.append(bytes, sizeof bytes);
}

void PutU64(std::string& out, uint64_t v) {
    char bytes[8];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
    out.append(bytes, sizeof bytes);
}

// Writers into room reserved beforehand (RecordSize), so no append checks or grows the buffer.
char* WriteU32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        *p++ = static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
    return p;
}

char* WriteU64(char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        *p++ = static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
    return p;
}

// A length of four bytes, then the bytes themselves with no terminator, so a text may hold any
// byte, zero included. "ab" takes 6 bytes.
char* WriteText(char* p, std::string_view text) {
    p = WriteU32(p, static_cast<uint32_t>(text.size()));
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Must agree byte for byte with what AppendRecord writes, since the writers check nothing. The 12
// is the three counts; a text field adds two lengths, a boolean a length and one byte, a long a
// length and eight bytes. A text field a = bc and a boolean x give 12 + 11 + 6 = 29.
std::size_t RecordSize(const Event& event) {
    std::size_t size = 12;
    for (const auto& [name, value] : event.StringFields()) {
        size += 8 + name.size() + value.size();
    }
    for (const auto& field : event.BooleanFields()) {
        size += 5 + field.first.size();
    }
    for (const auto& field : event.LongFields()) {
        size += 12 + field.first.size();
    }
    return size;
}

// The record of `event` appended to `out`.
void AppendRecord(std::string& out, const Event& event) {
    const std::size_t old = out.size();
    out.resize(old + RecordSize(event));
    // Taken after the resize, which may move the buffer.
    char* p = out.data() + old;
    p = WriteU32(p, static_cast<uint32_t>(event.StringFields().size()));
    for (const auto& [name, value] : event.StringFields()) {
        p = WriteText(p, name);
        p = WriteText(p, value);
    }
    p = WriteU32(p, static_cast<uint32_t>(event.BooleanFields().size()));
    for (const auto& [name, value] : event.BooleanFields()) {
        p = WriteText(p, name);
        *p++ = value ? '\1' : '\0';
    }
    p = WriteU32(p, static_cast<uint32_t>(event.LongFields().size()));
    for (const auto& [name, value] : event.LongFields()) {
        p = WriteText(p, name);
        // The cast keeps the bit pattern and DecodeRecord casts back, so negative values survive:
        // -1 is stored as eight bytes of 255.
        p = WriteU64(p, static_cast<uint64_t>(value));
    }
}

std::string EncodeRecord(const Event& event) {
    std::string out;
    AppendRecord(out, event);
    return out;
}

// The field order is the one Decode reads; a change here needs the same change there and in
// kHeaderSize.
std::string Header(uint32_t count, uint32_t crc, uint64_t payloadSize) {
    std::string header(kMagic, sizeof kMagic);
    PutU32(header, kVersion);
    PutU32(header, count);
    PutU32(header, crc);
    PutU64(header, payloadSize);
    return header;
}

// Reads the payload; every length is checked against what is left, so damaged bytes can never
// make it read past the end or reserve absurd amounts.
class Reader {
public:
    // The reader keeps a view, not a copy, so the bytes must outlive it.
    explicit Reader(std::string_view data) : _data(data) {}
    bool AtEnd() const { return _pos == _data.size(); }
    std::size_t Left() const { return _data.size() - _pos; }

    // Takes at most 8 bytes, as a larger count would shift past the width of the result. Need runs
    // first, so a failed read leaves the position where it was.
    uint64_t Unsigned(std::size_t bytes) {
        Need(bytes);
        uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            v |= static_cast<uint64_t>(static_cast<unsigned char>(_data[_pos + i])) << (8 * i);
        }
        _pos += bytes;
        return v;
    }
    std::string Text() {
        const auto length = static_cast<std::size_t>(Unsigned(4));
        // substr would quietly return a shorter text at the end of the data; this check turns that
        // case into an error.
        Need(length);
        std::string text(_data.substr(_pos, length));
        _pos += length;
        return text;
    }
    // Bounds a count by what could fit: with 40 bytes left and items of at least 12, anything
    // above 3 is refused. Loops and reservations that follow are therefore limited by the file's
    // real size.
    uint32_t Count(std::size_t smallestItem) {
        const auto count = static_cast<uint32_t>(Unsigned(4));
        if (count > Left() / smallestItem) {
            throw std::runtime_error("damaged: a count larger than the file");
        }
        return count;
    }

private:
    void Need(std::size_t bytes) const {
        // Compared with what is left rather than by adding to the position, so a huge length
        // cannot wrap around.
        if (bytes > Left()) {
            throw std::runtime_error("damaged: a field runs past the end");
        }
    }
    std::string_view _data;
    std::size_t _pos = 0;
};

// Reads the three groups in the order AppendRecord writes them. The sizes passed to Count are
// those of a field with an empty name, and for texts an empty value too.
Event DecodeRecord(Reader& in) {
    Fields<std::string> strings;
    for (uint32_t i = 0, n = in.Count(8); i < n; ++i) {
        // The name is read in a statement of its own because C++ does not fix the order in which
        // arguments are evaluated; two reads in one call could swap name and value.
        std::string name = in.Text();
        strings.emplace_back(std::move(name), in.Text());
    }
    Fields<bool> booleans;
    for (uint32_t i = 0, n = in.Count(5); i < n; ++i) {
        std::string name = in.Text();
        const uint64_t b = in.Unsigned(1);
        if (b > 1) {
            throw std::runtime_error("damaged: a boolean that is neither 0 nor 1");
        }
        booleans.emplace_back(std::move(name), b == 1);
    }
    Fields<int64_t> longs;
    for (uint32_t i = 0, n = in.Count(12); i < n; ++i) {
        std::string name = in.Text();
        longs.emplace_back(std::move(name), static_cast<int64_t>(in.Unsigned(8)));
    }
    try {
        return Event(std::move(strings), std::move(booleans), std::move(longs));
    } catch (const std::invalid_argument&) {
        // GetSavedEvents catches std::runtime_error, and std::invalid_argument is not one, so it
        // is translated here to be handled like other damage.
        throw std::runtime_error("damaged: two fields of one event share a name");
    }
}

struct Decoded {
    std::vector<Event> events;
    std::vector<Event> unsent;
};

// The caller must have bounded the count, since it is reserved at once. Both calls do so with 12,
// the size of an event without fields.
std::vector<Event> DecodeRecords(Reader& in, uint32_t count) {
    std::vector<Event> events;
    events.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        events.push_back(DecodeRecord(in));
    }
    return events;
}

// The events of a whole file, or throws std::runtime_error saying what is wrong with it.
Decoded Decode(std::string_view file) {
    if (file.size() < kHeaderSize) {
        throw std::runtime_error("too short for an event store (" + std::to_string(file.size()) + " bytes)");
    }
    if (file.substr(0, 4) != std::string_view(kMagic, sizeof kMagic)) {
        throw std::runtime_error("not an event store");
    }
    // Covers the 20 header bytes after the magic.
    Reader header(file.substr(4, kHeaderSize - 4));
    const auto version = static_cast<uint32_t>(header.Unsigned(4));
    const auto count = static_cast<uint32_t>(header.Unsigned(4));
    const auto crc = static_cast<uint32_t>(header.Unsigned(4));
    const uint64_t payloadSize = header.Unsigned(8);
    if (version != kVersion && version != kVersionWithoutUnsent) {
        throw std::runtime_error("format version " + std::to_string(version) + " is not known");
    }
    const std::string_view payload = file.substr(kHeaderSize);
    // Compared before the checksum, so a file cut short is reported as truncated instead of as a
    // mismatch.
    if (payloadSize != payload.size()) {
        throw std::runtime_error(payloadSize > payload.size() ? "truncated" : "longer than its header says");
    }
    if (Crc32(payload) != crc) {
        throw std::runtime_error("checksum mismatch");
    }
    Reader in(payload);
    // The checksum covers the payload but not the header, so a matching checksum says nothing
    // about this count and it needs its own check.
    if (count > payload.size() / 12) {
        throw std::runtime_error("damaged: a count larger than the file");
    }
    Decoded decoded;
    decoded.events = DecodeRecords(in, count);
    // A version 1 file leaves the unsent list empty, and the end check below then requires its
    // payload to stop right after the stored events.
    if (version == kVersion) {
        decoded.unsent = DecodeRecords(in, in.Count(12));
    }
    if (!in.AtEnd()) {
        throw std::runtime_error("damaged: bytes after the last event");
    }
    return decoded;
}

// A write may take only part of the data, so the rest is offered again, and a call interrupted by
// a signal is repeated. A result of 0 counts as failure, which keeps the loop from spinning
// without progress.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string WriteFailure(const char* step, int error) {
    return std::string(step) + ": " + std::strerror(error);
}

// Temporary file, fsync, rename over the old file, fsync of the folder so the rename lasts too.
// On failure `why` says which step failed and how.
bool WriteAtomically(const std::string& path, std::initializer_list<std::string_view> pieces,
                     std::string& why) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = WriteFailure("create", errno);
        return false;
    }
    bool written = true;
    for (std::string_view piece : pieces) {
        written = written && WriteAll(fd, piece);
    }
    const int writeError = errno;
    const bool synced = written && ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!synced) {
        why = WriteFailure(written ? "sync" : "write", written ? syncError : writeError);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        why = WriteFailure("rename", errno);
        ::unlink(temp.c_str());
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// An event without a stamp counts as older than any other, so it sorts to the front and is the
// first to go when the cap is passed.
int64_t MadeAt(const Event& event) {
    return event.GetLong("local_ts_millis").value_or(std::numeric_limits<int64_t>::min());
}

} // namespace

std::size_t GameEventStorage::EncodedSize(const Event& event) {
    return RecordSize(event);
}

void GameEventStorage::WarnNotKept(const Event& event) {
    engine::Log::Warning("[GameEventStorage] an event of " + std::to_string(EncodedSize(event)) +
                         " bytes is larger than " + std::to_string(MaximumEventBytes) + ": not kept");
}

void GameEventStorage::DropTooLarge(std::vector<Event>& events) {
    const std::size_t before = events.size();
    std::erase_if(events, [](const Event& event) { return !CanKeep(event); });
    if (events.size() != before) {
        engine::Log::Warning("[GameEventStorage] " + std::to_string(before - events.size()) +
                             " events larger than " + std::to_string(MaximumEventBytes) +
                             " bytes were not kept");
    }
}

bool GameEventStorage::WriteFile(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (std::string_view piece : pieces) {
        size += piece.size();
    }
    std::string why;
    bool ok = false;
    if (size > MaximumFileBytes) {
        why = std::to_string(size) + " bytes, more than the store reads back";
    } else {
        ok = WriteAtomically(_filePath, pieces, why);
    }
    if (ok) {
        if (_failureReported) {
            engine::Log::Info("[GameEventStorage] " + _filePath + " is written again");
        }
        _failureReported = false;
        return true;
    }
    // Once per stretch: a folder that cannot be written would otherwise say so at every event.
    if (!_failureReported) {
        engine::Log::Error("[GameEventStorage] cannot write " + _filePath + " (" + why +
                           "); the events stay in memory (said once until a write succeeds)");
        _failureReported = true;
    }
    return false;
}

std::string GameEventStorage::EventStorageFilePath() {
    return engine::Application::PersistentDataPath() + kFileName;
}

GameEventStorage::GameEventStorage(std::string filePath) : _filePath(std::move(filePath)) {}

// Flush first waits until the last change is written. The stop flag is set under the lock so that
// the writer cannot miss it between testing its condition and falling asleep. The thread exists
// only if something was ever handed over, hence the joinable test.
GameEventStorage::~GameEventStorage() {
    Flush();
    if (_writer.joinable()) {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        _writer.join();
    }
}

const std::vector<Event>& GameEventStorage::GetSavedEvents() {
    Flush();
    _events.clear();
    _records.clear();
    _oldest = 0;
    _unsent.clear();
    {
        std::lock_guard lock(_mutex);
        _pendingChanges.push_back({Change::Kind::UnsentClear, 0, nullptr});
    }
    // A temporary file left by a write that was cut off holds nothing the real file lacks.
    ::unlink((_filePath + ".tmp").c_str());

    std::FILE* file = std::fopen(_filePath.c_str(), "rb");
    if (file == nullptr) {
        if (errno != ENOENT) {
            engine::Log::Error("[GameEventStorage] cannot read " + _filePath + " (" + std::strerror(errno) +
                               "); starting with no stored events");
        }
        return _events;
    }
    std::string bytes;
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= kMaximumFileSize) {
        bytes.append(buffer, n);
    }
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);

    Decoded decoded;
    try {
        if (readError) {
            throw std::runtime_error("read error");
        }
        if (bytes.size() > kMaximumFileSize) {
            throw std::runtime_error("larger than any event store");
        }
        decoded = Decode(bytes);
    } catch (const std::runtime_error& e) {
        // Kept aside for a look, rather than silently overwritten by the next write.
        const std::string aside = _filePath + ".corrupt";
        std::rename(_filePath.c_str(), aside.c_str());
        engine::Log::Error("[GameEventStorage] " + _filePath + " is unreadable (" + e.what() +
                           "); starting with no stored events, the file is kept as " + aside);
        return _events;
    }
    _events = std::move(decoded.events);
    DropTooLarge(_events);
    DropTooLarge(decoded.unsent);
    if (!decoded.unsent.empty()) {
        engine::Log::Info("[GameEventStorage] " + std::to_string(decoded.unsent.size()) +
                          " events the last run had not delivered join the stored events");
    }
    // Written back with the next change; until then the file still holds them, as unsent.
    MergeByAge(std::move(decoded.unsent), "the file held more than the cap");
    return _events;
}

std::vector<Event> GameEventStorage::Events() const {
    std::vector<Event> events;
    events.reserve(_events.size());
    events.insert(events.end(), _events.begin() + static_cast<std::ptrdiff_t>(_oldest), _events.end());
    events.insert(events.end(), _events.begin(), _events.begin() + static_cast<std::ptrdiff_t>(_oldest));
    return events;
}

void GameEventStorage::Straighten() {
    if (_oldest == 0) {
        return;
    }
    std::rotate(_events.begin(), _events.begin() + static_cast<std::ptrdiff_t>(_oldest), _events.end());
    std::rotate(_records.begin(), _records.begin() + static_cast<std::ptrdiff_t>(_oldest), _records.end());
    _oldest = 0;
}

void GameEventStorage::RebuildRecords() {
    _records.clear();
    _records.reserve(_events.size());
    _oldest = 0;
    for (const Event& event : _events) {
        _records.push_back(std::make_shared<const std::string>(EncodeRecord(event)));
    }
    std::lock_guard lock(_mutex);
    _pendingChanges.push_back({Change::Kind::ListClear, 0, nullptr});
    for (const Record& record : _records) {
        _pendingChanges.push_back({Change::Kind::ListAppend, 0, record});
    }
}

// `events` and the list merged in the order they were made (their local_ts_millis; `events` first
// for equal stamps), then cut to the cap.
void GameEventStorage::MergeByAge(std::vector<Event> events, const char* why) {
    Straighten();
    if (!events.empty()) {
        std::vector<Event> merged = std::move(events);
        merged.insert(merged.end(), std::make_move_iterator(_events.begin()),
                      std::make_move_iterator(_events.end()));
        std::stable_sort(merged.begin(), merged.end(),
                         [](const Event& a, const Event& b) { return MadeAt(a) < MadeAt(b); });
        _events = std::move(merged);
    }
    DropOldestOverCap(why);
    RebuildRecords();
}

void GameEventStorage::DropOldestOverCap(const char* why) {
    if (_events.size() <= MaximumNumberOfEventsPersisted) {
        return;
    }
    const std::size_t excess = _events.size() - MaximumNumberOfEventsPersisted;
    _events.erase(_events.begin(), _events.begin() + static_cast<std::ptrdiff_t>(excess));
    engine::Log::Warning("[GameEventStorage] " + std::string(why) + ": the " + std::to_string(excess) +
                         " oldest stored events were dropped");
}

void GameEventStorage::Persist(Event event) {
    if (!CanKeep(event)) {
        WarnNotKept(event);
        return;
    }
    const bool full = _events.size() >= MaximumNumberOfEventsPersisted;
    if (full && !_capWarned) {
        engine::Log::Warning("[GameEventStorage] the store holds " +
                             std::to_string(MaximumNumberOfEventsPersisted) +
                             " events: each new one now replaces the oldest");
        _capWarned = true;
    }
    Record record = std::make_shared<const std::string>(EncodeRecord(event));
    if (full) {
        // The newest takes the oldest's slot.
        _events[_oldest] = std::move(event);
        _records[_oldest] = record;
        _oldest = (_oldest + 1) % _events.size();
    } else {
        _events.push_back(std::move(event));
        _records.push_back(record);
    }
    std::unique_lock lock(_mutex);
    if (full) {
        _pendingChanges.push_back({Change::Kind::ListDropOldest, 0, nullptr, 0, 1});
    }
    _pendingChanges.push_back({Change::Kind::ListAppend, 0, std::move(record)});
    HandOver(lock);
}

std::vector<Event> GameEventStorage::TakeAll() {
    Straighten();
    std::vector<Event> taken;
    taken.swap(_events);
    _records.clear();
    _capWarned = false;
    {
        std::lock_guard lock(_mutex);
        _pendingChanges.push_back({Change::Kind::ListClear, 0, nullptr});
    }
    ScheduleWrite();
    return taken;
}

std::vector<Event> GameEventStorage::TakeAllAsUnsent(std::vector<UnsentId>& ids) {
    Straighten();
    {
        std::lock_guard lock(_mutex);
        for (Record& record : _records) {
            const UnsentId id = _nextUnsentId++;
            ids.push_back(id);
            _unsent.push_back(id);
            _pendingChanges.push_back({Change::Kind::UnsentAdd, id, std::move(record)});
        }
    }
    return TakeAll();
}

void GameEventStorage::ReturnEvents(std::vector<Event> events) {
    ReturnEvents(std::move(events), {});
}

void GameEventStorage::ReturnEvents(std::vector<Event> events, std::span<const UnsentId> ids) {
    if (events.empty() && ids.empty()) {
        return;
    }
    DropTooLarge(events);
    RemoveUnsent(ids);
    MergeByAge(std::move(events), "returned events passed the cap");
    ScheduleWrite();
}

void GameEventStorage::SaveEvents(std::vector<Event> events) {
    DropTooLarge(events);
    _events = std::move(events);
    DropOldestOverCap("more events were saved than the cap");
    RebuildRecords();
    ScheduleWrite();
}

GameEventStorage::UnsentId GameEventStorage::KeepUnsent(const Event& event) {
    const UnsentId id = _nextUnsentId++;
    if (!CanKeep(event)) {
        // The id names nothing in the file; forgetting it later is harmless.
        WarnNotKept(event);
        return id;
    }
    _unsent.push_back(id);
    // One lock for the change and its hand-over: this runs for every event made online.
    std::unique_lock lock(_mutex);
    const std::size_t offset = _pendingBytes.size();
    AppendRecord(_pendingBytes, event);
    _pendingChanges.push_back({Change::Kind::UnsentAdd, id, nullptr, offset, _pendingBytes.size() - offset});
    HandOver(lock);
    return id;
}

void GameEventStorage::RemoveUnsent(std::span<const UnsentId> ids) {
    if (ids.empty()) {
        return;
    }
    // Ids are handed out in increasing order and kept in that order, so both lists are sorted
    // when the caller keeps its ids in the order it got them; a general search would do as well.
    std::erase_if(_unsent, [&](UnsentId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); });
    std::lock_guard lock(_mutex);
    for (const UnsentId id : ids) {
        _pendingChanges.push_back({Change::Kind::UnsentRemove, id, nullptr});
    }
}

void GameEventStorage::ForgetUnsent(std::span<const UnsentId> ids) {
    if (ids.empty()) {
        return;
    }
    RemoveUnsent(ids);
    ScheduleWrite();
}

void GameEventStorage::HandOver(std::unique_lock<std::mutex>& lock) {
    // Changes not yet taken wait together: the writer applies them all and writes once.
    ++_requested;
    // A writer at work takes the change when it is done; waking costs the caller a system call.
    if (!_writerWaiting) {
        if (!_writer.joinable()) {
            _writer = std::thread([this] { WriterLoop(); });
        }
        return;
    }
    lock.unlock();
    _wake.notify_one();
}

void GameEventStorage::ScheduleWrite() {
    std::unique_lock lock(_mutex);
    HandOver(lock);
}

// Returns at once when nothing is outstanding. The result is that of the most recent write, even
// if it ended long before this call.
bool GameEventStorage::Flush() {
    std::unique_lock lock(_mutex);
    _written.wait(lock, [this] { return _completed == _requested; });
    return _lastWriteOk;
}

void GameEventStorage::WriterLoop() {
    // The list as the changes so far make it, and joined as last written: most writes of an
    // online run change only the unsent part.
    std::deque<Record> list;
    std::string listBytes;
    // The unsent events as the changes so far make them, in the order they were kept; the change
    // buffers are swapped with the caller's, so both keep their room.
    std::vector<std::pair<UnsentId, Record>> unsentRecords;
    std::vector<Change> changes;
    std::string bytes;
    std::vector<UnsentId> removed;
    uint64_t taken = 0;
    const auto flushRemoved = [&] {
        if (removed.empty()) {
            return;
        }
        std::sort(removed.begin(), removed.end());
        std::erase_if(unsentRecords, [&](const std::pair<UnsentId, Record>& r) {
            return std::binary_search(removed.begin(), removed.end(), r.first);
        });
        removed.clear();
    };
    std::unique_lock lock(_mutex);
    for (;;) {
        _writerWaiting = true;
        _wake.wait(lock, [&] { return _stopping || _requested != taken; });
        _writerWaiting = false;
        if (_requested == taken) {
            return; // stopping, and nothing left to write
        }
        taken = _requested;
        changes.clear();
        bytes.clear();
        changes.swap(_pendingChanges);
        bytes.swap(_pendingBytes);
        lock.unlock();

        bool listChanged = false;
        for (Change& change : changes) {
            switch (change.kind) {
            case Change::Kind::ListAppend:
                list.push_back(std::move(change.record));
                listChanged = true;
                break;
            case Change::Kind::ListDropOldest:
                list.erase(list.begin(),
                           list.begin() + static_cast<std::ptrdiff_t>(std::min(change.size, list.size())));
                listChanged = true;
                break;
            case Change::Kind::ListClear:
                list.clear();
                listChanged = true;
                break;
            case Change::Kind::UnsentAdd: // ids are never reused: adds and removes need no order
                if (!change.record) {
                    change.record = std::make_shared<const std::string>(bytes, change.offset, change.size);
                }
                unsentRecords.emplace_back(change.id, std::move(change.record));
                break;
            case Change::Kind::UnsentRemove:
                removed.push_back(change.id);
                break;
            case Change::Kind::UnsentClear:
                removed.clear();
                unsentRecords.clear();
                break;
            }
        }
        flushRemoved();

        const auto join = [](const auto& records, const auto& recordOf) {
            std::size_t size = 0;
            for (const auto& r : records) {
                size += recordOf(r).size();
            }
            std::string joined;
            joined.reserve(size);
            for (const auto& r : records) {
                joined += recordOf(r);
            }
            return joined;
        };
        if (listChanged) {
            listBytes = join(list, [](const Record& r) -> const std::string& { return *r; });
        }
        std::string unsent;
        PutU32(unsent, static_cast<uint32_t>(unsentRecords.size()));
        unsent += join(unsentRecords,
                       [](const std::pair<UnsentId, Record>& r) -> const std::string& { return *r.second; });
        const uint32_t crc = CrcEnd(CrcFeed(CrcFeed(kCrcStart, listBytes), unsent));
        const std::string header =
            Header(static_cast<uint32_t>(list.size()), crc, listBytes.size() + unsent.size());
        const bool ok = WriteFile({header, listBytes, unsent});

        lock.lock();
        _completed = taken;
        _lastWriteOk = ok;
        _written.notify_all();
    }
}

} // namespace telemetry
