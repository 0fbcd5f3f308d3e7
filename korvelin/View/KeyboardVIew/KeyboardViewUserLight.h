#pragma once

#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <cstdint>

#include "View/KeyboardVIew/KeyboardPage.h"

class PageListTable;

// The user lighting page: named per-key colour schemes, their picture with marked keys, the
// colour controls, Apply and Reset. Each load, Apply and Reset sends the per-key colours.
class KeyboardViewUserLight : public KeyboardPage {
    Q_OBJECT

public:
    KeyboardViewUserLight(const PageContext& context, QWidget* view);
    ~KeyboardViewUserLight() override;

    QList<PageListTable*> lists() const override;
    // Entering the page (every click of its button) sends the user lighting mode.
    void buttonClicked() override;
    void applyLanguage() override;

    void initUserLightKBLayout();
    void loadUserLightData();
    void setUserLightTableSelect(int row);
    void loadUserLightInfo(int row);
    // A colour button of this page (tags 200-214) was clicked.
    void colorButtonAction(int tag);
    // A number field of this page (tags 351-353) ended editing with `text`.
    void controlTextDidChange(int tag, const QString& text);
    // Clears every key colour of the picture (factory restore).
    void resetKeyColor();

    // Scheme whose colours are shown (0: none).
    std::int64_t userlight_id = 0;
    QList<QVariantMap> userlight_datas;
    QPointer<PageListTable> userlight_table;
};
