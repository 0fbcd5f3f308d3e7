/*
 * Holds the lighting page's effect table in display order and hands it out as a fixed-size span
 * over storage that lasts for the whole program.
 */
#include "Catalogue/LightEffects.h"

namespace {

constexpr LightEffectName kEffects[kLightEffectCount] = {
    {500, 1},  {501, 2},  {502, 3},  {503, 4},  {504, 5},  {505, 6},  {506, 7},
    {507, 8},  {508, 9},  {509, 10}, {510, 11}, {511, 12}, {512, 13}, {513, 14},
    {514, 15}, {515, 16}, {516, 17}, {517, 18}, {518, 19}, {519, 0},
};

}  // namespace

std::span<const LightEffectName, kLightEffectCount> lightEffectNames() { return kEffects; }
