/*
 * Walks the text one UTF-16 unit at a time and copies a valid surrogate pair as a whole. Every
 * other unit is escaped, replaced or kept, and the result is encoded as UTF-8.
 */
#include "base/XmlText.h"

QByteArray xmlText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const ushort u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            escaped += c;
            escaped += text[++i];
        } else if (u == '&') {
            escaped += QLatin1String("&amp;");
        } else if (u == '<') {
            escaped += QLatin1String("&lt;");
        } else if (u == '>') {
            escaped += QLatin1String("&gt;");
        } else if (u == '\r') {
            escaped += QLatin1String("&#13;");
        } else if ((u < 0x20 && u != '\t' && u != '\n') || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) {
            escaped += QChar(QChar::ReplacementCharacter);
        } else {
            escaped += c;
        }
    }
    return escaped.toUtf8();
}
