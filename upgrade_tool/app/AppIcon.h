#pragma once
// The upgrade tool's icon: a key cap with an upward arrow, drawn at the usual icon sizes.
#include <QIcon>

namespace fimbrel {

QIcon appIcon();

}  // namespace fimbrel
