#pragma once

#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <cstdint>

#include "View/KeyboardVIew/KeyboardPage.h"

class PageListTable;

// The lighting page: the effect list, the lighting picture and the controls of the selected
// effect's colour, brightness, speed, direction and random-colour switch. Every change is stored
// and then sent as the lighting mode download.
class KeyboardViewLight : public KeyboardPage {
    Q_OBJECT

public:
    KeyboardViewLight(const PageContext& context, QWidget* view);
    ~KeyboardViewLight() override;

    QList<PageListTable*> lists() const override;
    // Entering the page (every click of its button) sends the current lighting mode.
    void buttonClicked() override;
    void applyLanguage() override;

    void initLightKBLayout();
    void initLightTableData();
    void loadLightModeData();
    void setLightModeTableSelect(int row);
    void setBacklightMode(int row);
    // A colour button of this page (tags 100-114) was clicked.
    void colorButtonAction(int tag);
    // A number field of this page (tags 361-363) ended editing with `text`.
    void controlTextDidChange(int tag, const QString& text);

    // Selected lighting mode of the current profile.
    std::int64_t currentLightMode = 0;
    QList<QVariantMap> light_mode_datas;
    QPointer<PageListTable> light_mode_table;
};
