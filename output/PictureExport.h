#pragma once

#include "base/Outcome.h"
#include "model/PictureView.h"
#include "model/RenderList.h"
#include "output/Recipe.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

enum class PictureFormat { Png, Jpeg, Bmp, Svg, Pdf };

// Qt hands a PNG's quality to zlib as its level, (100 - quality) * 9 / 91: 50 is level 4, which
// encodes a dense picture in about two thirds of the default level's time for a file a few per
// cent larger; lower levels grow flat pictures by a quarter and more (bench_render measures both).
constexpr int pngExportQuality = 50;

struct PictureFormatInfo {
    PictureFormat format;
    const char *name;     // "PNG", as dialogs and --list-formats show it
    QStringList suffixes; // lowercase, the first one given to new files
    bool vector;          // SVG and PDF: every record a vector element, no pixel limit
    bool transparency;    // can leave the background out
    int maxSide;          // the longest side the format can hold, in pixels (points for PDF)
};

// The formats a picture can be exported in, in the order dialogs list them.
const std::vector<PictureFormatInfo> &pictureFormats();
// The format a file name's suffix picks, compared case-insensitively; nullptr when none.
const PictureFormatInfo *pictureFormatForPath(const QString &path);
const PictureFormatInfo &pictureFormatInfo(PictureFormat format);

// Longest side of any picture, in pixels (points for PDF): JPEG's limit.
constexpr int maxPictureSide = 65535;
// Largest raster picture, in pixels: 100 megapixels take 400 MB to paint, and as much again
// while the file is encoded. A 24 x 16 inch print at 300 dpi is 34.6 megapixels.
constexpr qint64 maxRasterPixels = 100'000'000;

// Most records a PDF may hold. Qt's PDF writer keeps a page's drawing in memory until the page
// ends, about 1 kB a record (a filled circle with alpha; less for other shapes): a million records
// take about a gigabyte, and past two million its buffer would overflow. SVG is written as it is
// drawn and has no such limit.
constexpr int maxPdfRecords = 1'000'000;

struct ExportOutcome {
    enum Status { Written, Cancelled, Failed };
    Status status = Failed;
    // Failed: why, in one sentence, when it is more than the file not being writable; else none.
    std::optional<Failure> failure;
};

// Called on the exporting thread after each batch of records: the records drawn so far and how
// many the picture has. Returning false cancels the export.
using ExportProgress = std::function<bool(int drawn, int total)>;

// Whether a picture of this size can be made in this format: a Failure saying why in one sentence
// when a side is out of 1 to the format's maxSide or a raster picture is above maxRasterPixels.
// Checked by exportPicture before anything is painted, and by callers that want to know sooner.
Result<void> checkPictureSize(QSize size, PictureFormat format);

// Paints the render list afresh at the view's size in the given format and writes it to `path`
// through the safe writer, so a failed or cancelled export leaves whatever was there. The pass
// is the screen's (PicturePainter): background unless transparent, every record in list order,
// the black border; vector formats write each record as one element (a filled triangle as one
// polygon). The recipe, when given, goes into the file: PNG text chunks Software, Source and
// Description, JPEG comments, SVG <metadata>, PDF document metadata; BMP has no room for it.
//
// Thread-safe: may run on any thread. Reads the records through a view, so a worker appending
// meanwhile never waits; records appended after the export began are not drawn, and a clear during
// the export fails it. A raster picture above maxRasterPixels, or one whose memory cannot be had,
// and a PDF of more than maxPdfRecords records are refused with a reason, never attempted; memory
// that runs out during an export fails it with a reason. An SVG takes the same memory whatever the
// picture's length: it is written element by element as it is drawn.
ExportOutcome exportPicture(const RenderList &rl, const PictureView &view, PictureFormat format, const QString &path,
                            const std::optional<Recipe> &recipe, const ExportProgress &progress = {});
