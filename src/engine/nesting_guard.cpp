/*
 * Counts one level up for each guard made and down again when it dies.
 */
#include "engine/nesting_guard.h"

#include "engine/engine_state.h"
#include "engine/script_error.h"

NestingGuard::NestingGuard(EngineState& s) : depth_(s.nesting) {
    // Tested before counting, since a guard that fails here never runs its destructor.
    if (depth_.levels >= kMaxNesting) scriptError("エラー", "式が深すぎます。");
    ++depth_.levels;
}

NestingGuard::~NestingGuard() { --depth_.levels; }
