// Integer expressions: numeric terms joined by + - * / mod and grouped by
// parentheses.  An expression is read in three steps, each with its own
// errors, so that a malformed expression is reported the same way whatever
// its values are:
//   1. tokenise up to the first byte that cannot continue the expression;
//   2. convert to postfix with two pending operator slots (one per level);
//   3. evaluate on a stack with wrapping 32-bit arithmetic.
// A unary minus is the operand 0 followed by the operator '-', so it binds
// like the two-operand minus: 2*-3 is (2*0)-3 = -3.  Scripts rely on that.
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/engine_state.h"
#include "engine/nesting_guard.h"
#include "engine/readers.h"
#include "engine/script_error.h"

namespace {

enum class TokenKind : std::uint8_t { Operand, Add, Subtract, Multiply, Divide, Modulo, Open, Close };

struct Token {
    TokenKind kind;
    std::int32_t value = 0;  // operands only
};

[[noreturn]] void malformed() { scriptError("エラー", "式が間違っています"); }

bool isMultiplicative(TokenKind k) { return k == TokenKind::Multiply || k == TokenKind::Divide || k == TokenKind::Modulo; }
bool isAdditive(TokenKind k) { return k == TokenKind::Add || k == TokenKind::Subtract; }

bool isBlankOrLineFeed(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool lower(char c, char wanted) { return (c | 0x20) == wanted; }

// "mod" in any letter case, followed by a blank or a line feed.
bool atModWord(const ScriptState& script) {
    const int at = script.cursor;
    return lower(script.at(at), 'm') && lower(script.at(at + 1), 'o') && lower(script.at(at + 2), 'd') &&
           isBlankOrLineFeed(script.at(at + 3));
}

// True when the byte at the cursor would continue an expression after an
// operand: an operator, a parenthesis or "mod ".
bool continuesAfterOperand(const ScriptState& script) {
    switch (script.current()) {
        case '(': case ')': case '*': case '+': case '/': case '-': return true;
        default: return atModWord(script);
    }
}

class Tokeniser {
public:
    explicit Tokeniser(EngineState& s) : s_(s) {}

    // Reads tokens until the expression ends; FIRST is an operand already read.
    std::vector<Token> run(std::int32_t first) {
        add({TokenKind::Operand, first});
        operandJustRead_ = true;
        while (step()) {
        }
        if (depth_ != 0) scriptError("エラー", "式のカッコの対応が間違っています");
        return std::move(tokens_);
    }

    std::vector<Token> run() {
        while (step()) {
        }
        if (depth_ != 0) scriptError("エラー", "式のカッコの対応が間違っています");
        return std::move(tokens_);
    }

private:
    // One token; false when the expression has ended.
    bool step() {
        skipBlanks(s_);
        ScriptState& script = s_.script;
        const char c = script.current();
        switch (c) {
            case '\0': return false;
            case '(': ++depth_; ++script.cursor; add({TokenKind::Open}); return true;
            case ')': --depth_; ++script.cursor; add({TokenKind::Close}); return true;
            case '*': binary(TokenKind::Multiply, 1); return true;
            case '+': binary(TokenKind::Add, 1); return true;
            case '/': binary(TokenKind::Divide, 1); return true;
            case '-':
                if (!operandJustRead_) add({TokenKind::Operand, 0});
                operandJustRead_ = true;  // the 0 above, or a real operand
                binary(TokenKind::Subtract, 1);
                return true;
            default: break;
        }
        if (atModWord(script)) {
            binary(TokenKind::Modulo, 4);  // the three letters and the blank after them
            return true;
        }
        if (operandJustRead_) return false;
        add({TokenKind::Operand, readNumericTerm(s_)});
        operandJustRead_ = true;
        return true;
    }

    void binary(TokenKind kind, int length) {
        if (!operandJustRead_) malformed();
        s_.script.cursor += length;
        add({kind});
        operandJustRead_ = false;
    }

    void add(Token token) { tokens_.push_back(token); }

    EngineState& s_;
    std::vector<Token> tokens_;
    bool operandJustRead_ = false;
    int depth_ = 0;
};

// The two-slot conversion.  M holds a pending * / mod and is output after
// each operand or group until another operator replaces it; A holds a pending
// + or - and is output when the next additive operator (or the end) comes.
class PostfixConverter {
public:
    PostfixConverter(EngineState& s, const std::vector<Token>& tokens) : s_(s), tokens_(tokens) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        out.reserve(tokens_.size());
        convertUntil(out, false);
        return out;
    }

private:
    // Converts up to the end, or up to the ')' that closes a group.
    void convertUntil(std::vector<Token>& out, bool inGroup) {
        const Token* multiplicative = nullptr;
        const Token* additive = nullptr;
        while (next_ < tokens_.size()) {
            const Token& token = tokens_[next_++];
            if (token.kind == TokenKind::Close) {
                if (!inGroup) malformed();
                break;
            }
            if (token.kind == TokenKind::Operand || token.kind == TokenKind::Open) {
                if (token.kind == TokenKind::Operand) out.push_back(token);
                else convertGroup(out);
                if (multiplicative) out.push_back(*multiplicative);
            } else if (isMultiplicative(token.kind)) {
                multiplicative = &token;
            } else if (isAdditive(token.kind)) {
                if (additive) out.push_back(*additive);
                multiplicative = nullptr;
                additive = &token;
            }
        }
        if (additive) out.push_back(*additive);
    }

    void convertGroup(std::vector<Token>& out) {
        NestingGuard level(s_);
        convertUntil(out, true);
    }

    EngineState& s_;
    const std::vector<Token>& tokens_;
    size_t next_ = 0;
};

std::int32_t wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }

