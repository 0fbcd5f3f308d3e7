#pragma once

// Qt's own texts (the file dialogs' buttons and labels, the standard context menus of fields)
// in the interface language: `language` is one of the text tables' codes (1033, 2052, 1028).
// Without Qt's translations on the system the texts stay in English.
void useQtTexts(int language);
