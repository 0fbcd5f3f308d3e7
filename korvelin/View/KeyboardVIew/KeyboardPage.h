#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "Core/KeyboardCore.h"
#include "View/KeyboardVIew/PageContext.h"

class PageListTable;
struct Notification;

// One page of the main window, owned by the controller. It owns its widgets (children of its
// page view, which the controller owns), its list data and its state; the controller places the
// view, switches pages and calls the hooks below. Main thread only.
class KeyboardPage : public QObject {
    Q_OBJECT

public:
    // Geometry of every page view, in points, top-left origin.
    static constexpr int kPageWidth = 1020;
    static constexpr int kPageHeight = 560;

    KeyboardPage(const PageContext& context, QWidget* view);
    ~KeyboardPage() override;

    QWidget* view() const { return view_; }
    const PageContext& context() const { return context_; }

    // The page's lists; the controller routes their selection changes by list identifier.
    virtual QList<PageListTable*> lists() const { return {}; }

    // The page has become the shown page.
    virtual void enter() {}
    // Every click of the page's button, also while the page is already shown (after enter()).
    virtual void buttonClicked() {}
    // Whether the page may be taken off the window now. A page that must first ask the user
    // returns false and calls `proceed` once it may be left (proceed then repeats the switch).
    virtual bool confirmLeave(const std::function<void()>& proceed) {
        (void)proceed;
        return true;
    }
    // The page is about to be taken off the window.
    virtual void leave() {}
    // The home view has come over the pages (the page may still be the current one).
    virtual void covered() {}
    // Puts the texts of the current language on the page's controls; lists whose texts depend
    // on the language are rebuilt, which may select rows and download.
    virtual void applyLanguage() {}

protected:
    PageHost& host() const { return context_.host; }
    korvelin::KeyboardCore& core() const { return context_.core; }

private:
    PageContext context_;
    QPointer<QWidget> view_;
};
