#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>

#include "View/KeyboardVIew/KeyboardPage.h"

class CustomKeyFuncView;
class CustomKeyWindowController;
class KBToolTipsWindowController;
class KeyMenuWindowController;
class FindKeyButton;
class KeyboardView;
class PageListTable;
class QLabel;
class QPushButton;
class SelectButton;
class TextButton;

namespace korvelin {
struct KeyAssignment;
enum class KeyLayer;
}  // namespace korvelin

// The key page: the profile list with its buttons, the key picture, the function picker, the
// key menu, the tool-tip, the layer and Fn switch buttons, and the assignments they store and
// download. Profile selection itself is the controller's (selectProfile, selectProfileIndex).
//
// Implemented in KeyboardViewKeyFunc.cpp (picture, picker, menu, assignments) and
// KeyboardViewProfile.cpp (the profile list).
class KeyboardViewKeyFunc : public KeyboardPage {
    Q_OBJECT

public:
    // Layers (currentFnLayer, layer button tags) and Fn switch button tags.
    static constexpr int kLayerTop = 0;
    static constexpr int kLayerFn = 1;
    static constexpr int kFnSwitchMomentary = 0;
    static constexpr int kFnSwitchToggle = 1;
    // Tags of the profile list's buttons.
    static constexpr int kProfileTagAdd = 201;
    static constexpr int kProfileTagDelete = 202;
    static constexpr int kProfileTagRename = 203;
    static constexpr int kProfileTagImport = 204;
    static constexpr int kProfileTagExport = 205;

    KeyboardViewKeyFunc(const PageContext& context, QWidget* view);
    ~KeyboardViewKeyFunc() override;

    QList<PageListTable*> lists() const override;
    void leave() override;
    void covered() override;
    void applyLanguage() override;

    // ---- Building ----
    void initCustomKeyKBLayout();
    void initCustomKeyFunc();
    // Builds the profile, layer and Fn switch buttons and labels them.
    void initCustomKeyControls();
    // Puts the current language's texts on the layer and Fn switch buttons.
    void labelCustomKeyControls();

    // ---- Showing ----
    // Colours of the layer buttons (by currentFnLayer) and Fn switch buttons (fnKeyToggleActive).
    void showLayerButtons();
    void showFnSwitchButtons();
    // Reads the stored Fn-key mode and shows it on the Fn switch buttons.
    void loadFnSwitchMode();
    // Shows the assignments of (current profile, currentFnLayer) on the picture; clears the
    // picker's selection.
    void showKeyMacroMarks();
    // Shows the assignments of (current profile, currentFnLayer) and downloads the current
    // profile's key tables: the top layer, then the Fn layer when it is shown or when this
    // profile or the one whose tables were sent before has assignments on it.
    void loadKeyMacroData();
    // Hides the key menu and the tool-tip, which float over the window.
    void hideKeyPageWindows();
    // Hides the key menu: every page action other than a click on a key ends it.
    void hideKeyMenu();

    // ---- Editing ----
    // Stores an assignment (kind, values, text) for the selected key of the current profile
    // and layer, shows it, mirrors an Fn-key assignment onto the other layer, downloads.
    void addCustomKey(korvelin::KeyAssignment assignment);
    // Opens the custom-function window on the selected key (needs a store and a transport).
    void openCustomKeyWindow();
    // A warning alert on the window with the texts of two text keys; one button closes it.
    void showWarningAlert(int messageKey, int informationKey);

    // ---- Notification handlers ----
    void keyboardKeyAction(const Notification& notification);
    void customKeyFuncAction(const Notification& notification);
    void ShowKeyboardToolTipWnd(const Notification& notification);
    void selectButtonAction(const Notification& notification);
    void textButtonAction(const Notification& notification);
    void keyTableItemViewEdit(const Notification& notification);
    void MenuItemMouseUpAction(const Notification& notification);
    // The custom-function window closed: after a Save the page shows the assignments again and
    // downloads the layer shown; a cancelled window changed nothing and sends nothing.
    void customKeywindowCloseDid(const Notification& notification);

