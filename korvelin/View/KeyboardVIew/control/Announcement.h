#pragma once
// Messages read out by a screen reader as they appear: the alerts, which interrupt the user, and
// the feedback line, which takes no focus and is gone after a moment. Main thread only.

class QWidget;

// Tells assistive technology that `source` (a shown alert or status line) is to be read out now.
void announce(QWidget* source);

// Called with each widget announced, besides the accessibility event; for tests, whose
// offscreen platform has no accessibility bridge. Returns the observer set before (none at
// first).
using AnnouncementObserver = void (*)(QWidget* source);
AnnouncementObserver setAnnouncementObserver(AnnouncementObserver observer);
