#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Core/SchemeModel.h"
#include "View/KeyboardVIew/KeyboardPage.h"
#include "View/KeyboardVIew/control/UserLightItemView.h"

class ColorPresetBar;
class ColorRgbFields;
class FindKeyButton;
class KeyboardUserLightView;
class PageListTable;
class QFrame;
class QPushButton;

// The user lighting page: named per-key colour schemes (all of profile 1), their picture with
// marked keys, the colour controls, Apply and Reset. Painting colours the marked keys of the
// picture only; Apply stores the painted colours (black as no record) and Reset clears them.
// Loading a scheme, Apply and Reset each send the scheme's per-key colours, which ends by
// switching the keyboard to the user lighting. Painting that was not applied is never dropped
// without a word: before another scheme is chosen or added the user is asked whether to apply
// it (YES) or discard it (NO); painting done while no scheme is loaded stays on the picture of
// the scheme added next.
//
// The colour controls show the colour that painting uses: the swatch and the R/G/B fields
// always agree, and follow the presets, the fields (as they are typed) and the colour panel.
class KeyboardViewUserLight : public KeyboardPage {
    Q_OBJECT

public:
    // Tags of the scheme list's buttons.
    static constexpr int kSchemeTagAdd = 201;
    static constexpr int kSchemeTagDelete = 202;
    static constexpr int kSchemeTagEdit = 203;
    // Tags of the colour swatch (opens the colour panel), the first of the fourteen presets,
    // and the R field (G and B follow).
    static constexpr int kColorSwatchTag = 200;
    static constexpr int kColorPresetFirstTag = 201;
    static constexpr int kColorPresetLastTag = 214;
    static constexpr int kColorFieldFirstTag = 351;
    static constexpr int kColorFieldLastTag = 353;
    // Every user lighting scheme belongs to this profile, whatever profile is current.
    static constexpr std::int64_t kSchemeProfile = korvelin::SchemeModel::kSchemeProfile;

    KeyboardViewUserLight(const PageContext& context, QWidget* view);
    ~KeyboardViewUserLight() override;

    QList<PageListTable*> lists() const override;
    // Every click of the page button sends the loaded scheme's per-key colours (which end with
    // the user lighting mode): the user has chosen it. With no scheme loaded nothing is sent.
    void buttonClicked() override;
    // Leaving the page or being covered by the home view closes the colour panel.
    void leave() override;
    void covered() override;
    void applyLanguage() override;

    // ---- Building ----
    // Builds (or rebuilds) the page's picture from the current keyboard maps.
    void initUserLightKBLayout();

    // ---- Schemes ----
    // Rebuilds the list from the store and loads the scheme the user chose last with the current
    // profile, or else the first (the list's selection change loads it as well). With no
    // scheme, nothing is loaded and the picture is cleared. Not a choice of the user.
    void loadUserLightData();
    // Marks row `row` and selects it in the list (a change of the selected row loads it).
    void setUserLightTableSelect(int row);
    // The row view of row `row` as the list shows it now.
    UserLightItemView userLightItemView(int row) const;
    // Loads the scheme of row `row` into the picture and sends it; another row does nothing.
    // Unless the list is being loaded, the user has chosen the scheme.
    void loadUserLightInfo(int row);
    // The list's selected row changed to `row`: loads it, after asking about painting that
    // was not applied.
    void userLightSelectionDidChange(int row);
    // Whether the picture holds colours that the loaded scheme does not store.
    bool hasUnappliedPaint() const;
    // Action of the scheme buttons: 201 add, 202 delete; other tags nothing.
    void userlight_button_profile(int tag);
    // Adds a scheme named after its place in the list and loads it (after asking about
    // painting that was not applied).
    void addUserLight();
    void delUserLight();

    // ---- Apply and Reset ----
    // Stores every key's colour for the loaded scheme and sends it; without a loaded scheme
    // shows "Please add user lights" and stores and sends nothing.
    void applyUserLightKeyColor();
    // Clears the picture and the loaded scheme's colours and sends it; without a loaded scheme
    // nothing happens.
    void resetUserLightKeyColor();

    // ---- Colour input (painting the marked keys and the selected key) ----
    // A colour button of this page (tags 200-214) was clicked.
    void colorButtonAction(int tag);
    // A number field of this page (tags 351-353) was changed to `text` by the user.
    void controlTextDidChange(int tag, const QString& text);
    // Components 0-255; each 0 is replaced by the value of its field.
    void setUserLightRGBValue(int r_value, int g_value, int b_value);
    // A colour picked on the shared colour panel.
    void userLightColorPanel(const QColor& colour);
    // Escape on the colour panel: the keys it painted take back their colours and the swatch
    // and the fields show `initial`, the colour the panel was opened with.
    void userLightColorPanelCancelled(const QColor& initial);

    // Clears every key colour and mark of the picture (factory restore).
    void resetKeyColor();

    // ---- State ----
    // Scheme whose colours the picture shows (values below 1: none).
    std::int64_t userlight_id = 0;
    // The scheme list's rows: {"light": scheme number, "name": its name}.
    QList<QVariantMap> userlight_datas;

    // ---- Widgets ----
    // Panels under the scheme list and under the colour controls.
    QPointer<QFrame> userlight_list_box;
    QPointer<QFrame> userlight_color_box;
    QPointer<PageListTable> userlight_table;
    QPointer<KeyboardUserLightView> userlight_keyboardctrl;
    // Marks on the picture the key pressed on the keyboard while it is on.
    QPointer<FindKeyButton> userlight_btn_findkey;
    QPointer<QPushButton> userlight_btn_add;
    QPointer<QPushButton> userlight_btn_del;
    QPointer<QPushButton> userlight_btn_edit;
    QPointer<QPushButton> userlight_btn_import;
    QPointer<QPushButton> userlight_btn_export;
    // The swatch (userlight_btn_color, tag 200) and the presets (userlight_btn_color1-14).
    QPointer<ColorPresetBar> userlight_colors;
    // userlight_edit_color_r, _g, _b (tags 351-353).
    QPointer<ColorRgbFields> userlight_edit_color;
    QPointer<QPushButton> userlight_btn_resetcolor;
    QPointer<QPushButton> userlight_btn_apply;

private:
    korvelin::SchemeModel& schemes() const { return core().schemes(); }
    void buildControls();
    void reloadUserLightTable();
    // No scheme is loaded: the picture is cleared and Apply has nothing to store.
    void unloadScheme();
    void addUserLightAfterSettling();
    // The swatch and the R/G/B fields show `colour`.
    void showColour(const QColor& colour);
    // Paints the marked keys; `fromPanel` keeps their earlier colours for a cancel of the
    // colour panel, any other painting makes the panel's painting final.
    void paintMarkedKeys(const QColor& colour, bool fromPanel);
    // The picture's colours now are those the loaded scheme stores.
    void pictureSettled();
    // Runs `next` at once when no painting waits to be applied; otherwise asks whether to
    // apply it (YES: Apply, then `next`) or to discard it (NO: `next` alone).
    void settleUnappliedPaint(const std::function<void()>& next);

    QPointer<LightTableItemDelegate> rowViews_;
    // Key colours by layout index as the loaded scheme stores them.
    std::vector<QColor> settledColours_;
    // Keys painted from the colour panel since it opened, with their colours before that.
    std::map<int, QColor> colourBeforePanel_;
    // True while loadUserLightData() loads a scheme (not the user's choice).
    bool loadingSchemes_ = false;
};
