#pragma once

#include <cstddef>
#include <string_view>

// Where a built-in command may run.
enum class Group { Common, Definition, Game };

struct BuiltinName {
    std::string_view name;
    Group group;
};

extern const BuiltinName kBuiltinNames[];
extern const size_t kBuiltinNameCount;
