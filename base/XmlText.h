#pragma once

#include <QByteArray>
#include <QString>

// Text as XML 1.0 character data (between tags), in UTF-8, that any parser reads back as the same
// text: &, < and > become references (so "]]>" cannot occur), and so does the carriage return,
// which parsers would otherwise turn into a line feed. Characters XML 1.0 cannot hold at all, even
// as references (the C0 controls but tab and line feed, U+FFFE, U+FFFF and unpaired surrogates),
// become U+FFFD, the replacement character; the text a name shows is then all it can be.
QByteArray xmlText(const QString &text);
