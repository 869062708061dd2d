#include "engine/statement_cache.h"

#include <string>
#include <string_view>

#include "engine/compiled_code.h"
#include "engine/conditions.h"
#include "engine/control_flow.h"
#include "engine/data_commands.h"
#include "engine/dispatcher.h"
#include "engine/readers.h"
#include "engine/engine_state.h"
#include "engine/run_state.h"
#include "engine/statement_loop.h"
#include "engine/string_commands.h"
#include "engine/traps.h"
#include "engine/variables.h"
#include "platform/event_log.h"
#include "platform/processes.h"

// The commands whose arguments are decoded; any other runs its own code.
enum class CachedKind : std::uint8_t {
    Plain, Increment, Decrement, AddNumber, AddString, Subtract, MoveNumber, MoveElement, MoveString, Itoa,
    Compare, If, Notif, Goto, Gosub,
};

struct CachedStatement {
    std::string name;
    bool quiet = false;  // its own code changes nothing the loop's flags depend on
    int afterName = 0;  // the cursor after the name and its blanks
    CommandFn run = nullptr;
    Group group = Group::Common;
    CachedKind kind = CachedKind::Plain;
    CompiledCode code;
    int target = -1;  // the variable's (or destination's) term
    int value = -1;   // an expression
    int other = -1;   // the second string of cmp
    CompiledConditionChain chain;
    int endOffset = 0;   // the cursor after the arguments
    int jumpOffset = 0;  // goto, gosub: the label's
    std::string label;   // as the label hook sees it
};

