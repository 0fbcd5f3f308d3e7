#include <QApplication>
#include <QWidget>

// The reference for start-up figures: a bare Qt window that ends as soon as it is shown.
class ShownWindow : public QWidget {
protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ShownWindow window;
    window.resize(1080, 560);
    window.show();
    return app.exec();
}
