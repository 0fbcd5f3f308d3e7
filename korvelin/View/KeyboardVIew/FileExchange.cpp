/*
 * Reads and writes import and export files, and on failure opens a warning alert whose title is
 * the page's own key and whose text is a fixed reason key. The refusal and skipped-name alerts are
 * built as AlertSheets parented to alertParent and opened.
 */
#include "View/KeyboardVIew/FileExchange.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include "Language/FileRefusalText.h"
#include "Language/LanguageText.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/AlertSheet.h"

namespace FileExchange {
namespace {

// Text keys of the reasons shown under the page's title.
constexpr int kTextFileNotRead = 875;
constexpr int kTextFileNotWritten = 876;
constexpr int kTextNamesSkipped = 878;

}  // namespace

std::optional<QByteArray> readForImport(QWidget* alertParent, const QString& path, std::size_t maxBytes,
                                        int failedKey) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AlertSheet::showMessage(alertParent, AlertSheet::Style::warning, failedKey, kTextFileNotRead);
        return std::nullopt;
    }
    // Reads at most maxBytes + 1 bytes: with maxBytes 1000, a 5000-byte file yields 1001 bytes,
    // enough for the reader to see it is too large.
    return file.read(static_cast<qint64>(maxBytes) + 1);
}

bool writeExport(QWidget* alertParent, const QString& path, const std::optional<std::string>& text,
                 int failedKey) {
    QSaveFile file(path);
    // Short-circuits in order: no text opens nothing, and a short write skips commit, so QSaveFile
    // never replaces the former file with a partial one.
    const bool written = text && file.open(QIODevice::WriteOnly) &&
                         file.write(text->data(), static_cast<qint64>(text->size())) ==
                             static_cast<qint64>(text->size()) &&
                         file.commit();
    if (!written) {
        AlertSheet::showMessage(alertParent, AlertSheet::Style::warning, failedKey, kTextFileNotWritten);
    }
    return written;
}

void showRefusal(QWidget* alertParent, int failedKey, korvelin::FileRefusal refusal,
                 const std::string& detail) {
    // The reason comes from fileRefusalText in the current language, with detail worked into it.
    auto* alert = new AlertSheet(AlertSheet::Style::warning, AlertSheet::Buttons::ok, uiText(failedKey),
                                 QString::fromStdString(fileRefusalText(refusal, detail, curLanguage())),
                                 alertParent);
    alert->open();
}

void showSkipped(QWidget* alertParent, int importedKey, const std::vector<std::string>& names) {
    if (names.empty()) {
        return;
    }
    // For example, names "A" and "B" give the skipped text followed by " A, B".
    QStringList shown;
    for (const std::string& name : names) {
        shown.append(QString::fromStdString(name));
    }
    auto* alert = new AlertSheet(
        AlertSheet::Style::information, AlertSheet::Buttons::ok, uiText(importedKey),
        uiText(kTextNamesSkipped) + QLatin1Char(' ') + shown.join(QStringLiteral(", ")), alertParent);
    alert->open();
}

}  // namespace FileExchange
