/*
 * Walks a loaded script once from top to bottom, reading statements with the interpreter's own
 * readers and collecting findings sorted by script offset. The label table is built first, since a
 * statement may name a label further down; the walk then splits the text into labels, text lines
 * and statements, and labels nobody named are reported last. Everything shares the cursor in the
 * engine's script state, so each step must leave it where the next one starts. Jumps are not
 * followed, though archive commands and declarations do run, because later lookups depend on them.
 * The command-line entry loads a game, prints the findings and turns them into an exit status.
 */
#include "engine/script_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/command_registry.h"
#include "engine/conditions.h"
#include "engine/dispatcher.h"
#include "engine/engine_state.h"
#include "engine/labels.h"
#include "engine/readers.h"
#include "engine/script_error.h"
#include "platform/files.h"
#include "platform/sjis_names.h"
#include "platform/text_encoding.h"
#include "resources/resource_lookup.h"

namespace {

// What a command's arguments name, in order; the rest are read as plain
// tokens.  Label arguments written as *name are recognised in any command.
enum class Arg { Any, Picture, Sound, Music, Movie, Cursor, ImagePlugin };

const std::unordered_map<std::string_view, std::vector<Arg>>& argumentShapes() {
    using enum Arg;
    // One entry per argument up to the last that names a resource: lsp skips its first argument as
    // a plain token and looks up the second as a picture. The keys view string literals, so they
    // stay valid as long as the map.
    static const std::unordered_map<std::string_view, std::vector<Arg>> shapes = {
        {"bg", {Picture}},         {"ld", {Any, Picture}},          {"lsp", {Any, Picture}},
        {"lsph", {Any, Picture}},  {"lsp2", {Any, Picture}},        {"lsph2", {Any, Picture}},
        {"btndef", {Picture}},     {"setcursor", {Any, Picture}},   {"abssetcursor", {Any, Picture}},
        {"wave", {Sound}},         {"waveloop", {Sound}},           {"dwave", {Any, Sound}},
        {"dwaveloop", {Any, Sound}}, {"dwaveload", {Any, Sound}},   {"mp3", {Music}},
        {"mp3loop", {Music}},      {"bgm", {Music}},                {"bgmonce", {Music}},
        {"mp3save", {Music}},      {"bgmsave", {Music}},            {"loopbgm", {Music, Music}},
        {"mpegplay", {Movie}},     {"mpegplay2", {Movie}},          {"avi", {Movie}},
        {"movie", {Movie}},        {"mousecursor", {Cursor}},       {"spi", {ImagePlugin}},
    };
    return shapes;
}

// Commands the check runs for real: they only set where archives are read.
const std::unordered_set<std::string_view> kArchiveSetup = {"qla", "ql2", "ql3", "qladir", "addqladir", "arc"};
// Declarations are carried out as a run would, so that the arrays and
// aliases they make are known where the game uses them.
const std::unordered_set<std::string_view> kDeclarations = {"dim", "numalias", "stralias"};

// The dispatcher's built-in names with their groups.
const std::unordered_map<std::string_view, Group>& builtinGroups() {
    static const auto table = [] {
        std::unordered_map<std::string_view, Group> out;
        // The lambda captures nothing and reaches the map through the context pointer. The keys
        // are views, so the names must outlive the map; emplace keeps the first group if a name
        // comes twice.
        forEachBuiltin([](const BuiltinInfo& info, void* context) {
            static_cast<std::unordered_map<std::string_view, Group>*>(context)->emplace(info.name, info.group);
        }, &out);
        return out;
    }();
    return table;
}

// Searches the lists in order and takes the first match. A name in none of them gives nullptr,
// which the caller has to test before calling.
CommandFn implementationOf(std::string_view name) {
    for (CommandList list : allCommandLists())
        for (const CommandSpec& command : list)
            if (command.name == name) return command.run;
    return nullptr;
}

// Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61). Bytes from 0x80 up
// are refused, so a line that begins with a Shift-JIS character goes to textLine().
bool isCommandStart(unsigned char c) {
    const char lower = static_cast<char>(c | 0x20);
    return (lower >= 'a' && lower <= 'z' && c < 0x80) || c == '_';
}

bool endsStatement(char c) { return c == '\n' || c == '\0' || c == ':' || c == ';'; }

class Checker {
public:
    explicit Checker(EngineState& s) : s_(s), script_(s.script) {}

