/*
 * Turns a recipe to and from text and finds one inside saved files. ofRun fills a recipe from a
 * run and a view, and toJson gives the compact object that toSvgMetadata and toXmp wrap for SVG
 * and PDF. Reading runs the other way: read opens a regular file and picks a reader by the path's
 * suffix. Each reader (a whole JSON file, a PNG text chunk, an SVG metadata element) hands its
 * text to fromJson, which checks every field and names the first bad one. Each reader bounds what
 * it takes in by maxRecipeBytes or svgHeadBytes before anything is parsed.
 */
#include "output/Recipe.h"

#include "base/RegularFile.h"
#include "base/XmlText.h"
#include "brush/AlgorithmCatalogue.h"
#include "model/ViewWindow.h"
#include "output/PictureExport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <zlib.h>

namespace {

// Both toSvgMetadata and readSvg's pattern use this id, so what is written is what is searched
// for.
const QString metadataId = QStringLiteral("sonoquill-recipe");

// The largest recipe file read whole; a recipe is a few hundred bytes.
constexpr qint64 maxRecipeBytes = 64 * 1024;

// True only for a JSON number that is whole and within low to high inclusive: 3.0 passes for 1 to
// 12, while 3.5 and the string "3" do not.
bool isWhole(const QJsonValue &value, double low, double high)
{
    if (!value.isDouble())
        return false;
    const double v = value.toDouble();
    return v >= low && v <= high && std::floor(v) == v;
}

// The first bytes of an SVG picture searched for the recipe: it is written right after the
// opening <svg> tag.
constexpr qint64 svgHeadBytes = 1024 * 1024;

Result<Recipe> readJsonFile(QFile &file)
{
    // Checked before readAll, so a large file is refused without being read into memory.
    if (file.size() > maxRecipeBytes)
        return Failure{QStringLiteral("it is too large for a recipe")};
    return Recipe::fromJson(file.readAll());
}

// Found by pattern rather than by parsing the document, so the time taken grows with the head's
// length alone, whatever the elements and attributes around it.
Result<Recipe> readSvg(QFile &file)
{
    // Only this much is searched, so a metadata element that starts past the first megabyte is not
    // found.
    const QByteArray head = file.read(svgHeadBytes);
    static const QRegularExpression element(
        QStringLiteral("<metadata\\s+id\\s*=\\s*([\"'])%1\\1\\s*>([^<]*)</metadata>").arg(metadataId));
    const QRegularExpressionMatch match = element.match(QString::fromUtf8(head));
    // The reason depends on the head: one containing "<svg" is an SVG without a recipe, and
    // anything else is not taken for SVG at all.
    if (!match.hasMatch() || match.capturedLength(2) > maxRecipeBytes)
        return Failure{head.contains("<svg") ? QStringLiteral("it carries no recipe")
                                             : QStringLiteral("it is not a readable SVG file")};
    // The element's text with its character references resolved.
    QXmlStreamReader text(QStringLiteral("<t>") + match.captured(2) + QStringLiteral("</t>"));
    // The captured text is wrapped in a <t> element so QXmlStreamReader resolves the references
    // xmlText wrote; readNextStartElement moves onto <t> before its text is read.
    text.readNextStartElement();
    return Recipe::fromJson(text.readElementText().toUtf8());
}

// The text of a PNG text chunk (tEXt, zTXt or iTXt) whose keyword is "Description", inflated
// when compressed; none when the chunk holds another text, or more than a recipe's bytes.
std::optional<QByteArray> descriptionText(const QByteArray &type, const QByteArray &data)
{
    // A PNG text chunk's data starts with its keyword, ended by a zero byte; a chunk without one,
    // or with another keyword, is passed over.
    const int keywordEnd = data.indexOf('\0');
    if (keywordEnd < 0 || data.left(keywordEnd) != "Description")
        return std::nullopt;
    QByteArray text = data.mid(keywordEnd + 1);
    bool compressed = type == "zTXt";
    bool utf8 = false;
    if (type == "zTXt") {
        text = text.mid(1); // the compression method, 0: zlib
    } else if (type == "iTXt") {
        // Compression flag and method, then a language tag and a translated keyword, each ended by 0.
        compressed = text.startsWith('\1');
        // The search starts at 2 to step over the flag and method bytes. For text "\1\0en\0\0…",
        // languageEnd is 4, translatedEnd is 5, and the recipe starts at 6.
        const int languageEnd = text.indexOf('\0', 2);
        const int translatedEnd = languageEnd < 0 ? -1 : text.indexOf('\0', languageEnd + 1);
        if (translatedEnd < 0)
            return std::nullopt;
        text = text.mid(translatedEnd + 1);
        utf8 = true;
    }
    if (compressed) {
        // The output holds at most maxRecipeBytes. A stream that inflates to more cannot reach
        // Z_STREAM_END under Z_FINISH, so it is refused below.
        QByteArray inflated(static_cast<int>(maxRecipeBytes), Qt::Uninitialized);
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
            return std::nullopt;
        stream.next_in = reinterpret_cast<Bytef *>(text.data());
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = reinterpret_cast<Bytef *>(inflated.data());
        stream.avail_out = static_cast<uInt>(inflated.size());
        const int result = inflate(&stream, Z_FINISH);
        // Truncated to what was produced before the result is checked, so the buffer never carries
        // uninitialized bytes onward.
        inflated.truncate(static_cast<int>(stream.total_out));
        inflateEnd(&stream);
        if (result != Z_STREAM_END)
            return std::nullopt;
        text = inflated;
    }
    // tEXt and zTXt hold Latin-1 text and are converted to UTF-8 for fromJson; iTXt text is
    // already UTF-8.
    return utf8 ? text : QString::fromLatin1(text).toUtf8();
}

// Walks the chunks by their headers alone, skipping what is not a recipe-sized text: a length
// field claiming more than the file holds ends the walk, so nothing is ever allocated for it.
Result<Recipe> readPng(QFile &file)
{
    const Failure unreadable{QStringLiteral("it is not a readable PNG file")};
    if (file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return unreadable;
    for (;;) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return unreadable;
        // Each chunk header is a big-endian 32-bit length, then a four-byte type; the data and a
        // four-byte CRC follow it.
        const qint64 length = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4);
        if (type == "IEND")
            break;
        const qint64 dataStart = file.pos();
        // In a 1000-byte file with data starting at 100, a chunk claiming 897 bytes needs 901 of
        // the 900 left, so the walk ends as unreadable.
        if (length + 4 > file.size() - dataStart)
            return unreadable;
        // Only text chunks up to maxRecipeBytes are read. A Description chunk that fails to decode
        // falls through to the seek, and the walk goes on to later chunks.
        if ((type == "tEXt" || type == "zTXt" || type == "iTXt") && length <= maxRecipeBytes) {
            const QByteArray data = file.read(length);
            if (const std::optional<QByteArray> text = descriptionText(type, data))
                return Recipe::fromJson(*text);
        }
        // The data not read and the CRC.
        if (!file.seek(dataStart + length + 4))
            return unreadable;
    }
    // Reached at IEND when no chunk gave a Description text.
    return Failure{QStringLiteral("it carries no recipe")};
}

} // namespace

