#pragma once

#include "base/Outcome.h"
#include "model/PictureView.h"
#include "runs/RunSettings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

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
    // The run: its input is the file's name without its folder; its seed is always there (one a
    // recipe is read with, or the one drawn for the run it records).
    RunSettings run{QString(), 1, 16384, std::uint64_t(0)};
    QByteArray sha256;       // the input's SHA-256, 64 lowercase hex digits
    QString algorithmName;   // the algorithm's name, for the reader; the number decides
    PictureView view;        // the picture as it was painted
    QString version;          // the program that painted it

    // The recipe of a run of `settings` (its input a path; its seed the one the run used) seen as
    // `view`: the input's name, the algorithm's name and this program's version filled in; the
    // input's hash left to the caller.
    static Recipe ofRun(const RunSettings &settings, const PictureView &view);

    // The recipe as one line of JSON, without a line end.
    QByteArray toJson() const;
    // The SVG element that carries it: <metadata id="sonoquill-recipe">JSON</metadata>.
    QByteArray toSvgMetadata() const;
    // An XMP packet for a PDF's document metadata: the picture's title, the program, and the
    // recipe as the description.
    QByteArray toXmp() const;
    // "Sonoquill VERSION", the Software text of a picture.
    QString software() const;

    // A recipe from its JSON; the Failure says why when the text is not one.
    static Result<Recipe> fromJson(const QByteArray &json);

    // The recipe a file holds: a recipe JSON file, a PNG picture (its Description text) or an SVG
    // picture (its <metadata>). A Failure with a one-line reason when it holds none.
    static Result<Recipe> read(const QString &path);
};
