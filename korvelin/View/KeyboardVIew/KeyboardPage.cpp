/*
 * Constructs the page base from its context and view, and answers PageContext::storeOpen from the
 * core.
 */
#include "View/KeyboardVIew/KeyboardPage.h"

#include "Core/KeyboardCore.h"

KeyboardPage::KeyboardPage(const PageContext& context, QWidget* view)
    : QObject(nullptr), context_(context), view_(view) {}

KeyboardPage::~KeyboardPage() = default;

bool PageContext::storeOpen() const { return core.storeOpen(); }
