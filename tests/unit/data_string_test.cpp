// String commands, split and gettag: bytes, full-width digits, fields.
#include <gtest/gtest.h>

#include <climits>

#include "data_test_support.h"
#include "engine/string_conversions.h"

namespace {

struct TextCase {
    std::string lines;
    int variable;
    std::string expected;
};

TEST(DataStrings, TextResults) {
    const TextCase cases[] = {
        {"mid $1,\"abcdef\",2,3", 1, "cde"},
        {"mid $1,\"abc\",5,2", 1, ""},
        {"mid $1,\"abc\",1,99", 1, "bc"},
        {"mid $1,\"abc\",0,0", 1, ""},
        {"mid $1,\"abc\",1,-1", 1, ""},
        {"mid $1,\"abc\",-5,2", 1, "ab"},  // a negative start counts from 0
        {"mid $1,\"\x82\xa0\x82\xa2\",1,2", 1, "\xa0\x82"},  // bytes, even inside a character
        {"itoa $1,-12", 1, "-12"},
        {"itoa $1,-2147483647-1", 1, "-2147483648"},
        {"itoa2 $1,-12", 1, "\x81\x7c\x82\x50\x82\x51"},  // －１２
        {"itoa2 $1,0", 1, "\x82\x4f"},
        {"itoa2 $1,-2147483647-1", 1, fullWidthDecimal(INT_MIN)},
        {"mov $2,\"x\":itoa $%0,%0+7", 0, "7"},
    };
    for (const auto& c : cases) {
        DataRun run(c.lines);
        ASSERT_EQ(run.play(), "no error") << c.lines;
        EXPECT_EQ(run.text(c.variable), c.expected) << c.lines;
    }
}

TEST(DataStrings, FullWidthSmallestValueHasAllDigits) {
    std::string text = fullWidthDecimal(INT_MIN);
    EXPECT_EQ(text.size(), 2u * 11);
    EXPECT_EQ(text.substr(0, 2), "\x81\x7c");
    EXPECT_EQ(text.substr(20, 2), "\x82\x57");  // the final 8
}

TEST(DataStrings, NumberResults) {
    struct Case {
        std::string lines;
        int variable;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"len %1,\"\x82\xa0\x82\xa2\"", 1, 4},  // あい
        {"len %1,\"\"", 1, 0},
        {"atoi %1,\"  -42abc\"", 1, -42},
        {"atoi %1,\"+7\"", 1, 7},
        {"atoi %1,\"x1\"", 1, 0},
        {"atoi %1,\"99999999999\"", 1, INT_MAX},
        {"atoi %1,\"-99999999999\"", 1, INT_MIN},
    };
    for (const auto& c : cases) {
        DataRun run(c.lines);
        ASSERT_EQ(run.play(), "no error") << c.lines;
        EXPECT_EQ(run.number(c.variable), c.expected) << c.lines;
    }
}

TEST(DataStrings, AtoiReadsLikeTheCLibrary) {
    const std::pair<std::string, std::int32_t> cases[] = {
        {"", 0}, {"12", 12}, {"\t\n 3", 3}, {"-", 0}, {"--3", 0}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(atoiLike(text), value) << text;
}

struct SplitCase {
    std::string lines;
    std::vector<std::string> texts;  // $1, $2, ... afterwards
    std::vector<std::int32_t> numbers;  // %1, %2, ... afterwards
};

TEST(DataStrings, SplitFields) {
    const SplitCase cases[] = {
        {"split \"a,b,,c\",\",\",$1,$2,$3,$4,$5", {"a", "b", "", "c", ""}, {}},
        {"split \"1/-2/x\",\"/\",%1,%2,%3,%4", {}, {1, -2, 0, 0}},
        {"split \"a b\",\" \",$1,%2", {"a"}, {0}},
        {"split \"a,b,c\",\",\",$1,$2", {"a", "b"}, {}},
        {"split \"\",\",\",$1", {""}, {}},
        // The second byte of 表 (0x95 0x5C) equals '\', yet only the real '\' cuts.
        {"split \"\x95\x5c\\x\",\"\\\",$1,$2", {"\x95\x5c", "x"}, {}},
        {"splitnum \"7;8\",\";\",99,%1,%2", {}, {7, 8}},
    };
    for (const auto& c : cases) {
        DataRun run(c.lines);
        ASSERT_EQ(run.play(), "no error") << c.lines;
        for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(run.text(static_cast<int>(i) + 1), c.texts[i]) << c.lines;
        for (size_t i = 0; i < c.numbers.size(); ++i)
            EXPECT_EQ(run.number(static_cast<int>(i) + 1), c.numbers[i]) << c.lines << " field " << i;
    }
}

TEST(DataStrings, SplitDestinationsReplaceEarlierValues) {
    DataRun run("mov %2,5:mov $3,\"old\":split \"x\",\",\",$1,%2,$3");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.number(2), 0);
    EXPECT_EQ(run.text(3), "");
}

