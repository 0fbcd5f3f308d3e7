#pragma once

#include <string>
#include <string_view>

#include "Core/FileRefusal.h"

// Why a Korvelin file (profile, lighting schemes) was refused, as the user reads it: the text of
// the refusal's kind in `language`, with `detail` (the place in the file) in place of "%1".
// Empty for FileRefusal::none.
std::string fileRefusalText(korvelin::FileRefusal refusal, std::string_view detail, int language);
