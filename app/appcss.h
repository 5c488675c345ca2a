#pragma once

#include <QString>

// The application style sheet: a light grey hairline for the separators of every menu.
class appcss {
public:
    QString getCSS() const { return css; }

private:
    QString css = QStringLiteral(
        "QMenu::separator { background-color: #BBBBBB; height: 1px; margin: 3px 5px 3px 5px; }");
};
