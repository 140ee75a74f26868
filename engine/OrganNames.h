// The 21 organs, body systems and psycho-emotional states whose index is the item index of every stored
// result, with their sex restrictions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kOrganCount = 21;        // index = item index of every stored result
constexpr int kFirstPsychoIndex = 18;  // 18 ... 20 are psycho-emotional states

extern const std::array<std::string, kOrganCount> OrganNames;

enum class TOrganKind : uint8_t { Common, MaleOnly, FemaleOnly, PsychoEmotional };

// Kind of the organ at index (0 ... 20); throws std::out_of_range for other indexes.
TOrganKind OrganKind(int index);
// True when the organ at index can apply to a person of the engine sex code (0 male, 1 female).
bool OrganAppliesToSex(int index, int sex);
