/*
 * Turns a recipe, the settings one picture was made from, into compact JSON, SVG metadata or an
 * XMP packet, and reads it back from a JSON file, from the SVG metadata element or from a PNG's
 * Description text. Every reader ends in fromJson, which checks each field in turn and stops at
 * the first bad one. On failure a reader sets *error to a short phrase about the file and returns
 * nothing, so error must never be null.
 */
#include "canvas/Recipe.h"

#include "brush/AlgorithmCatalogue.h"
#include "canvas/PictureExport.h"
#include "canvas/ViewWindow.h"
#include "canvas/XmlText.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

// The id that marks the SVG metadata element holding the recipe; toSvgMetadata writes it and
// readSvg looks for it.
const QString metadataId = QStringLiteral("sonoquill-recipe");

// The largest recipe file read whole; a recipe is a few hundred bytes.
constexpr qint64 maxRecipeBytes = 64 * 1024;

// True only for a JSON number that is a whole value in [low, high]: 3.0 passes, 3.5 and 13 fail
// when high is 12. A NaN fails every comparison and is never whole.
bool isWhole(const QJsonValue &value, double low, double high)
{
    if (!value.isDouble())
        return false;
    const double v = value.toDouble();
    return v >= low && v <= high && std::floor(v) == v;
}

// The size check comes before readAll, so an oversized file is refused without being loaded.
std::optional<Recipe> readJsonFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("it cannot be read");
        return std::nullopt;
    }
    if (file.size() > maxRecipeBytes) {
        *error = QStringLiteral("it is too large for a recipe");
        return std::nullopt;
    }
    return Recipe::fromJson(file.readAll(), error);
}

// Streams the XML and stops at the first metadata element with the recipe id; anything after it is
// never parsed.
std::optional<Recipe> readSvg(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("it cannot be read");
        return std::nullopt;
    }
    QXmlStreamReader xml(&file);
    // When the loop ends without a match, a parse error reads as an unreadable SVG, and a
    // well-formed file as one with no recipe.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("metadata") &&
            xml.attributes().value(QLatin1String("id")) == metadataId)
            return Recipe::fromJson(xml.readElementText().toUtf8(), error);
    }
    *error = xml.hasError() ? QStringLiteral("it is not a readable SVG file") : QStringLiteral("it carries no recipe");
    return std::nullopt;
}

std::optional<Recipe> readPng(const QString &path, QString *error)
{
    QImageReader reader(path, "png");
    // An empty Description means either no text chunk or no readable PNG; canRead tells the two
    // apart for the message.
    const QString description = reader.text(QStringLiteral("Description"));
    if (description.isEmpty()) {
        *error = reader.canRead() ? QStringLiteral("it carries no recipe") : QStringLiteral("it is not a readable PNG file");
        return std::nullopt;
    }
    return Recipe::fromJson(description.toUtf8(), error);
}

} // namespace

QByteArray Recipe::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("source"), source);
    o.insert(QStringLiteral("sha256"), QString::fromLatin1(sha256));
    o.insert(QStringLiteral("algorithm"), algorithm);
    o.insert(QStringLiteral("algorithmName"), algorithmName);
    o.insert(QStringLiteral("chunkSize"), chunkSize);
    // The seed goes out as a decimal string because a JSON number is a double and would lose
    // digits of a 64-bit seed above 2^53.
    o.insert(QStringLiteral("seed"), QString::number(seed));
    o.insert(QStringLiteral("width"), size.width());
    o.insert(QStringLiteral("height"), size.height());
    o.insert(QStringLiteral("zoom"), zoom);
    o.insert(QStringLiteral("center"), QJsonArray{center.x(), center.y()});
    // HexArgb keeps the alpha as "#AARRGGBB", which QColor parses back in fromJson.
    o.insert(QStringLiteral("background"), background.name(QColor::HexArgb));
    o.insert(QStringLiteral("transparent"), transparent);
    o.insert(QStringLiteral("version"), version);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray Recipe::toSvgMetadata() const
{
    // The JSON is escaped as XML text, so quotes and angle brackets in the source name cannot end
    // the element.
    return QByteArrayLiteral("<metadata id=\"") + metadataId.toLatin1() + QByteArrayLiteral("\">") +
           xmlText(QString::fromUtf8(toJson())) + QByteArrayLiteral("</metadata>");
}

