/*
 * Profile list part of the key page: it builds the list rows from the stored profiles, selects or
 * marks the current profile's row, and carries out the profile buttons (add, delete, rename,
 * import, export). Each edit goes to core().profiles() first. Only when the store reports done
 * does it update customkey_profilelist_datas and reload the table, so the cached rows match what
 * the table shows. When the store cannot be written, host().showNotStored() tells the user. Rows
 * are read through profileIdAt, which checks the row index, and selecting a row with
 * setKeyProfileTableSelect lets the list's selection change make that profile current.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>

#include "Core/KeyboardCore.h"
#include "Core/ProfileFile.h"
#include "Core/ProfileModel.h"
#include "Helper/NotificationCenter.h"
#include "Language/LanguageText.h"
#include "View/KeyboardVIew/DataSource/PageListTable.h"
#include "View/KeyboardVIew/FileChoice.h"
#include "View/KeyboardVIew/FileExchange.h"
#include "View/KeyboardVIew/KeyboardViewKeyFunc.h"
#include "View/KeyboardVIew/KeyboardViewText.h"
#include "View/KeyboardVIew/control/AlertSheet.h"

namespace {

// A name the program gave a profile (ProfileModel::kCanonicalBase and a number) is shown
// translated (base "配置文件", no blank) under the Chinese languages. Any other name is the
// user's and is shown as stored.
constexpr const char* kChineseProfileBase = "配置文件";
// Text keys handed to uiText and to the alert helpers.
constexpr int kTextDeleteProfile = 71;
constexpr int kTextLastProfile = 72;
constexpr int kTextImportProfile = 870;
constexpr int kTextExportProfile = 871;
constexpr int kTextProfileFiles = 872;
constexpr int kTextImportFailed = 873;
constexpr int kTextExportFailed = 874;
constexpr int kTextProfileImported = 877;
// Ending of a profile file's name.
constexpr const char* kProfileFileSuffix = ".korvelin.json";

// True only under Simplified or Traditional Chinese.
bool chineseInterface() {
    const int language = curLanguage();
    return language == kLanguageSimplifiedChinese || language == kLanguageTraditionalChinese;
}

// Under Chinese, a stored name of kCanonicalBase, a blank and "3" is shown as kChineseProfileBase
// followed by "3". Names ending in "03" or "0" do not match, because the number must start with 1
// to 9, so they are shown as stored, like every other name.
QString shownProfileName(const std::string& stored) {
    const QString name = QString::fromStdString(stored);
    if (chineseInterface()) {
        // Static, so the pattern is built on the first call and reused; it does not depend on the
        // language.
        static const QRegularExpression kCanonical(
            QStringLiteral("^%1 ([1-9][0-9]*)$")
                .arg(QString::fromLatin1(korvelin::ProfileModel::kCanonicalBase)));
        const QRegularExpressionMatch match = kCanonical.match(name);
        if (match.hasMatch()) {
            return QString::fromUtf8(kChineseProfileBase) + match.captured(1);
        }
    }
    return name;
}

}  // namespace

// Example: the stored selection is profile 7, shown in row 2, so row 2 is selected. When no
// selection is stored, or it names a profile not in the list, row 0 is selected. An empty list
// selects nothing. std::exchange saves the flag and it is restored afterwards, so a nested call
// leaves the outer value in place.
void KeyboardViewKeyFunc::loadKeyProfile() {
    customkey_profilelist_datas = profileListRows();
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    if (customkey_profilelist_datas.isEmpty()) {
        return;
    }
    int row = 0;
    if (const std::optional<std::int64_t> stored = core().profiles().storedSelection()) {
        for (int r = 0; r < customkey_profilelist_datas.size(); ++r) {
            if (profileIdAt(r) == *stored) {
                row = r;
                break;
            }
        }
    }
    // Selecting the row makes its profile current through the controller.
    const bool wasLoading = std::exchange(loadingProfileList_, true);
    setKeyProfileTableSelect(row);
    loadingProfileList_ = wasLoading;
}

// The QSignalBlocker lasts until return, so neither the reload nor selectRowIndex is reported and
// the controller changes nothing. With no match, -1 is passed to selectRowIndex.
int KeyboardViewKeyFunc::markCurrentProfile() {
    customkey_profilelist_datas = profileListRows();
    const QSignalBlocker quiet(customkey_keyprofile);
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    int row = -1;
    for (int r = 0; r < customkey_profilelist_datas.size(); ++r) {
        if (profileIdAt(r) == currentProfile()) row = r;
    }
    customkey_keyprofile->selectRowIndex(row);
    return row;
}

void KeyboardViewKeyFunc::setKeyProfileTableSelect(int row) {
    customkey_keyprofile->selectRowIndex(row);
}

// Rows keep the order of core().profiles().list(); each stores the id and the name as shown, not
// as stored.
QList<QVariantMap> KeyboardViewKeyFunc::profileListRows() const {
    QList<QVariantMap> rows;
    // A list that cannot be read shows no rows (as without a store).
    for (const korvelin::Profile& profile : core().profiles().list()) {
        rows.append(
            QVariantMap{{QStringLiteral("profileId"), QVariant::fromValue<qlonglong>(profile.id)},
                        {QStringLiteral("name"), shownProfileName(profile.name)}});
    }
    return rows;
}

// The key menu is hidden first, since every page action other than a key click ends it.
void KeyboardViewKeyFunc::customkey_button_profile(int tag) {
    hideKeyMenu();
    switch (tag) {
    case kProfileTagAdd: addKeyProfile(); break;
    case kProfileTagDelete: delKeyProfile(); break;
    case kProfileTagRename: editKeyProfile(); break;
    case kProfileTagImport: importKeyProfile(); break;
    case kProfileTagExport: exportKeyProfile(); break;
    default: break;
    }
}

// A missing name is handled like a store failure. On success, one row is appended instead of
// rebuilding the list, and selecting that last row makes the new profile current.
void KeyboardViewKeyFunc::addKeyProfile() {
    // The new name is chosen among the stored ones, so they must be known.
    const std::optional<std::string> name = core().profiles().newProfileName();
    const korvelin::ProfileAdded added =
        name ? core().profiles().add(*name) : korvelin::ProfileAdded{korvelin::EditResult::notStored, 0};
    if (added.result != korvelin::EditResult::done) {
        host().showNotStored();
        return;
    }
    customkey_profilelist_datas.append(
        QVariantMap{{QStringLiteral("profileId"), QVariant::fromValue<qlonglong>(added.id)},
                    {QStringLiteral("name"), shownProfileName(*name)}});
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    setKeyProfileTableSelect(static_cast<int>(customkey_profilelist_datas.size()) - 1);
}

// The last remaining profile is never deleted; a warning alert explains why. Store results other
// than done and notStored end the call silently.
void KeyboardViewKeyFunc::delKeyProfile() {
    if (customkey_profilelist_datas.size() <= 1) {
        showWarningAlert(kTextDeleteProfile, kTextLastProfile);
        return;
    }
    const int row = customkey_keyprofile->selectedRow();
    if (row < 0 || row >= customkey_profilelist_datas.size()) {
        return;
    }
    const std::int64_t id =
        customkey_profilelist_datas[row].value(QStringLiteral("profileId")).toLongLong();
    const korvelin::EditResult result = core().profiles().remove(id);
    if (result != korvelin::EditResult::done) {
        if (result == korvelin::EditResult::notStored) {
            host().showNotStored();
        }
        return;
    }
    customkey_profilelist_datas.removeAt(row);
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    // The row that followed the deleted one, or the new last row when the last was deleted.
    const int next = std::min(row, static_cast<int>(customkey_profilelist_datas.size()) - 1);
    setKeyProfileTableSelect(next);
    // The list reports no change when the same row index stays selected: the profile now
    // shown there is made current all the same.
    const std::int64_t shown =
        customkey_profilelist_datas[next].value(QStringLiteral("profileId")).toLongLong();
    if (currentProfile() != shown) {
        host().selectProfileIndex(next);
    }
}

// The edited profile's id is recorded before editing starts, so the new name still reaches it if
// the selection moves. The list takes focus first so the editor opens on it.
void KeyboardViewKeyFunc::editKeyProfile() {
    const int row = customkey_keyprofile->selectedRow();
    if (row < 0) {
        return;
    }
    editingProfileId_ = customkey_profilelist_datas[row].value(QStringLiteral("profileId")).toLongLong();
    customkey_keyprofile->setFocus();
    customkey_keyprofile->edit(customkey_keyprofile->model()->index(row, 0));
}

// editingProfileId_ is cleared before any early return, so a cancelled or empty edit leaves no
// stale id. An all-blank name is trimmed to empty and ignored.
void KeyboardViewKeyFunc::keyTableItemViewEdit(const Notification& notification) {
    const QString text = notification.object.toMap().value(QStringLiteral("text")).toString().trimmed();
    // The edit ends after the list's selection has moved when the user clicked another row:
    // the name belongs to the profile whose row was being edited.
    const std::int64_t edited = std::exchange(editingProfileId_, 0);
    const int row = customkey_keyprofile->selectedRow();
    if (text.isEmpty() || row < 0 || row >= customkey_profilelist_datas.size()) {
        return;
    }
    const std::int64_t id =
        edited > 0 ? edited
                   : customkey_profilelist_datas[row].value(QStringLiteral("profileId")).toLongLong();
    // An edit that ends on the name as shown changes nothing: a translated name must not be
    // stored over the canonical one.
    for (const QVariantMap& shown : customkey_profilelist_datas) {
        if (shown.value(QStringLiteral("profileId")).toLongLong() == id &&
            shown.value(QStringLiteral("name")).toString() == text) {
            return;
        }
    }
    if (core().profiles().rename(id, text.toStdString()) == korvelin::EditResult::notStored) {
        host().showNotStored();  // the list shows the stored name again
    }
    // The rows are rebuilt from the store, whether or not the rename was stored, and the same row
    // index is selected again.
    customkey_profilelist_datas = profileListRows();
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    setKeyProfileTableSelect(row);
}

std::int64_t KeyboardViewKeyFunc::profileIdAt(int row) const {
    if (row < 0 || row >= customkey_profilelist_datas.size()) {
        return 0;
    }
    return customkey_profilelist_datas[row].value(QStringLiteral("profileId")).toLongLong();
}

// An empty path means the dialog was cancelled.
void KeyboardViewKeyFunc::importKeyProfile() {
    const QString path =
        FileChoice::fileToOpen(view(), uiText(kTextImportProfile), uiText(kTextProfileFiles));
    if (!path.isEmpty()) {
        importKeyProfileFrom(path);
    }
}

// Nothing happens when no valid row is selected. The suggested file name is the row's shown name
// with the suffix, for example "Work" becomes "Work.korvelin.json"; under Chinese a canonical name
// is offered translated.
void KeyboardViewKeyFunc::exportKeyProfile() {
    const int row = customkey_keyprofile->selectedRow();
    if (profileIdAt(row) == 0) {
        return;
    }
    const QString name = customkey_profilelist_datas[row].value(QStringLiteral("name")).toString();
    const QString path = FileChoice::fileToSave(view(), uiText(kTextExportProfile),
                                                name + QString::fromLatin1(kProfileFileSuffix),
                                                uiText(kTextProfileFiles));
    if (!path.isEmpty()) {
        exportKeyProfileTo(path);
    }
}

// readForImport reads at most ProfileFile::kMaxFileBytes and tells its own failure with
// kTextImportFailed, so a missing result just returns false.
bool KeyboardViewKeyFunc::importKeyProfileFrom(const QString& path) {
    hideKeyMenu();
    const std::optional<QByteArray> bytes = FileExchange::readForImport(
        context().alertParent, path, korvelin::ProfileFile::kMaxFileBytes, kTextImportFailed);
    if (!bytes) {
        return false;
    }
    const korvelin::ProfileImportResult result = korvelin::ProfileFile(core()).importProfile(
        std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    // A refused file leaves the list untouched; the alert carries the refusal and its detail.
    if (result.result != korvelin::EditResult::done) {
        FileExchange::showRefusal(context().alertParent, kTextImportFailed, result.refusal,
                                  result.detail);
        return false;
    }
    customkey_profilelist_datas = profileListRows();
    customkey_keyprofile->reloadData(customkey_profilelist_datas);
    // After the rebuild, the imported profile's row is selected, which makes it current; skipped
    // names are reported only once the profile is in the list.
    for (int r = 0; r < customkey_profilelist_datas.size(); ++r) {
        if (profileIdAt(r) == result.profile) {
            setKeyProfileTableSelect(r);
        }
    }
    FileExchange::showSkipped(context().alertParent, kTextProfileImported, result.skipped);
    return true;
}

// The profile comes from the list's selected row. With none selected, no text is produced and
// writeExport receives nullopt, so the result depends on writeExport.
bool KeyboardViewKeyFunc::exportKeyProfileTo(const QString& path) {
    hideKeyMenu();
    const std::int64_t profile = profileIdAt(customkey_keyprofile->selectedRow());
    const std::optional<std::string> text =
        profile != 0 ? korvelin::ProfileFile(core()).exportProfile(profile, false) : std::nullopt;
    return FileExchange::writeExport(context().alertParent, path, text, kTextExportFailed);
}
