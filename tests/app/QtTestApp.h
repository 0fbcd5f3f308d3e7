#pragma once

#include <QApplication>

// The one application object of a test process (offscreen platform), created on first use.
inline QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "korvelin-tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Base of fixtures that hold widgets: makes sure the application exists before them.
struct WithTestApplication {
    WithTestApplication() { testApplication(); }
};
