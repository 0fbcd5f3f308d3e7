#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

class CustomKeyFuncView;

// The function picker as assistive technology sees it: a list whose items are its cells, in
// list order. An item is named by CustomKeyFuncView::cellAccessibleText, is selected while its
// cell is marked and focused while it carries the cell cursor in the focused picker; its press
// action chooses the cell as a click does.
class CustomKeyFuncAccessible : public QAccessibleWidget {
public:
    explicit CustomKeyFuncAccessible(CustomKeyFuncView* picker);
    ~CustomKeyFuncAccessible() override;
    CustomKeyFuncAccessible(const CustomKeyFuncAccessible&) = delete;
    CustomKeyFuncAccessible& operator=(const CustomKeyFuncAccessible&) = delete;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    CustomKeyFuncView* picker() const;
    // Items made so far, by list position (0: not made).
    mutable std::vector<QAccessible::Id> cellIds_;
};

// One cell of the function picker. Valid while the picker lives.
class CustomKeyFuncCellAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CustomKeyFuncCellAccessible(CustomKeyFuncView* picker, int index);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<CustomKeyFuncView> picker_;
    int index_;
};

// Registers the factory that gives every CustomKeyFuncView its interface (once per process).
void installCustomKeyFuncAccessible();
// Tells assistive clients that cell `index` carries the cursor of the focused picker now.
void reportCustomKeyFuncFocus(CustomKeyFuncView& picker, int index);
