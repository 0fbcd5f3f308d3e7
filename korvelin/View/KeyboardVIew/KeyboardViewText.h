#pragma once

#include <QString>

#include "Language/LanguageText.h"

// The interface text of `key` in the current language.
inline QString uiText(int key) { return QString::fromStdString(languageText(key)); }