    // The order matters: nameLabel() needs the finished label table, and unnamed labels are known
    // only after the walk has seen every statement. The stable sort keeps findings at one offset
    // in the order they were reported, such as the two for missing labels, which both sit at 0.
    std::vector<CheckFinding> run() {
        buildLabels();
        requireLabel("define");
        requireLabel("start");
        walk();
        reportUnnamedLabels();
        std::stable_sort(findings_.begin(), findings_.end(), [](const Located& a, const Located& b) {
            return a.offset < b.offset;
        });
        std::vector<CheckFinding> out;
        for (auto& f : findings_) out.push_back(std::move(f.finding));
        return out;
    }

private:
    struct Located {
        int offset;
        CheckFinding finding;
    };

    void report(int offset, Severity severity, std::string message) {
        // An offset past the text is pulled back to its last byte. The inner max keeps the upper
        // bound at 0 for an empty script, where length - 1 would be -1 and clamp would be
        // undefined.
        ScriptPosition position = positionToFileLine(script_, std::clamp(offset, 0, std::max(0, script_.length - 1)));
        std::string file = position.fileName.empty() ? scrambledName() : position.fileName;
        findings_.push_back({offset, {file, position.line, severity, std::move(message)}});
    }

    static std::string scrambledName() {
        return platform::fileExists("qscript.zat") ? "qscript.zat" : "qscript.dat";
    }

    // The interpreter's label table, built again past each duplicate so that
    // every duplicate is reported: the later one is blanked out in the text.
    void buildLabels() {
        for (;;) {
            try {
                buildLabelTable(s_);
                return;
            } catch (const ScriptErrorRaised& error) {
                // The table builder leaves the cursor near the label it refused; walking back to
                // the '*' gives the place to report and the byte to overwrite.
                int at = script_.cursor;
                int star = at;
                while (star > 0 && script_.at(star) != '*') --star;
                report(star, Severity::Error, error.message);
                // With a full table, blanking one label would not help and the same error could
                // come back, so the rebuilding stops here.
                if (static_cast<int>(s_.labels.labels.size()) >= kMaxLabels) return;
                // This changes the loaded text itself. The walk later skips the line too, so the
                // statements under a duplicate label are checked as part of the block before it.
                script_.buffer[star] = ';';  // a comment now: the rest of its line is skipped
            }
        }
    }

    void requireLabel(std::string_view name) {
        if (s_.labels.find(name) < 0) report(0, Severity::Error, formatMessage("ラベル*%.*sがありません", int(name.size()), name.data()));
    }

    // The name is recorded even when the label is missing. Lookup and record use the lower-case
    // form, while the message shows the name as the script spells it.
    void nameLabel(int offset, std::string_view rawName) {
        std::string name = lowerCased(rawName);
        named_.insert(name);
        if (s_.labels.find(name) < 0)
            report(offset, Severity::Error, formatMessage("ラベル*%sは存在しません", fromScript(rawName).c_str()));
    }

    void reportUnnamedLabels() {
        for (const Label& label : s_.labels.labels) {
            if (label.name == "define" || label.name == "start" || named_.count(label.name)) continue;
            // The stored offset lies behind the '*', so the search goes back to it and the warning
            // lands on the label's own line.
            int star = label.offset - 1;
            while (star > 0 && script_.at(star) != '*') --star;
            report(star, Severity::Warning, formatMessage("ラベル*%sはどこからも参照されていません", fromScript(label.name).c_str()));
        }
    }

    // Goes through the text in file order, so a flag or user command set by one line holds for the
    // lines below it. Separators are stepped over here, which is why statement() may stop on a ':'
    // or a line feed. A zero byte ends the walk even before the stated length.
    void walk() {
        script_.cursor = 0;
        while (script_.cursor < script_.length) {
            const unsigned char c = script_.byteAt(script_.cursor);
            if (c == '\0') break;
            switch (c) {
                case '\t': case '\n': case ' ': case ':': case '~': ++script_.cursor; continue;
                case ';': skipLine(); continue;
                case '*': labelLine(); continue;
                default: break;
            }
            if (isCommandStart(c)) {
                statement();
            } else {
                textLine();
            }
        }
        closeStraightLine();
    }

