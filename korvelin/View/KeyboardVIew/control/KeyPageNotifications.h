#pragma once

#include <QString>

// Names of the notifications the key page's widgets post on the notification centre, and the
// keys of their payload dictionaries.
namespace keypage {

// Object: the clicked key's standard name (QString).
inline const QString kKeyboardKeyAction = QStringLiteral("keyboardKeyAction");
// Object: {"show": 1 or 0, "keyDesc": standard name or "null", "keyMacro": text or "null",
// "keyPoint": QPointF, bottom-centre of the key in the picture's parent, top-left origin}.
inline const QString kShowKeyboardToolTipWnd = QStringLiteral("ShowKeyboardToolTipWnd");
// Object: {"key_code": int}.
inline const QString kCustomKeyFuncAction = QStringLiteral("customKeyFuncAction");
// Object: {"menuid": int}.
inline const QString kMenuItemMouseUpAction = QStringLiteral("MenuItemMouseUpAction");
// Object: the button's tag (int).
inline const QString kSelectButtonAction = QStringLiteral("selectButtonAction");
inline const QString kTextButtonAction = QStringLiteral("textButtonAction");
// Object: {"index": row, "text": edited name}.
inline const QString kKeyTableItemViewEdit = QStringLiteral("keyTableItemViewEdit");
// No object.
inline const QString kCustomKeywindowCloseDid = QStringLiteral("customKeywindowCloseDid");

}  // namespace keypage
