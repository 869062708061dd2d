/*
 * Turns expression and condition text into tables of terms, postfix code and string parts, and
 * computes results from them later. The decoder descends recursively and appends each finished
 * piece to the shared CompiledCode, handing back its index; a piece thus refers only to pieces
 * stored before it, and evaluation can't run in a circle. Evaluation follows those indexes against
 * the live variables. Decoding gives up by exception, evaluation by returning false. Nesting,
 * postfix shape and subscript count are settled while decoding, and evaluation relies on that
 * instead of testing again.
 */
#include "engine/compiled_code.h"

#include <algorithm>
#include <climits>

#include "engine/engine_state.h"
#include "engine/nesting_guard.h"
#include "engine/readers.h"
#include "engine/variables.h"

namespace {

// Deeper nesting is left to the readers.  Every reader that counts a level
// against the nesting bound is one level here too, so what the decoder takes
// is always within that bound: its error comes from the text path alone.
constexpr int kMaxDecodeDepth = 24;
static_assert(kMaxDecodeDepth < kMaxNesting);
constexpr int kMaxNumberDigits = 18;

[[noreturn]] void refuse() { throw NotCompilable{}; }

// Setting bit 0x20 folds 'A'..'Z' onto 'a'..'z'. The neighbours '@' and '[' become '`' and '{',
// which lie just outside the range, so they are still rejected; '_' is compared unfolded.
bool isNameStart(char c) {
    const char lower = static_cast<char>(c | 0x20);
    return (lower >= 'a' && lower <= 'z') || c == '_';
}
bool isNameByte(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isBlankOrLineFeed(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool lowerIs(char c, char wanted) { return (c | 0x20) == wanted; }

bool isMultiplicative(CodeOp k) { return k == CodeOp::Multiply || k == CodeOp::Divide || k == CodeOp::Modulo; }
bool isAdditive(CodeOp k) { return k == CodeOp::Add || k == CodeOp::Subtract; }

// The tokens of an expression as the tokeniser makes them.
struct Token {
    enum Kind : std::uint8_t { Operand, Operator, Open, Close } kind;
    CodeOp op = CodeOp::Operand;
    int term = -1;
};

// The two-slot conversion of the readers, on decoded tokens.
class Postfix {
public:
    explicit Postfix(const std::vector<Token>& tokens) : tokens_(tokens) {}
    std::vector<CodeStep> run() {
        std::vector<CodeStep> out;
        convertUntil(out, false);
        return out;
    }

private:
    static CodeStep stepOf(const Token& t) { return t.kind == Token::Operand ? CodeStep{CodeOp::Operand, t.term} : CodeStep{t.op, -1}; }

    // Holds at most one pending operator of each precedence. A multiplicative one is written right
    // after its right operand, an additive one only when the next additive operator or the end of
    // the group arrives. `1+2*3` gives 1 2 3 * +, and `1-2+3` gives 1 2 - 3 +, so equal operators
    // group from the left. Recursion for a group shares next_ and returns just past its closing
    // bracket.
    void convertUntil(std::vector<CodeStep>& out, bool inGroup) {
        const Token* multiplicative = nullptr;
        const Token* additive = nullptr;
        while (next_ < tokens_.size()) {
            const Token& token = tokens_[next_++];
            if (token.kind == Token::Close) {
                // expressionFrom only compares the totals of the brackets, so text such as `)1+(2`
                // gets this far with a count of zero and is caught here.
                if (!inGroup) refuse();
                break;
            }
            if (token.kind == Token::Operand || token.kind == Token::Open) {
                if (token.kind == Token::Operand) out.push_back(stepOf(token));
                else convertUntil(out, true);
                if (multiplicative) out.push_back(stepOf(*multiplicative));
            } else if (isMultiplicative(token.op)) {
                multiplicative = &token;
            } else if (isAdditive(token.op)) {
                if (additive) out.push_back(stepOf(*additive));
                // A new additive operator ends the product before it; without this reset, the next
                // operand would be multiplied as well.
                multiplicative = nullptr;
                additive = &token;
            }
        }
        if (additive) out.push_back(stepOf(*additive));
    }

    const std::vector<Token>& tokens_;
    size_t next_ = 0;
};

// The evaluation's stack shape depends on the code alone: a malformed
// expression is refused when it is decoded.
void checkShape(const std::vector<CodeStep>& code) {
    int depth = 0;
    for (const CodeStep& step : code) {
        if (step.op == CodeOp::Operand) {
            ++depth;
            continue;
        }
        if (depth < 2) refuse();
        --depth;
    }
    if (depth != 1) refuse();
}

// Works in unsigned arithmetic because signed overflow is undefined in C++; results wrap around at
// 32 bits, so 2147483647 + 1 gives -2147483648. Returns false for a zero divisor and leaves OUT
// alone.
bool apply(CodeOp op, std::int32_t left, std::int32_t right, std::int32_t& out) {
    const auto l = static_cast<std::uint32_t>(left);
    const auto r = static_cast<std::uint32_t>(right);
    switch (op) {
        case CodeOp::Add: out = static_cast<std::int32_t>(l + r); return true;
        case CodeOp::Subtract: out = static_cast<std::int32_t>(l - r); return true;
        case CodeOp::Multiply: out = static_cast<std::int32_t>(l * r); return true;
        case CodeOp::Divide:
            if (right == 0) return false;
            // INT32_MIN / -1 doesn't fit in 32 bits and traps on x86, so division by -1 is done as
            // a wrapping negation. The remainder below has the same problem and is 0 for that
            // divisor.
            out = right == -1 ? static_cast<std::int32_t>(0u - l) : left / right;
            return true;
        case CodeOp::Modulo:
            if (right == 0) return false;
            out = right == -1 ? 0 : left % right;
            return true;
        default: return false;
    }
}

// ORDER is a three-way result of which only the sign counts, so numbers and strings share this one
// table.
bool holds(Comparison c, int order) {
    switch (c) {
        case Comparison::Equal: return order == 0;
        case Comparison::NotEqual: return order != 0;
        case Comparison::Greater: return order > 0;
        case Comparison::GreaterOrEqual: return order >= 0;
        case Comparison::Less: return order < 0;
        case Comparison::LessOrEqual: return order <= 0;
    }
    return false;
}

}  // namespace

// ---- evaluation -------------------------------------------------------------

bool CompiledCode::variableNumber(EngineState& s, int t, bool, int& out) const {
    const NumericTerm& node = terms[static_cast<size_t>(t)];
    if (node.kind == TermKind::Constant && node.value >= 0 && node.value < kVariableCount) {
        out = node.value;
        return true;
    }
    std::int32_t number = 0;
    if (!term(s, t, number) || number < 0 || number >= kVariableCount) return false;
    out = number;
    return true;
}

// Finds the storage of an element instead of its value, so a write through OUT changes the array
// itself. OUT is set only on success.
bool CompiledCode::arrayElement(EngineState& s, int t, std::int32_t*& out) const {
    const NumericTerm& ref = terms[static_cast<size_t>(t)];
    std::int32_t number = 0;
    if (!term(s, ref.index, number)) return false;
    // The fixed size is enough because numericTerm refuses a term with more than
    // kMaxArrayDimensions subscripts.
    std::int32_t indices[kMaxArrayDimensions];
    for (size_t k = 0; k < ref.subscripts.size(); ++k)
        if (!integer(s, ref.subscripts[k], indices[k])) return false;
    ArrayRecord* array = s.variables.findArray(number);
    if (!array || array->maxima.size() != ref.subscripts.size()) return false;
    size_t position = 0;
    for (size_t k = 0; k < ref.subscripts.size(); ++k) {
        if (indices[k] < 0 || indices[k] > array->maxima[k]) return false;
        // Row by row, the last subscript running fastest. The maxima are the highest valid
        // indices, hence the + 1 for the extent: with maxima 2 and 3, element [1][2] is at 1 * 4 +
        // 2 = 6.
        position = position * (static_cast<size_t>(array->maxima[k]) + 1) + static_cast<size_t>(indices[k]);
    }
    out = &array->elements[position];
    return true;
}

bool CompiledCode::term(EngineState& s, int t, std::int32_t& out) const {
    const NumericTerm& node = terms[static_cast<size_t>(t)];
    switch (node.kind) {
        case TermKind::Constant: out = node.value; return true;
        case TermKind::Variable: {
            // The number was a constant in range when decoded, so neither a lookup nor a range
            // check is needed. For `%%5` the inner term takes this path and the outer one goes
            // through variableNumber, since its number is known only now.
            if (node.direct >= 0) {
                out = s.variables.numbers[static_cast<size_t>(node.direct)];
                return true;
            }
            int number = 0;
            if (!variableNumber(s, node.index, false, number)) return false;
            out = s.variables.numbers[static_cast<size_t>(number)];
            return true;
        }
        case TermKind::ArrayElement: {
            std::int32_t* element = nullptr;
            if (!arrayElement(s, t, element)) return false;
            out = *element;
            return true;
        }
        case TermKind::Expression: return integer(s, node.subscripts[0], out);
    }
    return false;
}

// A stack machine over the postfix code. The stack can't grow beyond the number of steps, so the
// local array serves up to 64 steps and a vector of exactly that many entries serves longer code.
bool CompiledCode::integer(EngineState& s, int e, std::int32_t& out) const {
    const std::vector<CodeStep>& code = expressions[static_cast<size_t>(e)].code;
    if (code.size() == 1) return term(s, code[0].term, out);
    std::int32_t stack[64];
    std::vector<std::int32_t> spill;  // a long expression
    std::int32_t* values = stack;
    if (code.size() > std::size(stack)) {
        spill.resize(code.size());
        values = spill.data();
    }
    size_t depth = 0;
    for (const CodeStep& step : code) {
        if (step.op == CodeOp::Operand) {
            if (!term(s, step.term, values[depth])) return false;
            ++depth;
            continue;
        }
        --depth;
        // The result replaces the left operand, one slot below the right one just popped.
        if (!apply(step.op, values[depth - 1], values[depth], values[depth - 1])) return false;
    }
    out = values[0];
    return true;
}

// OUT is emptied before the parts are read, so it mustn't be a string variable that the expression
// itself uses. After a false return it may hold the parts joined so far.
bool CompiledCode::text(EngineState& s, int e, std::string& out) const {
    out.clear();
    bool first = true;
    for (const StringExpression::Part& part : strings[static_cast<size_t>(e)].parts) {
        if (!first && out.size() > kMaxStringBytes) return false;
        const std::string* more = &part.text;
        if (part.kind == StringPart::Variable) {
            int number = 0;
            if (!variableNumber(s, part.term, true, number)) return false;
            more = &s.variables.strings[static_cast<size_t>(number)];
        }
        // The limit applies to joining only: a single part is passed on at whatever length it has,
        // but any further part, even an empty one, fails if the total would exceed the limit.
        if (!first && out.size() + more->size() > kMaxStringBytes) return false;
        out += *more;
        first = false;
    }
    return true;
}

// NEGATE turns round each condition, not the outcome of the chain: a negated | chain advances when
// at least one condition is false. ADVANCE and CURSOR are written only when the function returns
// true.
bool CompiledConditionChain::evaluate(EngineState& s, const CompiledCode& code, bool negate, bool& advance,
                                      int& cursor) const {
    bool anyPassed = false;
    for (const CompiledCondition& c : conditions) {
        int order = 0;
        if (c.strings) {
            std::string left, right;
            if (!code.text(s, c.left, left) || !code.text(s, c.right, right)) return false;
            order = left.compare(right);
        } else {
            std::int32_t a = 0, b = 0;
            // The values are compared rather than subtracted below, as a difference could overflow
            // and flip its sign.
            if (!code.integer(s, c.left, a) || !code.integer(s, c.right, b)) return false;
            order = a < b ? -1 : (a > b ? 1 : 0);
        }
        const bool passed = holds(c.comparison, order) != negate;
        // A | chain goes on after a condition has passed, so a bad value in a later condition
        // still makes the evaluation return false.
        anyPassed = anyPassed || passed;
        if (andChain && !passed) {
            advance = false;
            cursor = c.stopOffset;
            return true;
        }
    }
    advance = andChain || anyPassed;
    // A single condition has andChain false and comes through here as a | chain of one. back()
    // needs a chain that isn't empty, which conditionChain guarantees by storing at least one
    // condition.
    cursor = advance ? passOffset : conditions.back().stopOffset;
    return true;
}

// ---- decoding -----------------------------------------------------------------

char CodeDecoder::current() const { return s_.script.at(at_); }

void CodeDecoder::skipBlanks() {
    while (current() == ' ' || current() == '\t') ++at_;
}

void CodeDecoder::expect(char c) {
    if (current() != c) refuse();
    ++at_;
}

void CodeDecoder::readComma() {
    skipBlanks();
    expect(',');
    skipBlanks();
}

// Pairs with the --depth_ at the end of the calling method. A `[` costs two levels, one for the
// term and one for the expression inside. A refusal skips the decrement, so a decoder that has
// thrown shouldn't be used again.
void CodeDecoder::enter() {
    if (++depth_ > kMaxDecodeDepth) refuse();
}

// Returns an empty name, without refusing, when the first byte can't start one; the caller has to
// decide what that means. Blanks on both sides are consumed and ASCII capitals become small
// letters.
std::string CodeDecoder::readName() {
    skipBlanks();
    const ScriptState& script = s_.script;
    // The name is copied below through raw pointers into the buffer, so the start has to lie
    // inside it.
    if (at_ < 0 || at_ >= script.capacity()) refuse();
    int end = at_;
    if (isNameStart(script.at(end))) {
        ++end;
        while (end - at_ < static_cast<int>(kMaxNameBytes) + 1 && isNameByte(script.at(end))) ++end;
    }
    // The scan above stops one byte past the limit, which is enough to tell a name that is too
    // long from one that just fits.
    if (end - at_ > static_cast<int>(kMaxNameBytes)) refuse();
    std::string name(script.buffer.data() + at_, script.buffer.data() + end);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    at_ = end;
    skipBlanks();
    return name;
}

std::string CodeDecoder::readLabelName() {
    skipBlanks();
    expect('*');
    return readName();
}

int CodeDecoder::addTerm(NumericTerm term) {
    code_.terms.push_back(std::move(term));
    return static_cast<int>(code_.terms.size()) - 1;
}

std::int32_t CodeDecoder::literalNumber() {
    std::int64_t sign = 1;
    if (current() == '-') {
        sign = -1;
        ++at_;
    } else if (current() == '+') {
        ++at_;
    }
    const int first = at_;
    std::int64_t magnitude = 0;
    while (current() >= '0' && current() <= '9') {
        // Clamping at every digit keeps the 64-bit product far from overflow. `99999999999`
        // becomes 2147483647 and, with a minus sign, -2147483647. Leading zeros count towards the
        // digit limit.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (current() - '0'), INT32_MAX);
        ++at_;
        if (at_ - first > kMaxNumberDigits) refuse();
    }
    skipBlanks();
    return static_cast<std::int32_t>(magnitude * sign);
}

// Inner terms are stored before the outer one: `%5` puts the constant 5 at index n and the
// variable term, with direct = 5, at n + 1.
int CodeDecoder::numericTerm() {
    enter();
    skipBlanks();
    const char c = current();
    NumericTerm term;
    if (c == '%') {
        ++at_;
        term.kind = TermKind::Variable;
        term.index = numericTerm();
        // This reference points into a vector that grows with each new term, so it must not be
        // used after another term is decoded or added.
        const NumericTerm& number = code_.terms[static_cast<size_t>(term.index)];
        if (number.kind == TermKind::Constant && number.value >= 0 && number.value < kVariableCount)
            term.direct = number.value;
        skipBlanks();
    } else if (c == '?') {
        ++at_;
        term.kind = TermKind::ArrayElement;
        term.index = numericTerm();
        skipBlanks();
        while (current() == '[') {
            ++at_;
            term.subscripts.push_back(integerExpression());
            skipBlanks();
            expect(']');
            // Tested after the push, so the list never holds more than one subscript too many, and
            // a term that is kept always fits the index array of arrayElement.
            if (term.subscripts.size() > static_cast<size_t>(kMaxArrayDimensions)) refuse();
        }
    } else if (c == '[') {
        ++at_;
        term.kind = TermKind::Expression;
        term.subscripts.push_back(integerExpression());
        expect(']');
    } else if ((c >= '0' && c <= '9') || c == '+' || c == '-') {
        term.value = literalNumber();
    } else {
        // Aliases are only ever added within a run: a name found now keeps its value.
        const std::int32_t* value = s_.variables.aliases.numeric.find(readName());
        if (!value) refuse();
        term.value = *value;
    }
    --depth_;
    return addTerm(std::move(term));
}

// The blank or line feed after the word is required, so a name such as `model` isn't taken for the
// operator. It belongs to the operator, which is why expressionFrom steps over four bytes.
bool CodeDecoder::atModWord() const {
    const ScriptState& script = s_.script;
    return lowerIs(script.at(at_), 'm') && lowerIs(script.at(at_ + 1), 'o') && lowerIs(script.at(at_ + 2), 'd') &&
           isBlankOrLineFeed(script.at(at_ + 3));
}

bool CodeDecoder::continuesAfterOperand() const {
    switch (current()) {
        case '(': case ')': case '*': case '+': case '/': case '-': return true;
        default: return atModWord();
    }
}

// The tokeniser of the readers, after the operand FIRST_TERM when one has
// been read.
int CodeDecoder::expressionFrom(int firstTerm) {
    std::vector<Token> tokens;
    bool operandRead = firstTerm >= 0;
    if (operandRead) tokens.push_back({Token::Operand, CodeOp::Operand, firstTerm});
    int depth = 0;
    auto binary = [&](CodeOp op, int length) {
        if (!operandRead) refuse();
        at_ += length;
        tokens.push_back({Token::Operator, op});
        operandRead = false;
    };
    for (;;) {
        skipBlanks();
        const char c = current();
        if (c == '\0') break;
        if (c == '(') {
            // Each group is a level of the conversion, as in the readers.
            if (++depth + depth_ > kMaxDecodeDepth) refuse();
            ++at_;
            tokens.push_back({Token::Open});
            continue;
        }
        if (c == ')') { --depth; ++at_; tokens.push_back({Token::Close}); continue; }
        if (c == '*') { binary(CodeOp::Multiply, 1); continue; }
        if (c == '+') { binary(CodeOp::Add, 1); continue; }
        if (c == '/') { binary(CodeOp::Divide, 1); continue; }
        if (c == '-') {
            // A leading minus becomes a subtraction from a stored zero, so `-5` is decoded as 0 5
            // -.
            if (!operandRead) {
                NumericTerm zero;
                tokens.push_back({Token::Operand, CodeOp::Operand, addTerm(zero)});
            }
            operandRead = true;
            binary(CodeOp::Subtract, 1);
            continue;
        }
        if (atModWord()) { binary(CodeOp::Modulo, 4); continue; }
        // An operand is already complete, so a byte that is no operator belongs to what follows:
        // `%1+2>3` stops with the cursor on the `>`.
        if (operandRead) break;
        tokens.push_back({Token::Operand, CodeOp::Operand, numericTerm()});
        operandRead = true;
    }
    if (depth != 0) refuse();
    IntegerExpression expression{Postfix(tokens).run()};
    checkShape(expression.code);
    code_.expressions.push_back(std::move(expression));
    return static_cast<int>(code_.expressions.size()) - 1;
}

int CodeDecoder::integerExpression() {
    enter();
    skipBlanks();
    const char first = current();
    int result;
    // These bytes can't begin a term here, so the token loop handles them from the start. A
    // leading `+` is refused there for want of a left operand, although numericTerm itself accepts
    // a sign, as in `%+5`.
    if (first == '(' || first == ')' || first == '-' || first == '\0' || first == '*' || first == '+' || first == '/' ||
        atModWord()) {
        result = expressionFrom(-1);
    } else {
        const int term = numericTerm();
        skipBlanks();
        // The common lone operand gets one step of code without building tokens, and integer()
        // evaluates it without a stack.
        if (!continuesAfterOperand()) {
            code_.expressions.push_back(IntegerExpression{{CodeStep{CodeOp::Operand, term}}});
            result = static_cast<int>(code_.expressions.size()) - 1;
        } else {
            result = expressionFrom(term);
        }
    }
    --depth_;
    return result;
}

int CodeDecoder::stringExpression() {
    enter();
    StringExpression expression;
    for (;;) {
        skipBlanks();
        StringExpression::Part part{StringPart::Literal, {}, -1};
        const char c = current();
        if (c == '"') {
            ++at_;
            while (current() != '"') {
                // There is no escape for a quote inside a literal, and a literal has to end on its
                // own line.
                if (current() == '\n' || current() == '\0') refuse();
                part.text += current();
                ++at_;
                if (part.text.size() > kMaxStringBytes) refuse();
            }
            ++at_;
            skipBlanks();
        } else if (c == '$') {
            ++at_;
            part.kind = StringPart::Variable;
            part.term = numericTerm();
            skipBlanks();
        } else if (c == '(' || c == '[') {
            refuse();  // the log tests ask the logs as they are read
        } else {
            // The alias text is copied into the part, so evaluation treats it like a quoted
            // literal.
            const std::string* text = s_.variables.aliases.strings.find(readName());
            if (!text) refuse();
            part.text = *text;
        }
        expression.parts.push_back(std::move(part));
        if (current() != '+') break;
        ++at_;
    }
    code_.strings.push_back(std::move(expression));
    --depth_;
    return static_cast<int>(code_.strings.size()) - 1;
}

Comparison CodeDecoder::comparison() {
    skipBlanks();
    const auto op = comparisonOperator(current(), s_.script.at(at_ + 1));
    if (!op) refuse();
    at_ += op->length;
    return op->comparison;
}

CompiledCondition CodeDecoder::condition() {
    skipBlanks();
    const char c = current();
    if (c == 'f' || c == 'l') refuse();  // fchk and lchk ask the logs
    CompiledCondition condition;
    // The first byte of the left side settles the type for both sides. A string alias on the left
    // therefore goes to the numeric reader and is refused if no numeric alias has that name.
    condition.strings = c == '"' || c == '$';
    condition.left = condition.strings ? stringExpression() : integerExpression();
    condition.comparison = comparison();
    condition.right = condition.strings ? stringExpression() : integerExpression();
    return condition;
}

// Gives the start of the next line, or the offset of the terminating zero when the text ends
// first, so it doesn't run past the end.
int CodeDecoder::skipRestOfLineFrom(int offset) const {
    const ScriptState& script = s_.script;
    while (script.at(offset) != '\n' && script.at(offset) != '\0') ++offset;
    return script.at(offset) == '\n' ? offset + 1 : offset;
}

// The readers' chain: an & chain stops reading at its first condition that
// does not pass (after the link when it is the first one); a | chain reads
// every condition.  Mixing the links is refused: whether the readers meet
// the mix depends on the values.
CompiledConditionChain CodeDecoder::conditionChain() {
    CompiledConditionChain chain;
    enum class Link { Single, And, Or } kind = Link::Single;
    for (;;) {
        CompiledCondition c = condition();
        c.stopOffset = skipRestOfLineFrom(at_);
        const char link = current();
        if (link != '&' && link != '|') {
            chain.conditions.push_back(c);
            break;
        }
        // A single and a doubled link mean the same: `&` and `&&` both join with and.
        at_ += s_.script.at(at_ + 1) == link ? 2 : 1;
        const Link now = link == '&' ? Link::And : Link::Or;
        if (kind != Link::Single && now != kind) refuse();
        if (now == Link::And && kind == Link::Single) c.stopOffset = skipRestOfLineFrom(at_);
        kind = now;
        chain.conditions.push_back(c);
    }
    chain.andChain = kind == Link::And;
    // The expression readers have already skipped the blanks behind the last condition, so this is
    // the first byte of the statement that follows.
    chain.passOffset = at_;
    return chain;
}