    void skipLine() {
        while (script_.current() != '\n' && script_.current() != '\0') ++script_.cursor;
    }

    // Any label closes the open loops, so a `for` is only paired with a `next` in the same stretch
    // between labels. *define switches the definition block on, and *start switches it off if
    // `game` has not done so already. After an unreadable label the whole line is dropped.
    void labelLine() {
        closeStraightLine();
        const int at = script_.cursor;
        try {
            std::string name = readLabel(s_);
            if (name == "define") inDefinition_ = true;
            if (name == "start") enterGameBlock(at);
        } catch (const ScriptErrorRaised& error) {
            report(at, Severity::Error, error.message);
            skipLine();
        }
    }

    // The archives are indexed as a game reset indexes them, once the
    // definition block has said which to read.
    void enterGameBlock(int at) {
        inDefinition_ = false;
        // Both `game` and *start lead here, so the flag keeps the archives from being indexed
        // twice. It is set before the attempt, so a failure is reported once and not tried again.
        if (archivesIndexed_) return;
        archivesIndexed_ = true;
        try {
            s_.archives.resetPerGame();
        } catch (const ScriptErrorRaised& error) {
            report(at, Severity::Error, error.message);
        }
    }

    void closeStraightLine() {
        for (int at : openFors_) report(at, Severity::Warning, "forに対応するnextがありません");
        openFors_.clear();
    }

    // A text line: its width against the default window, and never in the
    // definition block.
    void textLine() {
        const int start = script_.cursor;
        int halfWidths = 0;
        bool runtime = false;
        while (script_.current() != '\n' && script_.current() != '\0') {
            unsigned char b = script_.byteAt(script_.cursor);
            // These bytes mark text put in at run time, whose width is unknown, so the width check
            // is dropped for the line. The second byte of a Shift-JIS pair is never tested here,
            // because the cursor steps over it below.
            if (b == '$' || b == '%' || b == '?') runtime = true;
            if (platform::isSjisLeadByte(b) && script_.at(script_.cursor + 1) != '\0') ++script_.cursor;
            else if (b != '@' && b != '\\') ++halfWidths;
            if (platform::isSjisLeadByte(b)) halfWidths += 2;
            ++script_.cursor;
        }
        if (inDefinition_) report(start, Severity::Error, "*defineブロックには、表示文はおけません。");
        // One full-width character takes two half widths: a window of 20 by 3 characters holds 2 *
        // 20 * 3 = 120 of them.
        const int windowHalfWidths = 2 * s_.textFlow.charsPerRow * s_.textFlow.rowCount;
        if (!runtime && halfWidths > windowHalfWidths)
            report(start, Severity::Warning, formatMessage("文章が既定の文章ウィンドウ(%d×%d文字)に収まりません",
                                                            s_.textFlow.charsPerRow, s_.textFlow.rowCount));
    }

    void statement() {
        const int start = script_.cursor;
        try {
            std::string raw = readCommandName(s_);
            std::string_view name = raw;
            // A leading '_' asks for the built-in command even if the script has defined its own
            // of that name, so it is stripped before the lookup and bypasses the user-command
            // test.
            const bool builtinOnly = !name.empty() && name[0] == '_';
            if (builtinOnly) name.remove_prefix(1);
            // A user command has no known argument shape, so its arguments are only read as
            // tokens. Once Lua is in use this applies to every name without '_', known or not, and
            // such names are no longer reported as unknown.
            if (!builtinOnly && (userCommands_.count(std::string(name)) || luaInUse_)) {
                readRest();
                return;
            }
            auto it = builtinGroups().find(name);
            if (it == builtinGroups().end()) {
                unknownCommand(start, raw, name);
                return;
            }
            // A command in the wrong block is reported but still has its arguments read, so
            // mistakes further along the line are found as well.
            checkGroup(start, raw, it->second);
            arguments(start, name);
        } catch (const ScriptErrorRaised& error) {
            // Variables are all zero here: a division by one is no mistake of the line.
            if (error.caption != "０除算エラー") report(script_.cursor, Severity::Error, error.message);
            // Moves to the next ':' or line end, so one bad statement gives one reader error and
            // the walk goes on with the next.
            skipRestOfStatement();
        }
    }

