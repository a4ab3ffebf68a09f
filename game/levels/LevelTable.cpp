#include "game/levels/LevelTable.h"

#include "core/ContentJson.h"

#include "engine/base/Log.h"

#include <array>
#include <climits>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

constexpr std::array<std::string_view, kAiDifficultyCount> kDifficultyNames{"Easy", "Medium", "Hard"};

// White space as the ordinary integer parse accepts it around a number: tab, line feed, vertical
// tab, form feed, carriage return and space.
bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsWhite(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsWhite(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// An optional sign and decimal digits, white space around; none when anything else is there or
// the value does not fit an int.
std::optional<int> ParseInt(std::string_view field) {
    std::string_view s = Trim(field);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            return std::nullopt;
        }
    }
    value = negative ? -value : value;
    if (value < INT_MIN || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(begin));
            return pieces;
        }
        pieces.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

// Shown in messages: "'x'" with control characters written out, so that a stray carriage return
// or tab is visible.
std::string Quoted(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string FormList() {
    std::string list;
    for (int i = 0; i < kCharacterTypeCount; ++i) {
        list +=
            (i == 0 ? "" : ", ") + std::to_string(i) + " " + CharacterTypeName(static_cast<CharacterType>(i));
    }
    return list;
}

class RowReader {
public:
    RowReader(const std::string& file, int line, std::string& error)
        : _file(file), _line(line), _error(error) {}

    bool Fail(const std::string& problem) {
        _error = _file + ": line " + std::to_string(_line) + ": " + problem;
        return false;
    }

    void Warn(const std::string& problem) {
        engine::Log::Warning(_file + ": line " + std::to_string(_line) + ": " + problem);
    }

    // Column `column` (1-based) as a whole number; refused when it is anything else.
    bool Number(std::string_view field, int column, const char* what, int& out) {
        const std::optional<int> value = ParseInt(field);
        if (!value) {
            return Fail("column " + std::to_string(column) + " (" + what + ") is " + Quoted(field) +
                        ", not a whole number");
        }
        out = *value;
        return true;
    }

private:
    const std::string& _file;
    int _line;
    std::string& _error;
};

bool ParseRow(std::string_view rowText, const std::string& file, int line, LevelRow& row,
              std::string& error) {
    RowReader reader(file, line, error);
    std::string_view withoutLineEnd = rowText;
    if (!withoutLineEnd.empty() && withoutLineEnd.back() == '\r') {
        withoutLineEnd.remove_suffix(1);
    }
    row.text = std::string(withoutLineEnd);
    row.line = line;
    if (Trim(rowText).empty()) {
        return reader.Fail("is empty, but every line after the header is a level "
                           "(level,difficulty,starting form,forms...); remove the empty line");
    }
    const std::vector<std::string_view> fields = Split(rowText, ',');
    if (fields.size() < 3) {
        return reader.Fail("has " + std::to_string(fields.size()) +
                           " column(s) but a level needs at least 3: level,difficulty,starting form");
    }
    row.label = std::string(Trim(fields[0]));

    int difficulty = 0;
    if (!reader.Number(fields[1], 2, "difficulty", difficulty)) {
        return false;
    }
    // Any other value is kept: the level's rival then has a zero reaction-delay range, that is
    // instant reactions. Said in the log, since it is seldom what the author meant.
    if (difficulty < 0 || difficulty >= kAiDifficultyCount) {
        reader.Warn("column 2 (difficulty) is " + std::to_string(difficulty) +
                    ", not 0 (Easy), 1 (Medium) or 2 (Hard): the rival of this level reacts at once");
    }
    row.aiDifficulty = static_cast<AiDifficulty>(difficulty);

    int start = 0;
    if (!reader.Number(fields[2], 3, "starting form", start)) {
        return false;
    }
    if (!IsCharacterType(start)) {
        return reader.Fail("column 3 (starting form) is " + std::to_string(start) + ", not a form (" +
                           FormList() + ")");
    }
    // climb and luge keep the behaviour active before them; at the first race after launch a racer
    // has none, so starting in them would leave it without any movement.
    if (!HasOwnBehaviour(static_cast<CharacterType>(start))) {
        return reader.Fail("column 3 (starting form) is " + std::to_string(start) + " (" +
                           CharacterTypeName(static_cast<CharacterType>(start)) +
                           "), which has no movement behaviour of its own; a level starts in 0 muscle, "
                           "1 fly, 2 sprint, 3 patin or 4 swim");
    }
    row.defaultType = static_cast<CharacterType>(start);

    row.characterTypes.clear();
    for (size_t i = 3; i < fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        if (Trim(fields[i]).empty()) {
            continue; // an empty cell is no form
        }
        // A cell that is not a number is no form either; the log says so, so that a level that
        // lost a button this way is found.
        const std::optional<int> parsed = ParseInt(fields[i]);
        if (!parsed) {
            reader.Warn("column " + std::to_string(column) + " (offered form) is " + Quoted(fields[i]) +
                        ", not a whole number: skipped (the forms are " + FormList() + ")");
            continue;
        }
        const int form = *parsed;
        if (!IsCharacterType(form)) {
            return reader.Fail("column " + std::to_string(column) + " (offered form) is " +
                               std::to_string(form) + ", not a form (" + FormList() + ")");
        }
        row.characterTypes.push_back(static_cast<CharacterType>(form));
    }
    return true;
}

} // namespace

