#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Core/FileRefusal.h"

class QWidget;

// What the pages do alike with the Korvelin files a user imports or exports (a profile, lighting
// schemes): read or write the file, and tell the user in their language, in an alert over
// `alertParent`'s window, why it failed and which names were skipped. Each "failed" key is the
// page's own title for the alert ("The profile could not be imported" ...). Main thread only.
namespace FileExchange {

// The file's bytes, at most `maxBytes` + 1: one byte more than a file may have is enough for the
// reader to refuse a larger one. Nothing, after the alert, when the file cannot be opened.
std::optional<QByteArray> readForImport(QWidget* alertParent, const QString& path, std::size_t maxBytes,
                                        int failedKey);

// Writes `text` to `path` whole or not at all (the former file stays when writing fails). False,
// after the alert, when there is no text or it could not be written.
bool writeExport(QWidget* alertParent, const QString& path, const std::optional<std::string>& text,
                 int failedKey);

// Why the reader refused the file, with `detail` (the place in the file) in the reason.
void showRefusal(QWidget* alertParent, int failedKey, korvelin::FileRefusal refusal,
                 const std::string& detail);

// The names an import skipped, under the title `importedKey`; nothing when there are none.
void showSkipped(QWidget* alertParent, int importedKey, const std::vector<std::string>& names);

}  // namespace FileExchange