    void unknownCommand(int start, const std::string& raw, std::string_view name) {
        // Outside the definition block these prefixes play a voice file named by the rest of the
        // command: dv12 looks for voice\12.wav and mv12 for voice\12.mp3. Inside it the name is
        // reported as unknown.
        for (auto [prefix, extension] : {std::pair{"dv", ".wav"}, {"mv", ".mp3"}, {"v", ".wav"}}) {
            std::string_view p = prefix;
            if (inDefinition_ || name.substr(0, p.size()) != p) continue;
            resource(start, "voice\\" + std::string(name.substr(p.size())) + extension, "音声");
            readRest();
            return;
        }
        report(start, Severity::Error, formatMessage("不正な命令\"%s\"です。", fromScript(raw).c_str()));
        skipRestOfStatement();
    }

    void checkGroup(int start, const std::string& raw, Group group) {
        if (group == Group::Definition && !inDefinition_)
            report(start, Severity::Error, formatMessage("命令\"%s\"は*defineブロックでしか使えません", fromScript(raw).c_str()));
        if (group == Group::Game && inDefinition_)
            report(start, Severity::Error, formatMessage("命令\"%s\"は*defineブロックでは使えません", fromScript(raw).c_str()));
    }

    void arguments(int start, std::string_view name) {
        if (kArchiveSetup.count(name) || (inDefinition_ && kDeclarations.count(name))) {
            // The command reads its own arguments from the cursor, so nothing is left for
            // readRest().
            if (CommandFn run = implementationOf(name)) run(s_);
            return;
        }
        if (name == "game") {
            enterGameBlock(start);
            return;
        }
        if (name == "if" || name == "notif") {
            condition(name == "notif");
            return;  // the rest of the line is statements of its own
        }
        if (name == "for") openFors_.push_back(start);
        // The offsets work as a stack: `next` closes the innermost `for`, and what remains at the
        // next label or at the end is reported.
        if (name == "next" && !openFors_.empty()) openFors_.pop_back();
        if (name == "defsub") {
            peekAfterBlanks(s_);
            const int at = script_.cursor;
            // The name is kept in lower case and takes effect from here on. It must also exist as
            // a label, and naming it here counts as a reference to that label.
            std::string user = lowerCased(readCommandName(s_));
            userCommands_.insert(user);
            nameLabel(at, user);
            return;
        }
        if (name == "luasub" || name == "luacall") luaInUse_ = true;
        auto shape = argumentShapes().find(name);
        if (shape != argumentShapes().end()) {
            bool first = true;
            for (Arg arg : shape->second) {
                // Without a comma the argument list is over. The cursor stays behind the last
                // argument, and walk() takes up whatever follows on the line.
                if (!first && !readOptionalComma(s_)) return;
                first = false;
                if (endsStatement(peekAfterBlanks(s_))) return;
                if (arg == Arg::Any) token();
                else namedResource(arg);
            }
            if (!readOptionalComma(s_)) return;
        }
        readRest();
    }

    // Conditions read as a run reads them; an & chain that stops early at a
    // condition that does not pass is read on past it.
    void condition(bool negate) {
        // With all variables zero, `if %0=1 & %1=2` stops after its first condition; the loop then
        // steps over the '&' and reads the second, so its errors are found too.
        readConditionChain(s_, negate);
        for (;;) {
            char c = peekAfterBlanks(s_);
            if (c != '&' && c != '|') return;
            while (script_.current() == '&' || script_.current() == '|') ++script_.cursor;
            readConditionChain(s_, negate);
        }
    }

    // The remaining arguments, each as a plain token.
    void readRest() {
        for (;;) {
            if (endsStatement(peekAfterBlanks(s_))) return;
            // A byte no reader accepts would hold the cursor in place forever, so the rest of the
            // statement is skipped instead.
            if (!token()) {
                skipRestOfStatement();
                return;
            }
            readOptionalComma(s_);
        }
    }

