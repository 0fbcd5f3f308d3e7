#include "View/KeyboardVIew/KeyboardPage.h"

KeyboardPage::KeyboardPage(const PageContext& context, QWidget* view)
    : QObject(nullptr), context_(context), view_(view) {}

KeyboardPage::~KeyboardPage() = default;
