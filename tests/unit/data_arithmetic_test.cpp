// Assignment, arithmetic, random numbers and trigonometry: results, value
// limits, and the errors of each command.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "data_test_support.h"
#include "engine/math_commands.h"

namespace {

// One row shared by the tables with and without limits: the commands to run, the number variable
// to look at afterwards, and its value.
struct NumberCase {
    std::string lines;
    int variable;
    std::int32_t expected;
};

TEST(DataArithmetic, ResultsOfEachCommand) {
    // Arithmetic wraps at 32 bits: 65536 * 65536 is 2^32, whose low 32 bits are 0. INT_MIN / -1
    // would be 2^31 and comes back as INT_MIN; in C++ that division is undefined, so it needs its
    // own path. Division cuts towards zero (-7 / 2 is -3) and a remainder takes the sign of the
    // dividend. Sine, cosine and tangent are stored times 1000.
    const NumberCase cases[] = {
        {"mov %1,5", 1, 5},
        {"mov %%1,7", 0, 7},  // %1 is 0, so %%1 names %0
        {"mov %1,-2147483647-1:sub %1,1", 1, INT_MAX},
        {"mov %1,2147483647:add %1,1", 1, INT_MIN},
        {"mov %1,65536:mul %1,65536", 1, 0},
        {"mov %1,-7:div %1,2", 1, -3},
        {"mov %1,-2147483647-1:div %1,-1", 1, INT_MIN},
        {"mov %1,-7:mod %1,3", 1, -1},
        {"mov %1,7:mod %1,-3", 1, 1},
        {"mov %1,-2147483647-1:mod %1,-1", 1, 0},
        {"mov %1,2147483647:inc %1", 1, INT_MIN},
        {"dec %1", 1, -1},
        {"mov3 %10,1,2,3", 12, 3},
        {"mov10 %20,1,2,3,4,5,6,7,8,9,10", 29, 10},
        {"mov4 %4092,1,2,3,4", 4095, 4},
        {"mov %1,3:mov3 %0,%1+1,%0,9", 1, 4},  // each value is stored before the next is read
        {"sin %1,30", 1, 500},
        {"sin %1,-30", 1, -500},
        {"cos %1,60", 1, 500},
        {"tan %1,45", 1, 1000},
        {"sin %1,90", 1, 1000},
        {"cos %1,180", 1, -1000},
        {"getversion %1", 1, 293},
        {"getversion %[1+1]", 2, 293},
    };
    for (const auto& c : cases) {
        // Each row gets its own run, since several of them rely on variables starting at 0, such
        // as `dec %1` giving -1.
        DataRun run(c.lines);
        ASSERT_EQ(run.play(), "no error") << c.lines;
        EXPECT_EQ(run.number(c.variable), c.expected) << c.lines;
    }
}

TEST(DataArithmetic, TangentOfNinetyDegreesSaturates) {
    // 90 degrees with the rounded pi lies just beyond the pole.
    EXPECT_EQ(scaledTrigonometry([](double x) { return std::tan(x); }, 90), INT_MIN);
    // Just beyond a pole the tangent is hugely negative, and times 1000 it is far below INT_MIN.
    // Converting such a double to int is undefined in C++, so the value must be limited before the
    // conversion.
    EXPECT_EQ(scaledTrigonometry([](double x) { return std::tan(x); }, 270), INT_MIN);
    // A made-up function returning 1e300 reaches the upper limit, which the two tangents above do
    // not.
    EXPECT_EQ(scaledTrigonometry([](double) { return 1e300; }, 0), INT_MAX);
}

TEST(DataArithmetic, StringsAssignAndAppend) {
    DataRun run("mov $1,\"ab\"+\"c\":add $1,\"de\"");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.text(1), "abcde");
}

TEST(DataArithmetic, AppendingStopsBelowTheStringLimit) {
    // The two appends straddle the limit: 4095 + 4094 = 8189 bytes are accepted, while 4095 + 4095
    // = 8190 are refused.
    std::string half(4095, 'x');
    EXPECT_EQ(outcomeOf("mov $1,\"" + half + "\":add $1,\"" + std::string(4094, 'y') + "\""), "no error");
    EXPECT_EQ(outcomeOf("mov $1,\"" + half + "\":add $1,\"" + std::string(4095, 'y') + "\""),
              "[エラー] 足し合わせた結果の文字列が長すぎます。");
}