namespace {

bool cacheSwitchedOn() { return platform::environmentValue("QUILLORN_STATEMENT_CACHE") != "off"; }

// ---- which commands are decoded -----------------------------------------------

struct DecodedCommand {
    std::string_view name;
    CachedKind kind;
    CommandList (*list)();
};

// `inc` and the rest are decoded only while the dispatcher binds their names
// to these parts' own functions: a command that another part provides under
// the name runs its own code.
constexpr DecodedCommand kDecoded[] = {
    {"inc", CachedKind::Increment, dataCommands},   {"dec", CachedKind::Decrement, dataCommands},
    {"add", CachedKind::AddNumber, dataCommands},   {"sub", CachedKind::Subtract, dataCommands},
    {"mov", CachedKind::MoveNumber, dataCommands},  {"itoa", CachedKind::Itoa, stringCommands},
    {"cmp", CachedKind::Compare, conditionCommands}, {"if", CachedKind::If, conditionCommands},
    {"notif", CachedKind::Notif, conditionCommands}, {"goto", CachedKind::Goto, controlFlowCommands},
    {"gosub", CachedKind::Gosub, controlFlowCommands},
};

// Commands of the loops and jumps by lines that run their own code but touch
// nothing but the cursor, the call stack and variables: after them the
// loop's flags still hold.
constexpr std::string_view kQuietCommands[] = {"for", "next", "skip", "jumpf", "jumpb"};

bool isQuiet(std::string_view name, CommandFn bound) {
    for (std::string_view quiet : kQuietCommands) {
        if (quiet != name) continue;
        for (const CommandSpec& spec : controlFlowCommands())
            if (spec.name == name) return spec.run == bound;
    }
    return false;
}

CachedKind decodedKindOf(std::string_view name, CommandFn bound) {
    for (const DecodedCommand& decoded : kDecoded) {
        if (decoded.name != name) continue;
        for (const CommandSpec& spec : decoded.list())
            if (spec.name == name) return spec.run == bound ? decoded.kind : CachedKind::Plain;
    }
    return CachedKind::Plain;
}

// ---- decoding the arguments -------------------------------------------------------

// '%' or '$' (as WANTED allows) and a numeric term; returns the term.
int decodeVariable(CodeDecoder& d, char wanted, bool* isString = nullptr) {
    d.skipBlanks();
    const char c = d.current();
    if (c != wanted && !(isString && (c == '$' || c == '%'))) throw NotCompilable{};
    if (isString) *isString = c == '$';
    d.expect(c);
    return d.numericTerm();
}

void decodeArguments(EngineState& s, CachedStatement& st) {
    CodeDecoder d(s, st.code, st.afterName);
    switch (st.kind) {
        case CachedKind::Increment:
        case CachedKind::Decrement: st.target = decodeVariable(d, '%'); break;
        case CachedKind::AddNumber: {
            bool isString = false;
            st.target = decodeVariable(d, '%', &isString);
            d.readComma();
            if (isString) {
                st.kind = CachedKind::AddString;
                st.value = d.stringExpression();
            } else {
                st.value = d.integerExpression();
            }
            break;
        }
        case CachedKind::Subtract:
            st.target = decodeVariable(d, '%');
            d.readComma();
            st.value = d.integerExpression();
            break;
        case CachedKind::MoveNumber: {
            d.skipBlanks();
            const char c = d.current();
            if (c == '%' || c == '$') {
                st.target = decodeVariable(d, c);
                if (c == '$') st.kind = CachedKind::MoveString;
            } else if (c == '?') {
                st.target = d.numericTerm();  // the '?' term itself: the element
                st.kind = CachedKind::MoveElement;
            } else {
                throw NotCompilable{};
            }
            d.readComma();
            st.value = st.kind == CachedKind::MoveString ? d.stringExpression() : d.integerExpression();
            break;
        }
        case CachedKind::Itoa:
            st.target = decodeVariable(d, '$');
            d.readComma();
            st.value = d.integerExpression();
            break;
        case CachedKind::Compare:
            st.target = decodeVariable(d, '%');
            d.readComma();
            st.value = d.stringExpression();
            d.readComma();
            st.other = d.stringExpression();
            break;
        case CachedKind::If:
        case CachedKind::Notif: st.chain = d.conditionChain(); break;
        case CachedKind::Goto:
        case CachedKind::Gosub: {
            st.label = d.readLabelName();
            st.jumpOffset = s.labels.find(st.label);
            if (st.jumpOffset < 0) throw NotCompilable{};
            break;
        }
        case CachedKind::Plain:
        case CachedKind::AddString:
        case CachedKind::MoveElement:
        case CachedKind::MoveString: break;  // decided on the way above
    }
    st.endOffset = d.offset();
}

std::unique_ptr<CachedStatement> decodeStatement(EngineState& s, int offset) {
    auto st = std::make_unique<CachedStatement>();
    try {
        CompiledCode names;
        CodeDecoder d(s, names, offset);
        st->name = d.readName();
        st->afterName = d.offset();
    } catch (const NotCompilable&) {
        return nullptr;
    }
    // A '_' name, a user command and a name the table lacks take the text path.
    if (st->name.empty() || st->name[0] == '_' || s.dispatch.userCommandSet.count(st->name)) return nullptr;
    if (!findBuiltinCommand(st->name, &st->run, &st->group) || !st->run) return nullptr;
    st->kind = decodedKindOf(st->name, st->run);
    st->quiet = isQuiet(st->name, st->run);
    if (st->kind == CachedKind::Plain) return st;
    const CachedKind decodedAs = st->kind;
    try {
        decodeArguments(s, *st);
    } catch (const NotCompilable&) {
        st->kind = CachedKind::Plain;
        st->code = CompiledCode{};
    }
    (void)decodedAs;
    return st;
}

// ---- running ------------------------------------------------------------------

std::int32_t wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

bool numberOf(EngineState& s, const CachedStatement& st, bool stringVariable, int& out) {
    return st.code.variableNumber(s, st.target, stringVariable, out);
}

void clampIfLimited(VariableStore& v) {
    if (v.anyLimit) clampAll(v);
}

void storeAndClamp(EngineState& s, int variable, std::int32_t value) {
    s.variables.numbers[static_cast<size_t>(variable)] = value;
    clampIfLimited(s.variables);
}

// The decoded arguments; false, with nothing changed, when a value would be a
// reader's error.
bool runDecoded(EngineState& s, const CachedStatement& st) {
    auto& v = s.variables;
    int n = 0;
    std::int32_t value = 0;
    switch (st.kind) {
        case CachedKind::Increment:
        case CachedKind::Decrement: {
            if (!numberOf(s, st, false, n)) return false;
            const int by = st.kind == CachedKind::Increment ? 1 : -1;
            storeAndClamp(s, n, wrap(static_cast<std::int64_t>(v.numbers[static_cast<size_t>(n)]) + by));
            break;
        }
        case CachedKind::AddNumber:
            if (!numberOf(s, st, false, n) || !st.code.integer(s, st.value, value)) return false;
            storeAndClamp(s, n, wrap(static_cast<std::int64_t>(v.numbers[static_cast<size_t>(n)]) + value));
            break;
        case CachedKind::AddString: {
            std::string more;
            if (!numberOf(s, st, true, n) || !st.code.text(s, st.value, more)) return false;
            std::string& text = v.strings[static_cast<size_t>(n)];
            if (text.size() + more.size() >= kMaxStringBytes) return false;
            text += more;
            break;
        }
        case CachedKind::Subtract:
            if (!numberOf(s, st, false, n) || !st.code.integer(s, st.value, value)) return false;
            storeAndClamp(s, n, wrap(static_cast<std::int64_t>(v.numbers[static_cast<size_t>(n)]) - value));
            break;
        case CachedKind::MoveNumber:
            if (!numberOf(s, st, false, n) || !st.code.integer(s, st.value, value)) return false;
            storeAndClamp(s, n, value);
            break;
        case CachedKind::MoveElement: {
            std::int32_t* element = nullptr;
            if (!st.code.integer(s, st.value, value) || !st.code.arrayElement(s, st.target, element)) return false;
            *element = value;
            clampIfLimited(v);
            break;
        }
        case CachedKind::MoveString: {
            std::string text;
            if (!numberOf(s, st, true, n) || !st.code.text(s, st.value, text)) return false;
            v.strings[static_cast<size_t>(n)] = std::move(text);
            break;
        }
        case CachedKind::Itoa:
            if (!numberOf(s, st, true, n) || !st.code.integer(s, st.value, value)) return false;
            v.strings[static_cast<size_t>(n)] = std::to_string(value);
            break;
        case CachedKind::Compare: {
            std::string first, second;
            if (!numberOf(s, st, false, n) || !st.code.text(s, st.value, first) || !st.code.text(s, st.other, second))
                return false;
            const int order = first.compare(second);
            v.numbers[static_cast<size_t>(n)] = order < 0 ? -1 : (order > 0 ? 1 : 0);
            break;
        }
        case CachedKind::If:
        case CachedKind::Notif: {
            bool advance = false;
            int cursor = 0;
            if (!st.chain.evaluate(s, st.code, st.kind == CachedKind::Notif, advance, cursor)) return false;
            s.script.cursor = cursor;
            return true;
        }
        case CachedKind::Gosub:
            if (s.callStack.depth > kCallStackSize - 1) return false;
            s.callStack.push(st.endOffset);
            [[fallthrough]];
        case CachedKind::Goto:
            s.script.cursor = st.jumpOffset;
            if (s.hooks.labelVisited) s.hooks.labelVisited(s, st.label);
            return true;
        case CachedKind::Plain: return false;
    }
    s.script.cursor = st.endOffset;
    return true;
}

bool allowedIn(Group group, bool definitionPass) {
    return group == Group::Common || (group == Group::Definition) == definitionPass;
}

bool standardTrapCheck(const EngineState& s) {
    if (!s.hooks.checkTraps) return true;
    const auto* fn = s.hooks.checkTraps.target<void (*)(EngineState&)>();
    return fn && *fn == &checkTraps;
}

// What the text path tests at every pass and command, taken once and again
// after anything that may have changed it: a command of another part, a
// hook, a save point.  The decoded commands change none of it.
struct LoopFlags {
    bool plainPasses = false;     // the checks at the top of a pass would do nothing
    bool savepointHeard = false;  // a save point would do something
    bool slowDispatch = false;    // the dispatcher would not go straight to the built-in