Recipe Recipe::ofRun(const RunSettings &settings, const PictureView &view)
{
    Recipe recipe;
    recipe.run = settings;
    // Only the file's name is kept, so the recipe carries no folder.
    recipe.run.input = QFileInfo(settings.input).fileName();
    const AlgorithmInfo *info = algorithmByNumber(settings.algorithm);
    // An unknown algorithm number leaves the name empty rather than failing.
    recipe.algorithmName = info ? QLatin1String(info->name) : QString();
    recipe.view = view;
    recipe.version = QStringLiteral(SONOQUILL_VERSION);
    return recipe;
}

QByteArray Recipe::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("source"), run.input);
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256));
    o.insert(QStringLiteral("algorithm"), run.algorithm);
    o.insert(QStringLiteral("algorithmName"), algorithmName);
    o.insert(QStringLiteral("chunkSize"), run.chunkSize);
    // Written as a decimal string, because a seed near 2^64 would lose digits as a JSON double. A
    // run without a seed writes "0".
    o.insert(QStringLiteral("seed"), QString::number(run.seed.value_or(0)));
    o.insert(QStringLiteral("width"), view.size.width());
    o.insert(QStringLiteral("height"), view.size.height());
    o.insert(QStringLiteral("zoom"), view.zoom);
    o.insert(QStringLiteral("center"), QJsonArray{view.center.x(), view.center.y()});
    // HexArgb keeps the alpha, as in "#ffffffff", which fromJson's isValidColor check accepts
    // back.
    o.insert(QStringLiteral("background"), view.background.name(QColor::HexArgb));
    o.insert(QStringLiteral("transparent"), view.transparent);
    o.insert(QStringLiteral("version"), version);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray Recipe::toSvgMetadata() const
{
    return QByteArrayLiteral("<metadata id=\"") + metadataId.toLatin1() + QByteArrayLiteral("\">") +
           xmlText(QString::fromUtf8(toJson())) + QByteArrayLiteral("</metadata>");
}