    // ---- Profile list (KeyboardViewProfile.cpp) ----
    // Rows {"profileId", "name"} of every stored profile, names shown in the current language.
    QList<QVariantMap> profileListRows() const;
    // Rebuilds the list and selects the row of the stored selected profile (the first row when
    // none is stored or it names no row); a change of the selected row makes it current.
    void loadKeyProfile();
    // Rebuilds the list and marks the current profile's row without choosing it (nothing is
    // sent); returns that row, -1 when the list does not show it.
    int markCurrentProfile();
    // True while loadKeyProfile() selects its row.
    bool loadingProfileList() const { return loadingProfileList_; }
    void setKeyProfileTableSelect(int row);
    // Profile number shown in a row of the list; 0 for a row that is not there.
    std::int64_t profileIdAt(int row) const;
    // Action of the profile buttons: 201 add, 202 delete, 203 rename, 204 import, 205 export;
    // other tags nothing.
    void customkey_button_profile(int tag);
    void addKeyProfile();
    void delKeyProfile();
    void editKeyProfile();
    // Asks for a profile file (the system's file dialog) and imports it.
    void importKeyProfile();
    // Asks where to save the selected profile (the system's file dialog) and exports it.
    void exportKeyProfile();
    // Imports the profile file at `path` as a new profile and selects its row; a refused file
    // is told in a warning alert with the reason, names skipped in an information alert.
    // True when the profile was added.
    bool importKeyProfileFrom(const QString& path);
    // Writes the selected profile to `path` (replacing a file there, never half-written);
    // a failure is told in a warning alert. True when the file was written.
    bool exportKeyProfileTo(const QString& path);

    // ---- State ----
    std::int64_t currentFnLayer = kLayerTop;
    std::int64_t currentKeyValue = 0;
    // Fn-key mode shown by the Fn switch buttons: true "Toggle", false "Momentary".
    bool fnKeyToggleActive = false;
    QList<QVariantMap> customkey_profilelist_datas;

    // ---- Widgets ----
    QPointer<PageListTable> customkey_keyprofile;
    QPointer<KeyboardView> customkey_keyboardctrl;
    // Selects on the picture the key pressed on the keyboard while it is on.
    QPointer<FindKeyButton> customkey_btn_findkey;
    QPointer<CustomKeyFuncView> customkey_funcctrl;
    QPointer<QPushButton> customkey_btn_add;
    QPointer<QPushButton> customkey_btn_del;
    QPointer<QPushButton> customkey_btn_edit;
    QPointer<QPushButton> customkey_btn_import;
    QPointer<QPushButton> customkey_btn_export;
    QPointer<SelectButton> customkey_btn_toplayer;
    QPointer<SelectButton> customkey_btn_fnlayer;
    QPointer<TextButton> customkey_btn_defaultkey;
    QPointer<TextButton> customkey_btn_fnkey;
    // Captions over the layer buttons and over the Fn switch buttons.
    QPointer<QLabel> customkey_layer_caption;
    QPointer<QLabel> customkey_fnswitch_caption;
    // Created on first use and reused; parented to the window content.
    QPointer<KeyMenuWindowController> keyboardKeyMenu;
    QPointer<KBToolTipsWindowController> keyboardToolTips;
    // The custom-function window while it is open.
    QPointer<CustomKeyWindowController> customKeyWindow;

protected:
    // A mouse press anywhere on the page hides the key menu (a click on a key opens it again
    // when the button is released).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the key at `layoutIndex` does on the layer shown, for the picture's accessible
    // names: "disabled", "sends <assignment>", or empty for its own function.
    QString keyDescription(int layoutIndex) const;
    QWidget* floatingParent() const;
    std::int64_t currentProfile() const { return core().currentProfile(); }
    korvelin::KeyLayer currentLayer() const;
    // Whether `profile` has assignments on the Fn layer (false for no profile).
    bool hasFnLayerKeys(std::int64_t profile) const;

    // Profile whose name is being edited in the profile list (0: none).
    std::int64_t editingProfileId_ = 0;
    bool loadingProfileList_ = false;
    // Profile whose key tables loadKeyMacroData() sent last (0: none yet).
    std::int64_t keysSentProfile_ = 0;
};
