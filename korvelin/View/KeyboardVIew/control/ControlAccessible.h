#pragma once

// Roles of the window's own drawn controls for assistive technology: the select, text and
// colour buttons are push buttons, a key menu row is a menu item and the key menu a pop-up
// menu. Each is named by its accessible name (set with its title); a colour button by its
// colour ("red 255 green 0 blue 0" in the current language), and reported disabled while it
// ignores clicks. Their press action does what Space does on them.
//
// Registers the factory (once per process); every such control calls it when it is made.
void installControlAccessible();
