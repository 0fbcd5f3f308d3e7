#pragma once

#include <QString>

// Names of the notifications the window's widgets post on the notification centre, and the
// payload each carries. The controller subscribes its handler of the same name to each.
namespace notify {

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
// Object: the clicked colour button's tag (int): 100-114 lighting page, 200-214 user lighting.
inline const QString kColorButtonAction = QStringLiteral("colorButtonAction");
// Object: {"tag": field tag (int), "text": the field's text}: an edited number field ended.
inline const QString kControlTextDidChange = QStringLiteral("controlTextDidChange");
// No object: the main window is about to close.
inline const QString kWindowWillClose = QStringLiteral("windowWillClose");

}  // namespace notify