TEST(DataArithmetic, ArrayDestinations) {
    // `dim ?3[1]` names the highest index, so elements 0 and 1 both exist. `mov` and `getret` can
    // store into an array element, but `add` takes only plain variables.
    DataRun run("mov ?3[1],9:getret ?3[0]", "dim ?3[1]");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.state().variables.findArray(3)->elements[1], 9);
    EXPECT_EQ(outcomeOf("add ?3[1],1", "dim ?3[1]"), "[構文エラー] addの第一引数は数字／文字変数です。");
}

TEST(DataArithmetic, ClampingCommandsObeyTheLimits) {
    // Variable 10 is held between 0 and 100, and each row drives it past one end. `sin %10,-90`
    // would store -1000 and ends at 0; `getversion` would store 293 and ends at 100. In the `mov3`
    // row %10 is the third destination, so the limit must apply to each store and not just to the
    // first.
    const std::string limits = "intlimit 10,0,100";
    const NumberCase cases[] = {
        {"mov %10,150", 10, 100},       {"mov %10,-5", 10, 0},      {"add %10,500", 10, 100},
        {"sub %10,1", 10, 0},           {"mul %10,0:dec %10", 10, 0}, {"mov3 %8,1,2,300", 10, 100},
        {"rnd2 %10,200,300", 10, 100},  {"sin %10,-90", 10, 0},     {"getversion %10", 10, 100},
        {"gettimer %10:dec %10", 10, 0},
    };
    for (const auto& c : cases) {
        DataRun run(c.lines, limits);
        ASSERT_EQ(run.play(), "no error") << c.lines;
        EXPECT_EQ(run.number(c.variable), c.expected) << c.lines;
    }
}

TEST(DataArithmetic, NonClampingCommandsStoreAsIs) {
    // len and atoi store without the limits; the next clamping command applies them.
    DataRun run("len %10,\"abc\":atoi %11,\"500\"", "intlimit 10,5,6\nintlimit 11,0,100");
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.number(10), 3);
    EXPECT_EQ(run.number(11), 500);
}