QByteArray Recipe::toXmp() const
{
    const auto escaped = xmlText;
    // The title holds the source, the description holds the whole recipe JSON and the creator tool
    // holds software(), each XML-escaped.
    return QByteArrayLiteral("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                             "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                             "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                             "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                             "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
                             "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">") +
           escaped(source) +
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

// Fields are checked in a fixed order, and the error names the first one that is missing or out of
// range.
std::optional<Recipe> Recipe::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("it is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject o = document.object();
    // Returns std::nullopt, which converts to an empty optional, so each check can end with return
    // bad(key).
    const auto bad = [error](const char *key) {
        *error = QStringLiteral("its \"%1\" is missing or out of range").arg(QLatin1String(key));
        return std::nullopt;
    };

    Recipe r;
    r.source = o.value(QStringLiteral("source")).toString();
    if (r.source.isEmpty())
        return bad("source");
    // Only 64 lower-case hex digits are accepted; upper case fails.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QString sha = o.value(QStringLiteral("sha256")).toString();
    if (!hex.match(sha).hasMatch())
        return bad("sha256");
    r.sha256 = sha.toLatin1();

    const QJsonValue algorithm = o.value(QStringLiteral("algorithm"));
    // The range check comes first, so toInt is exact before the catalogue lookup. The name is then
    // taken from the catalogue, not from the file.
    const AlgorithmInfo *info = isWhole(algorithm, 1, 12) ? algorithmByNumber(algorithm.toInt()) : nullptr;
    if (!info)
        return bad("algorithm");
    r.algorithm = info->number;
    r.algorithmName = QLatin1String(info->name);

    const QJsonValue chunk = o.value(QStringLiteral("chunkSize"));
    const std::vector<int> &offered = chunkSizes(info->chunkSizes);
    // The chunk size must be one the chosen algorithm offers, so the algorithm has to be read
    // before it.
    if (!isWhole(chunk, 1, 1 << 30) || std::find(offered.begin(), offered.end(), chunk.toInt()) == offered.end())
        return bad("chunkSize");
    r.chunkSize = chunk.toInt();

    // At most 20 digits, and toULongLong clears seedOk on overflow: 20000000000000000000 passes
    // the pattern but exceeds 2^64 - 1 and is refused.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,20}$"));
    const QString seed = o.value(QStringLiteral("seed")).toString();
    bool seedOk = false;
    if (digits.match(seed).hasMatch())
        r.seed = seed.toULongLong(&seedOk);
    if (!seedOk)
        return bad("seed");

    const QJsonValue width = o.value(QStringLiteral("width"));
    if (!isWhole(width, 1, maxPictureSide))
        return bad("width");
    const QJsonValue height = o.value(QStringLiteral("height"));
    if (!isWhole(height, 1, maxPictureSide))
        return bad("height");
    r.size = QSize(width.toInt(), height.toInt());

    const QJsonValue zoom = o.value(QStringLiteral("zoom"));
    // The negated form also refuses a NaN zoom, since NaN fails both comparisons.
    if (!zoom.isDouble() || !(zoom.toDouble() >= minZoom && zoom.toDouble() <= maxZoom))
        return bad("zoom");
    r.zoom = zoom.toDouble();

    // A missing or non-array value becomes an empty array and fails the size test.
    const QJsonArray center = o.value(QStringLiteral("center")).toArray();
    if (center.size() != 2 || !center[0].isDouble() || !center[1].isDouble() ||
        !std::isfinite(center[0].toDouble()) || !std::isfinite(center[1].toDouble()))
        return bad("center");
    r.center = QPointF(center[0].toDouble(), center[1].toDouble());

    const QString background = o.value(QStringLiteral("background")).toString();
    if (!QColor::isValidColor(background))
        return bad("background");
    r.background = QColor(background);

    const QJsonValue transparent = o.value(QStringLiteral("transparent"));
    if (!transparent.isBool())
        return bad("transparent");
    r.transparent = transparent.toBool();
    // The version is not checked; a missing one becomes an empty string.
    r.version = o.value(QStringLiteral("version")).toString();
    return r;
}

// Dispatches on the lower-cased suffix, so "PNG" and "png" read alike; any other suffix is read as
// a JSON file.
std::optional<Recipe> Recipe::read(const QString &path, QString *error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return readPng(path, error);
    if (suffix == QLatin1String("svg"))
        return readSvg(path, error);
    return readJsonFile(path, error);
}