    void refresh(const EngineState& s) {
        const auto& flow = s.controlFlow;
        const bool trapsIdle =
            flow.trapMode == TrapMode::Click ? flow.clickTrap.label.empty() : flow.timerTrap.label.empty();
        plainPasses = trapsIdle && !s.run.restartRequested && !s.dispatch.resetRequest && !s.dispatch.luaTextMode;
        savepointHeard = !s.dispatch.callbacks.empty() || s.hooks.takeSnapshot || platform::eventLogOpen();
        slowDispatch = s.dispatch.systemResetRequest || s.hooks.luaCommand;
    }
};

bool isCommandStart(unsigned char c) {
    const char lower = static_cast<char>(c | 0x20);
    return (lower >= 'a' && lower <= 'z' && c < 0x80) || c == '_';
}

bool isPassOver(unsigned char c) { return c == '\t' || c == '\n' || c == ' ' || c == ':' || c == '~'; }

}  // namespace

StatementCache::StatementCache() : enabled_(cacheSwitchedOn()) {}
StatementCache::~StatementCache() = default;

void StatementCache::clear() {
    pages_.clear();
    for (auto& st : statements_) retired_.push_back(std::move(st));
    statements_.clear();
    if (running_ == 0) retired_.clear();
    scriptBuffer_ = nullptr;
    scriptLength_ = -1;
    cacheableEnd_ = 0;
}

