// Numeric and string expressions and conditions decoded once from the script
// text into a compact form, and evaluated from it without reading text again.
//
// A decoder follows the readers' grammar byte for byte and knows where each
// reader would leave the cursor.  It refuses (throws NotCompilable) whatever
// it cannot settle ahead or would make a reader report an error: such text is
// left to the readers.  What depends on values (variables, indirection,
// array elements) is looked up at run time; an evaluation that meets a value
// the readers would report as an error returns false before anything has
// changed, so that the caller can let the text path run and report it.
#pragma once

#include "engine/comparison.h"

#include <cstdint>
#include <string>
#include <vector>

struct EngineState;

struct NotCompilable {};

enum class TermKind : std::uint8_t { Constant, Variable, ArrayElement, Expression };
enum class CodeOp : std::uint8_t { Operand, Add, Subtract, Multiply, Divide, Modulo };
enum class StringPart : std::uint8_t { Literal, Variable };

// One numeric term: a constant, '%' term, '?' term [expr]..., or '[' expr ']'.
struct NumericTerm {
    TermKind kind = TermKind::Constant;
    std::int32_t value = 0;       // Constant
    int index = -1;               // Variable: the term giving the number; ArrayElement: the array number's term
    int direct = -1;              // Variable: the number when that term is a constant in range
    std::vector<int> subscripts;  // ArrayElement: expressions; Expression: the one expression
};

struct CodeStep {
    CodeOp op = CodeOp::Operand;
    int term = -1;  // Operand
};

// Postfix code.  Its operands come in reading order; a term's value never
// depends on the arithmetic around it, so evaluating them on the way gives
// the readers' values.
struct IntegerExpression {
    std::vector<CodeStep> code;
};

struct StringExpression {
    struct Part {
        StringPart kind;
        std::string text;  // Literal
        int term = -1;     // Variable: the number's term
    };
    std::vector<Part> parts;
};

// The decoded pieces of one statement, addressed by number.
struct CompiledCode {
    std::vector<NumericTerm> terms;
    std::vector<IntegerExpression> expressions;
    std::vector<StringExpression> strings;

    // False when a value would be a reader's error.
    bool term(EngineState& s, int term, std::int32_t& out) const;
    bool integer(EngineState& s, int expression, std::int32_t& out) const;
    bool text(EngineState& s, int expression, std::string& out) const;
    bool variableNumber(EngineState& s, int term, bool stringVariable, int& out) const;
    bool arrayElement(EngineState& s, int term, std::int32_t*& out) const;
};

struct CompiledCondition {
    bool strings = false;
    int left = -1, right = -1;  // expressions (string ones when STRINGS)
    Comparison comparison = Comparison::Equal;
    int stopOffset = 0;  // where a failed & chain leaves the line: after its end
};

struct CompiledConditionChain {
    std::vector<CompiledCondition> conditions;
    bool andChain = false;
    int passOffset = 0;  // the cursor after the whole chain
    // The outcome: ADVANCE true with the cursor at passOffset, or false with
    // the cursor at the failed condition's stopOffset.  False from the
    // function itself: a value was a reader's error.
    bool evaluate(EngineState& s, const CompiledCode& code, bool negate, bool& advance, int& cursor) const;
};

// Decodes from OFFSET on, without changing the state.
class CodeDecoder {
public:
    CodeDecoder(const EngineState& s, CompiledCode& code, int offset) : s_(s), code_(code), at_(offset) {}

    int offset() const { return at_; }
    char current() const;
    void skipBlanks();
    void expect(char c);  // that byte, or NotCompilable
    void readComma();
    std::string readName();  // as readCommandName
    std::string readLabelName();  // a '*' label only
    int numericTerm();
    int integerExpression();
    int stringExpression();
    CompiledConditionChain conditionChain();

private:
    bool atModWord() const;
    bool continuesAfterOperand() const;
    int addTerm(NumericTerm term);
    std::int32_t literalNumber();
    int expressionFrom(int firstTerm);  // -1: no operand read yet
    CompiledCondition condition();
    Comparison comparison();
    int skipRestOfLineFrom(int offset) const;
    void enter();

    const EngineState& s_;
    CompiledCode& code_;
    int at_;
    int depth_ = 0;
};
