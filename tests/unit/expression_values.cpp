// Integer expressions: values, where reading stops, and the errors.
#include <climits>

#include "engine/readers.h"
#include "language_test_support.h"

namespace {

struct ValueCase {
    const char* text;
    std::int32_t value;
    const char* stopsAt;  // the text left after the expression
};

// %0 = 5, %5 = 40, %1 = -3 in every case.
std::int32_t evaluate(ScriptRun& run) {
    run.s.variables.numbers[0] = 5;
    run.s.variables.numbers[5] = 40;
    run.s.variables.numbers[1] = -3;
    run.s.script.cursor = 0;
    return readIntegerExpression(run.s);
}

TEST(ExpressionValues, TableOfExpressions) {
    const ValueCase cases[] = {
        {"1+2*3", 7, "\n"},
        {"(1+2)*3", 9, "\n"},
        {"7 mod 3", 1, "\n"},
        {"7 MoD\t3", 1, "\n"},
        {"-7 mod 3", -1, "\n"},       // 0 - (7 mod 3)
        {"7/(-2)", -3, "\n"},         // truncated toward zero
        {"-7/2", -3, "\n"},
        {"2*-3", -3, "\n"},           // (2*0)-3: the unary minus is 0 - ...
        {"2*(-3)", -6, "\n"},
        {"-2*3", -6, "\n"},
        {"--3", -3, "\n"},            // 0 - 0 - 3
        {"3-(-2)", 5, "\n"},
        {"-(2+3)", -5, "\n"},
        {"10-2-3", 5, "\n"},          // left-associative
        {"100/10/5", 2, "\n"},
        {"2*3 mod 4", 2, "\n"},
        {"1+2 mod 2", 1, "\n"},
        {"2*3-4*5", -14, "\n"},
        {"((1))", 1, "\n"},
        {"2*(3+4)*2", 28, "\n"},
        {" 1 + 2 ", 3, "\n"},
        {"%0*2", 10, "\n"},
        {"%%0", 40, "\n"},            // the variable numbered by %0
        {"%1 mod 2", -1, "\n"},       // the remainder keeps the left sign
        {"[1+2]*2", 6, "\n"},
        {"2147483647+1", INT_MIN, "\n"},  // wraps
        {"-2147483647-1", INT_MIN, "\n"},
        {"65536*65536", 0, "\n"},
        {"(-2147483647-1)/(-1)", INT_MIN, "\n"},
        {"(-2147483647-1) mod (-1)", 0, "\n"},
        {"(-2147483647-1)*(-1)", INT_MIN, "\n"},
        {"99999999999", INT_MAX, "\n"},   // saturates before the sign
        {"1,2", 1, ",2\n"},
        {"1 , 2", 1, ", 2\n"},
        {"3 < 4", 3, "< 4\n"},
        {"[2]x", 2, "x\n"},
        {"7 mod(3)", 7, "mod(3)\n"},   // "mod" needs a blank after it
        {"7 modx 3", 7, "modx 3\n"},
        {"5 mod\n3", 2, "\n"},          // the line feed after mod counts as its blank
        {"4 goto *a", 4, "goto *a\n"},
    };
    for (const auto& c : cases) {
        ScriptRun run(std::string(c.text) + "\n");
        std::int32_t value = 0;
        auto error = errorOf([&] { value = evaluate(run); });
        ASSERT_FALSE(error) << c.text << ": " << describe(error);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(run.rest(), c.stopsAt) << c.text;
    }
}

struct ErrorCase {
    const char* text;
    const char* caption;
    const char* message;
};

TEST(ExpressionValues, TableOfErrors) {
    const ErrorCase cases[] = {
        {"*2", "エラー", "式が間違っています"},
        {"+2", "エラー", "式が間違っています"},
        {"1+*2", "エラー", "式が間違っています"},
        {"mod 3", "エラー", "式が間違っています"},
        {"()", "構文エラー", "数字がくるべきところに数字がありません。"},  // ')' leaves no operand
        {"3(4)", "エラー", "式のカッコの対応が間違っています"},  // ends at 4: an operand was just read
        {"(3)(4", "エラー", "式のカッコの対応が間違っています"},
        {"(1))(", "エラー", "式が間違っています"},  // depth 0 at the end, but a ')' before its '('
        {"(1+2", "エラー", "式のカッコの対応が間違っています"},
        {"1+2)", "エラー", "式のカッコの対応が間違っています"},
        {"1/0", "０除算エラー", "０で除算しました。"},
        {"1/(2-2)", "０除算エラー", "０で除算しました。"},
        {"5/-1", "０除算エラー", "０で除算しました。"},  // (5/0)-1 by the unary rule
        {"1 mod 0", "０除算エラー", "０で剰余演算しました。"},
        {"1/0 )", "エラー", "式のカッコの対応が間違っています"},  // malformed before evaluated
        {"", "構文エラー", "数字がくるべきところに数字がありません。"},
        {"1+", "構文エラー", "数字がくるべきところに数字がありません。"},
        {"nosuchalias", "構文エラー", "数字がくるべきところに数字がありません。"},
        {"%4096", "エラー", "変数番号が範囲外をさしています。"},
        {"%-1", "エラー", "変数番号が範囲外をさしています。"},
        {"1234567890123456789", "構文エラー", "数字が長すぎます。:1234567890123456789"},
        {"[1+2", "エラー", "数値の記述に間違いがあります"},
    };
    for (const auto& c : cases) {
        ScriptRun run(std::string(c.text) + "\n");
        auto error = errorOf([&] { evaluate(run); });
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->caption, c.caption) << c.text;
        EXPECT_EQ(error->message, c.message) << c.text;
    }
}

TEST(ExpressionValues, AliasesAndNestedBrackets) {
    ScriptRun run("base*2+[base mod 4]\n");
    run.s.variables.aliases.numeric.index.emplace("base", 0);
    run.s.variables.aliases.numeric.list.emplace_back("base", 7);
    EXPECT_EQ(evaluate(run), 17);
}

// Scripts without a line feed at the end: the reader stops on the final NUL.
TEST(ExpressionValues, ReadingStopsAtTheEndOfTheText) {
    struct Case {
        const char* text;
        std::int32_t value;
        const char* message;  // or the error
    };
    const Case cases[] = {
        {"1+2", 3, ""},
        {"2*(3", 0, "式のカッコの対応が間違っています"},
        {"1*()", 0, "式が間違っています"},  // * finds a single value
        {"()", 0, "式が間違っています"},    // no value at all
    };
    for (const auto& c : cases) {
        EngineState s;
        s.script.buffer.assign(c.text, c.text + std::char_traits<char>::length(c.text) + 1);
        s.script.length = static_cast<int>(s.script.buffer.size()) - 1;
        std::int32_t value = 0;
        auto error = errorOf([&] { value = readIntegerExpression(s); });
        EXPECT_EQ(error ? error->message : "", c.message) << c.text;
        if (!error) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(s.script.cursor, s.script.length);
        }
    }
}

}  // namespace