std::string AiDifficultyName(AiDifficulty difficulty) {
    const int value = static_cast<int>(difficulty);
    return value >= 0 && value < kAiDifficultyCount
               ? std::string(kDifficultyNames[static_cast<size_t>(value)])
               : std::to_string(value);
}

bool LevelRow::Offers(CharacterType type) const {
    for (CharacterType offered : characterTypes) {
        if (offered == type) {
            return true;
        }
    }
    return false;
}

std::string LevelTable::LevelName(int index) {
    return "Level" + std::to_string(index);
}

bool ParseLevelTable(std::string_view text, const std::string& file, LevelTable& out, std::string& error) {
    const std::vector<std::string_view> lines = Split(text, '\n');
    const int lastLine = static_cast<int>(lines.size());
    // The piece after the last line feed is not a level. Without that line feed the last row
    // would silently be lost, so the table is refused instead.
    if (!Trim(lines.back()).empty() || lines.size() == 1) {
        error = file + ": line " + std::to_string(lastLine) +
                ": the table must end with a line feed after its last line" +
                (lines.size() == 1 ? " (and needs a header line followed by one line per level)" : "");
        return false;
    }
    if (!lines.back().empty()) {
        error = file + ": line " + std::to_string(lastLine) + ": white space after the last line feed";
        return false;
    }
    const size_t count = lines.size() - 2;
    if (count == 0) {
        error = file + ": line 2: the table has no level; after the header line it needs one line per level";
        return false;
    }
    // The header names the columns; a table whose columns were moved or renamed is not read as
    // if they were these.
    std::string_view header = lines.front();
    if (!header.empty() && header.back() == '\r') {
        header.remove_suffix(1);
    }
    if (Trim(header) != kHeader) {
        error =
            file + ": line 1: the header must be '" + std::string(kHeader) + "', but is " + Quoted(header);
        return false;
    }
    LevelTable table;
    table.levels.resize(count);
    for (size_t k = 0; k < count; ++k) {
        if (!ParseRow(lines[k + 1], file, static_cast<int>(k) + 2, table.levels[k], error)) {
            return false;
        }
        // The level number is the one the player is shown: row k is level k + 1.
        const std::string expected = std::to_string(k + 1);
        if (table.levels[k].label != expected) {
            error = file + ": line " + std::to_string(k + 2) + ": column 1 (level) is " +
                    Quoted(table.levels[k].label) + ", but this line is level " + expected +
                    " (the levels are numbered 1, 2, 3, ... in order)";
            return false;
        }
    }
    out = std::move(table);
    return true;
}

bool ReadLevelTable(const std::string& path, LevelTable& out, std::string& error) {
    std::string text;
    return content::ReadTextFile(path, text, error) && ParseLevelTable(text, path, out, error);
}