    // One token read by the reader its first byte calls for; false for a
    // byte that starts none (keywords such as `to` and `step`, operators).
    bool token() {
        // Taken before blanks are skipped, so callers skip them first; otherwise blanks alone
        // would count as progress in the test at the end.
        const int at = script_.cursor;
        const char c = peekAfterBlanks(s_);
        if (c == '*') {
            nameLabel(at, readLabel(s_));
        } else if (c == '#') {
            readColor(s_);
        } else if (c == '"' || c == '$') {
            readStringExpression(s_);
        } else if ((c >= '0' && c <= '9') || c == '%' || c == '?' || c == '-' || c == '(') {
            readIntegerExpression(s_);
        } else if (isCommandStart(static_cast<unsigned char>(c))) {
            readCommandName(s_);
        } else {
            return false;
        }
        return script_.cursor != at;
    }

    // Past the rest of the statement: to a ':' or the end of the line,
    // stepping over quoted strings.
    void skipRestOfStatement() {
        // Separators inside quotes do not count: in "a:b":wait the stop is at the second ':'. A
        // line feed ends the search even inside an open quote.
        bool quoted = false;
        for (;;) {
            unsigned char c = script_.byteAt(script_.cursor);
            if (c == '\0' || c == '\n') return;
            if (!quoted && (c == ':' || c == ';')) return;
            if (c == '"') quoted = !quoted;
            // A two-byte character is passed in one step, unless its second byte is the closing
            // zero, which must stay in front of the cursor to end the loop.
            if (platform::isSjisLeadByte(c) && script_.at(script_.cursor + 1) != '\0') ++script_.cursor;
            ++script_.cursor;
        }
    }

    // A string argument; a literal gives its text, anything else nothing.
    std::optional<std::string> literalString() {
        peekAfterBlanks(s_);
        const int at = script_.cursor;
        const bool quoted = script_.current() == '"';
        std::string text = readStringExpression(s_);
        int end = script_.cursor;
        while (end > at && (script_.at(end - 1) == ' ' || script_.at(end - 1) == '\t')) --end;
        // A lone literal spans its text plus two quotes: "bg.png" covers 8 bytes for a text of 6.
        // With $1 empty, "a"+$1 covers 6 bytes for a text of 1, so it is taken as built at run
        // time and not checked.
        if (!quoted || end - at != static_cast<int>(text.size()) + 2) return std::nullopt;
        return text;
    }

    void namedResource(Arg arg) {
        if (peekAfterBlanks(s_) != '"' && peekAfterBlanks(s_) != '$') {
            token();  // a bare word such as `btndef clear`
            return;
        }
        const int at = script_.cursor;
        auto text = literalString();
        if (!text || text->empty()) return;
        switch (arg) {
            case Arg::Picture: picture(at, *text); break;
            case Arg::Sound: resource(at, *text, "音声"); break;
            case Arg::Music: if (text->front() != '*') resource(at, *text, "音楽"); break;
            case Arg::Movie: resource(at, *text, "動画"); break;
            case Arg::Cursor: resource(at, *text, "カーソル"); break;
            // Only the part before '|' is the file name: "a.spi|bmp" gives a.spi. Without a '|'
            // the whole text is used.
            case Arg::ImagePlugin: plugin(at, text->substr(0, text->find('|'))); break;
            case Arg::Any: break;
        }
    }

    void resource(int at, const std::string& name, const char* kind) {
        // A '$' means part of the name comes from a variable, so there is no fixed file to look
        // for.
        if (name.find('$') != std::string::npos) return;
        if (!openResource(s_, name))
            report(at, Severity::Error, formatMessage("%sファイル\"%s\"がありません", kind, fromScript(name).c_str()));
    }

    // Plug-ins are loaded from plain files only, never from archives.
    void plugin(int at, const std::string& name) {
        if (!platform::resolveExisting(platform::foldNameCase(name)))
            report(at, Severity::Error, formatMessage("プラグイン\"%s\"がありません", fromScript(name).c_str()));
    }