void StatementCache::checkStillValid(const EngineState& s) {
    const ScriptState& script = s.script;
    if (script.buffer.data() == scriptBuffer_ && script.length == scriptLength_ &&
        s.dispatch.userCommands.size() == userCommandCount_)
        return;
    clear();
    scriptBuffer_ = script.buffer.data();
    scriptLength_ = script.length;
    cacheableEnd_ = std::min(script.length, script.externalCommandOffset);
    userCommandCount_ = s.dispatch.userCommands.size();
}

CachedStatement* StatementCache::decodeAt(EngineState& s, int offset) {
    if (offset < 0 || offset >= cacheableEnd_) return nullptr;
    const size_t page = static_cast<size_t>(offset) >> kPageBits;
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (!pages_[page]) pages_[page] = std::make_unique<Page>();
    CachedStatement*& slot = pages_[page]->slots[offset & (kPageSize - 1)];
    auto st = decodeStatement(s, offset);
    if (!st) {
        slot = notCached();
        return nullptr;
    }
    statements_.push_back(std::move(st));
    slot = statements_.back().get();
    return slot;
}

void invalidateStatementCache(EngineState& s) { s.statements.clear(); }

// Marks the cache as running statements for as long as it lives.
class RunningCache {
public:
    explicit RunningCache(StatementCache& cache) : cache_(cache) { ++cache_.running_; }
    ~RunningCache() {
        if (--cache_.running_ == 0) cache_.retired_.clear();
    }

private:
    StatementCache& cache_;
};

namespace {

enum class Outcome { Next, TextPass, Return };

// The text path's command step from the point where the name has been read.
Outcome runStatement(EngineState& s, const CachedStatement& st, LoopFlags& flags, bool definitionPass) {
    s.script.cursor = st.afterName;
    if (!s.dispatch.autoSaveOff && s.dispatch.savePointPending && flags.savepointHeard) {
        takeSavepoint(s);
        flags.refresh(s);
    }
    if (st.kind != CachedKind::Plain && !flags.slowDispatch && allowedIn(st.group, s.dispatch.inDefineBlock) &&
        runDecoded(s, st)) {
        if (s.hooks.labelVisited) flags.refresh(s);  // a jump told the hook
        // A hook of the save point or the jump may have asked to stop.
        if (definitionPass && s.run.gameEntered) return Outcome::Return;
        return s.dispatch.quitRequested || s.run.ended ? Outcome::Return : Outcome::Next;
    }
    s.script.cursor = st.afterName;
    if (flags.slowDispatch || !allowedIn(st.group, s.dispatch.inDefineBlock)) {
        const std::string name = st.name;
        dispatchCommand(s, name);
    } else {
        const bool quiet = st.quiet;
        st.run(s);
        if (quiet) return Outcome::Next;
    }
    if (definitionPass && s.run.gameEntered) return Outcome::Return;
    if (s.dispatch.quitRequested || s.run.ended) return Outcome::Return;
    // Its own code may have changed anything the loop relies on.
    if (!standardTrapCheck(s)) return Outcome::TextPass;
    s.statements.checkStillValid(s);
    flags.refresh(s);
    return Outcome::Next;
}

}  // namespace

bool runCachedPasses(EngineState& s, bool definitionPass) {
    StatementCache& cache = s.statements;
    if (!cache.enabled() || !standardTrapCheck(s)) return true;
    RunningCache running(cache);
    cache.checkStillValid(s);
    ScriptState& script = s.script;
    LoopFlags flags;
    flags.refresh(s);
    for (;;) {
        // While the debug window traces, every command and read goes the
        // text path, through the dispatcher and the readers that report them.
        if (!flags.plainPasses || traceActive(s)) return true;
        const unsigned char c = script.byteAt(script.cursor);
        CachedStatement* st = nullptr;
        if (!isPassOver(c) && (!isCommandStart(c) || !(st = cache.find(s, script.cursor)))) return true;
        // The pass: the text path's checks at its top come to nothing but these.
        if (s.run.statementBudget > 0 && --s.run.statementBudget == 0) throw ProgramEnd{0};
        if (!s.textFlow.readBits.empty()) {
            markStatementRead(s);
            flags.refresh(s);
        }
        if (!st) {
            ++script.cursor;
            continue;
        }
        switch (runStatement(s, *st, flags, definitionPass)) {
            case Outcome::Next: break;
            case Outcome::TextPass: return true;
            case Outcome::Return: return false;
        }
    }
}
