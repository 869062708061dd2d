// One bound on how deeply the recursive readers may nest: parentheses and
// brackets of expressions, '%' and '?' references, the file- and label-log
// choices of string terms, and nested image tags.  A script is outside input;
// without the bound, a line of a million '(' would run the stack out.
//
// Every recursive reader holds a NestingGuard for as long as it reads one
// level; all of them count against the same depth, so mixed shapes are
// bounded too.  The bound is far below what the smallest thread stack holds
// under the sanitizers, and far above what any real script writes.
#pragma once

struct EngineState;

constexpr int kMaxNesting = 256;

struct NestingDepth {
    int levels = 0;  // guards alive now
};

// One level more while it lives; past kMaxNesting a script error.
class NestingGuard {
public:
    explicit NestingGuard(EngineState& s);
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    NestingDepth& depth_;
};