    // An image tag: filters in <>, options after ':' up to ';' (a mask
    // file after 'm'), then the file, a fill ('>') or a text image.
    void picture(int at, std::string_view tag) {
        // Peels the tag from the front, and each stage expects the one before it to be gone. For
        // ":mmask.png;pic.png" the ';' is at 10, so mask.png (8 bytes from 2) is looked up as the
        // mask, 11 bytes are removed and pic.png is looked up as the picture.
        while (!tag.empty() && tag.front() == '<') {
            size_t close = tag.find('>');
            if (close == std::string_view::npos) {
                report(at, Severity::Error, formatMessage("画像タグ\"%s\"の<>が閉じていません", fromScript(tag).c_str()));
                return;
            }
            tag.remove_prefix(close + 1);
        }
        if (!tag.empty() && tag.front() == ':') {
            size_t semicolon = tag.find(';');
            if (semicolon == std::string_view::npos || tag.size() < 2) {
                report(at, Severity::Error, formatMessage("画像タグ\"%s\"に';'がありません", fromScript(tag).c_str()));
                return;
            }
            const char mode = tag[1];
            if (mode == 's' || mode == 'S') return;  // a text image
            if (mode == 'm') resource(at, std::string(tag.substr(2, semicolon - 2)), "マスク画像");
            tag.remove_prefix(semicolon + 1);
        }
        if (tag.empty() || tag.front() == '>' || tag.front() == '*' || tag.front() == '#') return;  // fills
        resource(at, std::string(tag), "画像");
    }

    EngineState& s_;
    // Refers to the script inside s_, so cursor moves made by the readers are seen here at once.
    ScriptState& script_;
    std::vector<Located> findings_;
    // Lower-case names of the labels that statements refer to, existing or not; a label missing
    // from this set is reported as unreferenced.
    std::unordered_set<std::string> named_;
    std::unordered_set<std::string> userCommands_;
    std::vector<int> openFors_;
    bool inDefinition_ = false;
    bool luaInUse_ = false;
    bool archivesIndexed_ = false;
};

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

}  // namespace

std::vector<CheckFinding> checkLoadedScript(EngineState& s) {
    // Clears the game variables before any reader evaluates an expression, so the findings do not
    // depend on values left in the state.
    s.variables.clearGameVariables(s.script.globalBorder);
    return Checker(s).run();
}

std::string formatFinding(const CheckFinding& finding, bool json) {
    const char* severity = finding.severity == Severity::Error ? "error" : "warning";
    if (!json) return formatMessage("%s:%d: %s: %s", finding.file.c_str(), finding.line, severity, finding.message.c_str());
    std::string out = "{\"file\":";
    appendJsonString(out, finding.file);
    out += ",\"line\":" + std::to_string(finding.line) + ",\"severity\":\"" + severity + "\",\"message\":";
    appendJsonString(out, finding.message);
    return out + "}";
}

int runScriptCheck(const std::string& gameDir, bool json) {
    std::error_code ec;
    // Changes the folder for the whole process and does not change it back. It has to come first,
    // since the file tests and resource lookups below use relative names.
    std::filesystem::current_path(gameDir, ec);
    if (ec) {
        std::fprintf(stderr, "quillorn: cannot enter the game folder %s\n", gameDir.c_str());
        return 2;
    }
    auto state = std::make_unique<EngineState>();
    EngineState& s = *state;
    if (!platform::fileExists("0.txt") && !platform::fileExists("00.txt") && !platform::fileExists("qscript.dat") &&
        !platform::fileExists("qscript.zat")) {
        std::fprintf(stderr, "quillorn: no script in %s\n", gameDir.c_str());
        return 2;
    }
    try {
        if (loadScript(s.script) == ScriptLoadResult::GlobalBorderTooLarge) {
            // Load failures go to stderr, which leaves stdout with nothing but findings for a
            // program that reads them.
            std::fprintf(stderr, "quillorn: グローバル変数設定に与える数字が大きすぎます。\n");
            return 2;
        }
    } catch (const ScriptErrorRaised& error) {
        std::fprintf(stderr, "quillorn: %s\n", error.message.c_str());
        return 2;
    }
    bool errors = false;
    for (const CheckFinding& finding : checkLoadedScript(s)) {
        // Only errors affect the exit status; a script with nothing but warnings still gives 0.
        errors |= finding.severity == Severity::Error;
        std::puts(formatFinding(finding, json).c_str());
    }
    return errors ? 1 : 0;
}