TEST(DataStrings, Errors) {
    const std::pair<std::string, std::string> cases[] = {
        {"len $1,\"a\"", "[構文エラー] lenの第一引数は数字変数です。"},
        {"mid %1,\"a\",0,1", "[構文エラー] midの第一引数は文字変数です。"},
        {"itoa %1,1", "[構文エラー] itoaの第一引数は文字変数です。"},
        {"itoa2 %1,1", "[構文エラー] itoaの第一引数は文字変数です。"},
        {"atoi $1,\"1\"", "[構文エラー] atoiの第一引数は数字変数です。"},
        {"split \"a\",\",,\",$1", "[エラー] splitの分割文字は一文字です"},
        {"split \"a\",\"\",$1", "[エラー] splitの分割文字は一文字です"},
        {"split \"a\",\"\x81\x41\",$1", "[エラー] splitの分割文字は一文字です"},
        {"split \"a\",\",\",?1[0]", "[エラー] splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）"},
        {"splitnum \"a\",\",\",1,?1[0]", "[エラー] splitに指定できるのは数字変数か文字変数です（配列は現在のところ不可）"},
        {"split \"a\",\",\",$4096", "[エラー] 文字列変数番号が範囲外です。"},
    };
    for (const auto& [lines, expected] : cases) EXPECT_EQ(outcomeOf(lines), expected) << lines;
}

// gettag reads the tag at the return offset of the top call frame.
struct TagCase {
    std::string tag;    // the text after `end`, from the '['
    std::string destinations;
    std::vector<std::string> texts;     // $1.. afterwards ("" entries for numbers)
    std::vector<std::int32_t> numbers;  // %1.. afterwards
    std::string returnsTo;              // the text at the return offset afterwards
};

TEST(DataStrings, GettagFieldsAndReturnOffset) {
    const TagCase cases[] = {
        // As many destinations as fields: return goes on behind the tag.
        {"[ab/12] rest", "$1,%2", {"ab"}, {0, 12}, " rest"},
        {"[[ab/12]] rest", "$1,%2", {"ab"}, {0, 12}, " rest"},
        // Fewer destinations: return stays on the separator after the last field.
        {"[a/b/c]rest", "$1,$2", {"a", "b"}, {}, "/c]rest"},
        // More destinations: the rest are emptied; return stays behind ']' and its blanks.
        {"[a]  rest", "$1,%2,$3", {"a", "", ""}, {0, 0}, "rest"},
        {"[ a / b ]rest", "$1,$2", {" a ", "b "}, {}, "rest"},
        // A second byte equal to ']' (0x83 0x5D is ミ) does not end the field.
        {"[\x83\x5d]rest", "$1", {"\x83\x5d"}, {}, "rest"},
        // Not at a tag: every destination is emptied, the offset stays.
        {"rest", "$1,%2", {""}, {0, 0}, "rest"},
        // A tag without its bracket ends with its line.
        {"[a/b\nnext", "$1,$2,$3", {"a", "b", ""}, {}, "\n"},
    };
    for (const auto& c : cases) {
        DataRun run("mov $1,\"old\":mov %2,5:mov $3,\"old\":gettag " + c.destinations, "", c.tag + "\n");
        // The statement loop calls the routine with the offset of a doubled tag's second '['.
        int tagAt = run.run->offsetOf(c.tag.substr(0, 4)) + (c.tag.rfind("[[", 0) == 0 ? 1 : 0);
        run.state().callStack.push(tagAt);
        ASSERT_EQ(run.play(), "no error") << c.tag;
        for (size_t i = 0; i < c.texts.size(); ++i) {
            if (c.destinations.find("$" + std::to_string(i + 1)) != std::string::npos) {
                EXPECT_EQ(run.text(static_cast<int>(i) + 1), c.texts[i]) << c.tag;
            }
        }
        for (size_t i = 0; i < c.numbers.size(); ++i) {
            if (c.destinations.find("%" + std::to_string(i + 1)) != std::string::npos) {
                EXPECT_EQ(run.number(static_cast<int>(i) + 1), c.numbers[i]) << c.tag;
            }
        }
        run.state().script.cursor = run.state().callStack.top();
        EXPECT_EQ(run.run->rest().substr(0, c.returnsTo.size()), c.returnsTo) << c.tag;
    }
}

TEST(DataStrings, GettagWithoutAFrameEmptiesTheDestinations) {
    DataRun run("mov $1,\"old\":gettag $1");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.text(1), "");
    EXPECT_EQ(outcomeOf("gettag ?1[0]"), "[エラー] gettag指定が間違っています。");
}

}  // namespace