QByteArray Recipe::toXmp() const
{
    const auto escaped = xmlText;
    // The input's name, the JSON and the software text are each XML-escaped, since they may
    // contain < or &.
    return QByteArrayLiteral("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                             "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                             "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                             "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
                             "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">") +
           escaped(run.input) +
           QByteArrayLiteral("</rdf:li></rdf:Alt></dc:title>\n"
                             "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">") +
           escaped(QString::fromUtf8(toJson())) +
           QByteArrayLiteral("</rdf:li></rdf:Alt></dc:description>\n<xmp:CreatorTool>") + escaped(software()) +
           QByteArrayLiteral("</xmp:CreatorTool>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n"
                             "<?xpacket end=\"w\"?>");
}

QString Recipe::software() const
{
    return QStringLiteral("Sonoquill ") + version;
}

Result<Recipe> Recipe::fromJson(const QByteArray &json)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Text that does not parse gives a null document, which is not an object either, so one reason
    // covers both.
    if (!document.isObject())
        return Failure{QStringLiteral("it is not a JSON object")};
    const QJsonObject o = document.object();
    const auto bad = [](const char *key) {
        return Failure{QStringLiteral("its \"%1\" is missing or out of range").arg(QLatin1String(key))};
    };

    Recipe r;
    r.run.input = o.value(QStringLiteral("source")).toString();
    if (r.run.input.isEmpty())
        return bad("source");
    // Only lowercase digits match, as toJson writes them; an uppercase hash is refused.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QString sha = o.value(QStringLiteral("sha256")).toString();
    if (!hex.match(sha).hasMatch())
        return bad("sha256");
    r.sha256 = sha.toLatin1();

    const QJsonValue algorithm = o.value(QStringLiteral("algorithm"));
    // The range is checked before toInt, so a value such as 1e10 is never truncated into range.
    // algorithmByNumber may still give null for a number within 1 to 12.
    const AlgorithmInfo *info = isWhole(algorithm, 1, 12) ? algorithmByNumber(algorithm.toInt()) : nullptr;
    if (!info)
        return bad("algorithm");
    r.run.algorithm = info->number;
    r.algorithmName = QLatin1String(info->name);

    const QJsonValue chunk = o.value(QStringLiteral("chunkSize"));
    const std::vector<int> &offered = chunkSizes(info->chunkSizes);
    // The chunk size must be one that the chosen algorithm offers, not merely a positive whole
    // number.
    if (!isWhole(chunk, 1, 1 << 30) || std::find(offered.begin(), offered.end(), chunk.toInt()) == offered.end())
        return bad("chunkSize");
    r.run.chunkSize = chunk.toInt();

    // Twenty digits can exceed 2^64 - 1 (twenty nines do), and then toULongLong leaves seedOk
    // false.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,20}$"));
    const QString seed = o.value(QStringLiteral("seed")).toString();
    bool seedOk = false;
    if (digits.match(seed).hasMatch())
        r.run.seed = seed.toULongLong(&seedOk);
    if (!seedOk)
        return bad("seed");

    const QJsonValue width = o.value(QStringLiteral("width"));
    if (!isWhole(width, 1, maxPictureSide))
        return bad("width");
    const QJsonValue height = o.value(QStringLiteral("height"));
    if (!isWhole(height, 1, maxPictureSide))
        return bad("height");
    r.view.size = QSize(width.toInt(), height.toInt());

    const QJsonValue zoom = o.value(QStringLiteral("zoom"));
    // Written as a negated range so any value outside minZoom to maxZoom inclusive is refused.
    if (!zoom.isDouble() || !(zoom.toDouble() >= minZoom && zoom.toDouble() <= maxZoom))
        return bad("zoom");
    r.view.zoom = zoom.toDouble();

    const QJsonArray center = o.value(QStringLiteral("center")).toArray();
    // A missing or non-array center gives an empty array, which fails the size test.
    if (center.size() != 2 || !center[0].isDouble() || !center[1].isDouble() ||
        !std::isfinite(center[0].toDouble()) || !std::isfinite(center[1].toDouble()))
        return bad("center");
    r.view.center = QPointF(center[0].toDouble(), center[1].toDouble());

    const QString background = o.value(QStringLiteral("background")).toString();
    if (!QColor::isValidColor(background))
        return bad("background");
    r.view.background = QColor(background);

    const QJsonValue transparent = o.value(QStringLiteral("transparent"));
    if (!transparent.isBool())
        return bad("transparent");
    r.view.transparent = transparent.toBool();
    // The version is not checked; a missing one leaves it empty.
    r.version = o.value(QStringLiteral("version")).toString();
    return r;
}

Result<Recipe> Recipe::read(const QString &path)
{
    // Only regular files: a device or a FIFO could feed bytes without end.
    QFile file;
    // The reason separates a path that exists but is not a regular file from one that cannot be
    // opened at all.
    if (!openRegularFile(file, path))
        return Failure{QFileInfo::exists(path) && !QFileInfo(path).isFile() ? QStringLiteral("it is not a regular file")
                                                                            : QStringLiteral("it cannot be read")};
    // Any suffix other than png or svg, json included, is read as a recipe JSON file.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return readPng(file);
    if (suffix == QLatin1String("svg"))
        return readSvg(file);
    return readJsonFile(file);
}
