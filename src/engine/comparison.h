// The comparison operators of conditions, read by the condition reader and
// by the statement cache's decoder alike.
#pragma once

#include <cstdint>
#include <optional>

enum class Comparison : std::uint8_t { Equal, NotEqual, Greater, GreaterOrEqual, Less, LessOrEqual };

struct ComparisonOperator {
    Comparison comparison;
    int length;  // bytes of the operator
};

// The operator spelled by FIRST and SECOND: '=' or '==', '!=', '<>', '<',
// '<=', '>', '>='; nothing for anything else, a '!' without its '=' too.
inline std::optional<ComparisonOperator> comparisonOperator(char first, char second) {
    switch (first) {
        case '=': return ComparisonOperator{Comparison::Equal, second == '=' ? 2 : 1};
        case '!': if (second == '=') return ComparisonOperator{Comparison::NotEqual, 2}; return std::nullopt;
        case '<':
            if (second == '>') return ComparisonOperator{Comparison::NotEqual, 2};
            if (second == '=') return ComparisonOperator{Comparison::LessOrEqual, 2};
            return ComparisonOperator{Comparison::Less, 1};
        case '>':
            if (second == '=') return ComparisonOperator{Comparison::GreaterOrEqual, 2};
            return ComparisonOperator{Comparison::Greater, 1};
        default: return std::nullopt;
    }
}
