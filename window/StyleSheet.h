#pragma once

#include <QString>

// The application style sheet: a light grey hairline for the separators of every menu.
inline QString applicationStyleSheet()
{
    return QStringLiteral("QMenu::separator { background-color: #BBBBBB; height: 1px; margin: 3px 5px 3px 5px; }");
}