TEST(DataArithmetic, RandomValuesStayInTheirRanges) {
    // `rnd` with 3 gives 0 to 2, while `rnd2` includes both of its ends. The values are collected
    // in arrays whose highest index, 199, matches the last pass of the loop.
    DataRun run("for %1=0 to 199:rnd2 %2,1,6:rnd %3,3:rnd2 %4,-3,-1:mov ?0[%1],%2:mov ?1[%1],%3:mov ?2[%1],%4:next",
                "dim ?0[199]\ndim ?1[199]\ndim ?2[199]");
    ASSERT_EQ(run.play(), "no error");
    std::set<int> dice, thirds, negatives;
    for (int i = 0; i < 200; ++i) {
        dice.insert(run.state().variables.findArray(0)->elements[i]);
        thirds.insert(run.state().variables.findArray(1)->elements[i]);
        negatives.insert(run.state().variables.findArray(2)->elements[i]);
    }
    // The sets must match exactly, so this also demands that each value turns up at least once.
    // With a uniform die, the chance that some face is missing from 200 draws is below one in
    // 10^14.
    EXPECT_EQ(dice, (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(thirds, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(negatives, (std::set<int>{-3, -2, -1}));
}

TEST(DataArithmetic, RandomSequenceFollowsTheSeed) {
    DataRun a("rnd %1,32768:rnd %2,32768"), b("rnd %1,32768:rnd %2,32768");
    // Seeding happens before play, so play must not seed again, or the comparison with the
    // separate generator below would fail.
    a.state().random.seed(7);
    b.state().random.seed(7);
    ASSERT_EQ(a.play(), "no error");
    ASSERT_EQ(b.play(), "no error");
    EXPECT_EQ(a.number(1), b.number(1));
    EXPECT_EQ(a.number(2), b.number(2));
    RandomGenerator g;
    g.seed(7);
    // With a range of 32768 the first value comes out just as next() returned it, which ties the
    // script command to the generator itself.
    EXPECT_EQ(a.number(1), g.next());
}

// The expected text starts with the error's caption in brackets, so a row checks the kind of error
// as well as its message.
struct ErrorCase {
    std::string lines;
    std::string expected;
};

TEST(DataArithmetic, Errors) {
    // `mov4 %4093` would write 4093 to 4096 and fails on the last one, whereas `mov4 %4092` just
    // fits. `rnd2 %1,5,4` has a range of 4 - 5 + 1 = 0, so it ends in the same remainder error as
    // `rnd %1,0`. The full int range has 2^32 values, which becomes 0 if it is counted in 32 bits.
    const ErrorCase cases[] = {
        {"mov 1,2", "[構文エラー] movの第一引数は数字／文字変数／配列です。"},
        {"mov %4096,2", "[エラー] 変数番号が範囲外をさしています。"},
        {"mov $4096,\"a\"", "[エラー] 文字列変数番号が範囲外です。"},
        {"mov3 $1,1,2,3", "[構文エラー] mov3の第一引数は数字変数です。"},
        {"mov10 ?1,1", "[構文エラー] mov10の第一引数は数字変数です。"},
        {"mov4 %4093,1,2,3,4", "[エラー] 変数番号が範囲外をさしています。"},
        {"mov3 %1,1,2", "[構文エラー] コンマが必要なところにコンマが有りません。"},
        {"add $1,1", "[構文エラー] 文字列が来るべきところに文字列がありません。"},
        {"add 1,1", "[構文エラー] addの第一引数は数字／文字変数です。"},
        {"sub $1,1", "[構文エラー] subの第一引数は数字変数です。"},
        {"mul $1,1", "[構文エラー] mulの第一引数は数字変数です。"},
        {"div $1,1", "[構文エラー] divの第一引数は数字変数です。"},
        {"mod $1,1", "[構文エラー] modの第一引数は数字変数です。"},
        {"inc $1", "[構文エラー] incの引数は数字変数です。"},
        {"dec $1", "[構文エラー] decの引数は数字変数です。"},
        {"div %1,0", "[０除算エラー] ０で除算しました。"},
        {"mod %1,0", "[０除算エラー] ０で剰余演算しました。"},
        {"rnd %1,0", "[０除算エラー] ０で剰余演算しました。"},
        {"rnd2 %1,5,4", "[０除算エラー] ０で剰余演算しました。"},
        {"rnd2 %1,-2147483647-1,2147483647", "no error"},  // a range of 2^32, not 0
        {"rnd $1,5", "[構文エラー] rndの第一引数は数字変数です。"},
        {"rnd2 $1,1,2", "[構文エラー] rnd2の第一引数は数字変数です。"},
        {"sin $1,1", "[構文エラー] sinの第一引数は数字変数です。"},
        {"cos $1,1", "[構文エラー] cosの第一引数は数字変数です。"},
        {"tan $1,1", "[構文エラー] tanの第一引数は数字変数です。"},
        {"getversion $1", "[構文エラー] getversionの第一引数は数字変数です。"},
        {"getret 1", "[構文エラー] getretの第一引数は数字／文字変数／配列です。"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcomeOf(c.lines), c.expected) << c.lines;
}

TEST(DataArithmetic, GetretReadsTheResultIntoEveryDestinationForm) {
    DataRun run("getret %1:getret $2:getret ?4[0]", "dim ?4[0]");
    // The number and the text of a result are kept apart, and the destination decides which one is
    // read: number variables and array elements take the code, string variables the text.
    run.state().data.resultCode = -12;
    run.state().data.resultString = "done";
    ASSERT_EQ(run.play(), "no error");
    EXPECT_EQ(run.number(1), -12);
    EXPECT_EQ(run.text(2), "done");
    EXPECT_EQ(run.state().variables.findArray(4)->elements[0], -12);
}

}  // namespace
