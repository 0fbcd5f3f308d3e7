#pragma once

#include "View/KeyboardVIew/DataSource/LightTableItemView.h"

// The row view of the user lighting scheme list: a lighting-list row (circle icon, the scheme's
// name, orange background while selected), drawn by LightTableItemDelegate. The list never
// edits a name.
using UserLightItemView = LightTableItemView;
