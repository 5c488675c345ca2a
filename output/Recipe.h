#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

// What a picture was painted from, so that it can be painted again: the input file, the run's
// settings and the view. Written into every picture the program saves and read back by
// `sonoquill-render --from-recipe`.
//
// As JSON it is one object on one line:
//   {"algorithm":9,"algorithmName":"Triangle Stacker","background":"#ffffffff","center":[0,0],
//    "chunkSize":16384,"height":800,"seed":"123","sha256":"...","source":"song.wav",
//    "transparent":false,"version":"1.1.1","width":1200,"zoom":1}
// The seed is a decimal string: a 64-bit seed has no exact JSON number.
struct Recipe {
    QString source;          // the input file's name, without its folder
    QByteArray sha256;       // the input's SHA-256, 64 lowercase hex digits
    int algorithm = 1;       // 1 to 12
    QString algorithmName;   // the algorithm's name, for the reader; the number decides
    int chunkSize = 16384;   // frames per chunk
    std::uint64_t seed = 0;  // the seed of the run's random source
    QSize size{1200, 800};   // the picture in pixels (points for PDF)
    double zoom = 1.0;       // [1, 1000]
    QPointF center{0, 0};    // pan offset in world units
    QColor background{Qt::white};
    bool transparent = false; // no background painted; the border still is
    QString version;          // the program that painted it

    // The recipe as one line of JSON, without a line end.
    QByteArray toJson() const;
    // The SVG element that carries it: <metadata id="sonoquill-recipe">JSON</metadata>.
    QByteArray toSvgMetadata() const;
    // An XMP packet for a PDF's document metadata: the picture's title, the program, and the
    // recipe as the description.
    QByteArray toXmp() const;
    // "Sonoquill VERSION", the Software text of a picture.
    QString software() const;

    // A recipe from its JSON; std::nullopt with the reason when the text is not one.
    static std::optional<Recipe> fromJson(const QByteArray &json, QString *error);

    // The recipe a file holds: a recipe JSON file, a PNG picture (its Description text) or an SVG
    // picture (its <metadata>). std::nullopt with a one-line reason when it holds none.
    static std::optional<Recipe> read(const QString &path, QString *error);
};