std::int32_t apply(TokenKind op, std::int32_t left, std::int32_t right) {
    const auto l = static_cast<std::uint32_t>(left);
    const auto r = static_cast<std::uint32_t>(right);
    switch (op) {
        case TokenKind::Add: return wrap(l + r);
        case TokenKind::Subtract: return wrap(l - r);
        case TokenKind::Multiply: return wrap(l * r);
        case TokenKind::Divide:
            if (right == 0) scriptError("０除算エラー", "０で除算しました。");
            // INT_MIN / -1 has no 32-bit quotient; it wraps to INT_MIN.
            if (right == -1) return wrap(0u - l);
            return left / right;
        case TokenKind::Modulo:
            if (right == 0) scriptError("０除算エラー", "０で剰余演算しました。");
            if (right == -1) return 0;
            return left % right;
        default: malformed();
    }
}

std::int32_t evaluate(const std::vector<Token>& postfix) {
    std::vector<std::int32_t> stack;
    stack.reserve(postfix.size());
    for (const Token& token : postfix) {
        if (token.kind == TokenKind::Operand) {
            stack.push_back(token.value);
            continue;
        }
        if (stack.size() < 2) malformed();
        const std::int32_t right = stack.back();
        stack.pop_back();
        stack.back() = apply(token.kind, stack.back(), right);
    }
    if (stack.size() != 1) malformed();
    return stack.back();
}

std::int32_t evaluateTokens(EngineState& s, const std::vector<Token>& tokens) {
    return evaluate(PostfixConverter(s, tokens).run());
}

}  // namespace

std::int32_t readIntegerExpression(EngineState& s) {
    skipBlanks(s);
    const char first = s.script.current();
    if (first == '(' || first == ')' || first == '-' || first == '\0' || first == '*' || first == '+' ||
        first == '/' || atModWord(s.script))
        return evaluateTokens(s, Tokeniser(s).run());
    // Most expressions are one term: read it and finish when nothing follows
    // that could continue the expression.  The outcome is the general path's.
    const std::int32_t value = readNumericTerm(s);
    skipBlanks(s);
    if (!continuesAfterOperand(s.script)) return value;
    return evaluateTokens(s, Tokeniser(s).run(value));
}
