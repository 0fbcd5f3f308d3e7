#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Catalogue/KeyGroups.h"
#include "Core/SchemeModel.h"
#include "View/KeyboardVIew/KeyboardPage.h"
#include "View/KeyboardVIew/control/KeyboardUserLightView.h"
#include "View/KeyboardVIew/control/UserLightItemView.h"

class ColorPresetBar;
class ColorRgbFields;
class FindKeyButton;
class PageListTable;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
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
// The ↓ and ↑ buttons under the list import a scheme file's schemes as new schemes (the last
// of them is loaded, as an added scheme is) and export the selected scheme or all schemes as
// stored.
//
// The colour controls show the colour that painting uses: the swatch, the R/G/B fields and the
// hex field always agree, and follow the presets, the fields (as they are typed), the colour
// panel and the eyedropper.
//
// Marking: besides the picture's own clicks and band, Ctrl+A marks every key and Escape clears
// the marks; the group buttons mark a key group of the catalogue (with Shift held they add it
// to the marks); the page counts the marked keys. Painting tools: the brush paints the keys it
// is dragged over, Fill paints every key that is not marked, the eyedropper takes a key's
// colour into the colour controls and hands back to the tool used before. The page says when
// the picture holds painting that is not applied, and asks before leaving it.
class KeyboardViewUserLight : public KeyboardPage {
    Q_OBJECT

public:
    // Tags of the scheme list's buttons.
    static constexpr int kSchemeTagAdd = 201;
    static constexpr int kSchemeTagDelete = 202;
    static constexpr int kSchemeTagEdit = 203;
    static constexpr int kSchemeTagImport = 204;
    static constexpr int kSchemeTagExport = 205;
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
    // Painting that is not applied is never dropped without asking (YES applies it first).
    bool confirmLeave(const std::function<void()>& proceed) override;

    // ---- Building ----
    // Builds (or rebuilds) the page's picture from the current keyboard maps.
    void initUserLightKBLayout();

    // ---- Schemes ----
    // Rebuilds the list from the store and loads the scheme the user chose last with the current
    // profile, or else the first (the list's selection change loads it as well). With no
    // scheme, nothing is loaded and the picture is cleared. Not a choice of the user.
    void loadUserLightData();
    // Shows the store's schemes and the one chosen last as loadUserLightData does, without
    // sending anything (another program changed them: the keyboard has them already). Painting
    // not applied stays as it is, and so does the page then.
    void showStoredSchemes();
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
    // Action of the scheme buttons: 201 add, 202 delete, 204 import, 205 export (which offers
    // the selected scheme or all schemes); other tags nothing.
    void userlight_button_profile(int tag);
    // Adds a scheme named after its place in the list and loads it (after asking about
    // painting that was not applied).
    void addUserLight();
    void delUserLight();

    // ---- Scheme files ----
    // Asks for a scheme file (after asking about painting that was not applied) and imports it.
    void importUserLight();
    // Adds the schemes of the file at `path` as new schemes, last in the list, and selects and
    // loads the last of them as adding a scheme does; a refused file is told with its reason and
    // changes nothing, unknown key names are listed. True when imported.
    bool importUserLightFrom(const QString& path);
    // Asks where to write the selected scheme (`all` false) or every scheme, and writes it.
    void exportUserLight(bool all);
    // Writes the selected scheme or every scheme, as stored, to `path`; tells the user when the
    // file cannot be written. True when written.
    bool exportUserLightTo(const QString& path, bool all);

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

    // ---- Marking ----
    void markAllKeys();
    void clearMarks();
    // Marks the keys of `group`; with `add`, in addition to the keys marked already.
    void markKeyGroup(KeyGroup group, bool add);
    // Marks the keys shown black; with `add`, in addition to the keys marked already.
    void markUncolouredKeys(bool add);

    // ---- Painting tools ----
    void setPaintTool(KeyboardUserLightView::Tool tool);
    // Paints every key that is not marked with the current colour.
    void fillUnmarkedKeys();
    // The hex field's text was edited: a colour "#RRGGBB" (the "#" may be left out) becomes the
    // current colour and paints the marked keys; other texts wait.
    void hexColorEdited(const QString& text);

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
    // The export button's choice: the selected scheme, or all schemes.
    QPointer<QMenu> userlight_export_menu;
    QPointer<QAction> userlight_export_selected;
    QPointer<QAction> userlight_export_all;
    // The swatch (userlight_btn_color, tag 200) and the presets (userlight_btn_color1-14).
    QPointer<ColorPresetBar> userlight_colors;
    // userlight_edit_color_r, _g, _b (tags 351-353).
    QPointer<ColorRgbFields> userlight_edit_color;
    QPointer<QPushButton> userlight_btn_resetcolor;
    QPointer<QPushButton> userlight_btn_apply;
    // The current colour as "#RRGGBB", beside the R/G/B fields.
    QPointer<QLineEdit> userlight_edit_hex;
    // Marking: the caption, the group buttons, All and None, and the count of marked keys.
    QPointer<QLabel> userlight_mark_caption;
    QPointer<QPushButton> userlight_btn_mark_letters;
    QPointer<QPushButton> userlight_btn_mark_digits;
    QPointer<QPushButton> userlight_btn_mark_frow;
    QPointer<QPushButton> userlight_btn_mark_modifiers;
    QPointer<QPushButton> userlight_btn_mark_navigation;
    QPointer<QPushButton> userlight_btn_mark_uncoloured;
    QPointer<QPushButton> userlight_btn_mark_all;
    QPointer<QPushButton> userlight_btn_mark_none;
    QPointer<QLabel> userlight_mark_count;
    // Painting tools (mark, brush and eyedropper are modes; fill acts at once).
    QPointer<QPushButton> userlight_btn_tool_mark;
    QPointer<QPushButton> userlight_btn_tool_brush;
    QPointer<QPushButton> userlight_btn_tool_fill;
    QPointer<QPushButton> userlight_btn_tool_eyedropper;
    // Says whether the picture holds painting that is not applied.
    QPointer<QLabel> userlight_paint_state;

protected:
    // Ctrl+A marks every key and Escape clears the marks while the page is shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    korvelin::SchemeModel& schemes() const { return core().schemes(); }
    void buildControls();
    void buildMarkingControls();
    void buildPaintTools();
    void labelControls();
    // The count of marked keys and whether painting waits to be applied, as they are now.
    void showMarkCount();
    void showPaintState();
    // The colour that painting uses now (the swatch's).
    QColor currentColour() const;
    void eyedropperPicked(const QColor& colour);
    void reloadUserLightTable();
    // No scheme is loaded: the picture is cleared and Apply has nothing to store.
    void unloadScheme();
    void addUserLightAfterSettling();
    // Opens the export button's choice under it.
    void showExportChoice();
    // The scheme of the list's selected row; 0 with none.
    std::int64_t selectedSchemeId() const;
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
    // While the page only shows what the store holds: a scheme loaded is not selected again.
    bool showingOnly_ = false;
    // Tool to hand back to after the eyedropper.
    KeyboardUserLightView::Tool toolBeforeEyedropper_ = KeyboardUserLightView::Tool::mark;
    // True while a page switch goes on after its question was answered.
    bool leaveSettled_ = false;
};
