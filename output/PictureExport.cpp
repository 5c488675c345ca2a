/*
 * Exports the render list under a given view as PNG, JPEG, BMP, SVG or PDF. exportPicture checks
 * the size against the format table and the transparency rule, then calls one of three writers.
 * Each writer runs paintPass, which paints the background, then the records in batches, then the
 * border, stopping between batches on a clear or a cancel. Raster files are encoded in memory and
 * written in one piece; SVG and PDF stream through writeSafely. Running out of memory in any
 * writer gives a Failed outcome.
 */
#include "output/PictureExport.h"

#include "base/SafeFile.h"
#include "model/ShapeOrigin.h"
#include "painting/PicturePainter.h"
#include "painting/PictureSurface.h"
#include "painting/SvgStream.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <new>

namespace {

// Records drawn between two progress reports.
constexpr int batchSize = 4096;

// Cleared means the list's generation moved while the pass ran.
enum class PassResult { Painted, Cancelled, Cleared };

// The screen's paint pass with a progress report and a way out after every batch.
PassResult paintPass(PictureSurface &surface, const PicturePainter &painter, const RenderList &rl,
                     const PictureView &view, const ExportProgress &progress)
{
    // A transparent view paints no background, which leaves the raster image's transparent fill or
    // an SVG or PDF with no backdrop.
    if (!view.transparent)
        painter.paintBackground(surface, view.background);
    // One view is taken up front, so records appended during the pass are not painted, and its
    // length is the total that progress reports against.
    const RenderList::View records = rl.view();
    const int total = records.length();
    // Batches of 4096: 10000 records report at 4096, 8192 and 10000.
    for (int from = 0; from < total; from += batchSize) {
        const int to = std::min(total, from + batchSize);
        // A clear during the export would leave a picture nobody sees any more.
        if (rl.view().generation() != records.generation())
            return PassResult::Cleared;
        painter.paintRecords(surface, records, from, to);
        // An empty progress function never cancels; a cancelled pass paints no border.
        if (progress && !progress(to, total))
            return PassResult::Cancelled;
    }
    painter.paintBorder(surface);
    return PassResult::Painted;
}

// Called only for a pass that was not painted, so anything other than Cancelled is a clear.
ExportOutcome outcomeOf(PassResult pass)
{
    if (pass == PassResult::Cancelled)
        return {ExportOutcome::Cancelled, std::nullopt};
    return {ExportOutcome::Failed, Failure{QStringLiteral("The picture was cleared while it was exported.")}};
}

// No message: a failed encode or write carries only its outcome.
ExportOutcome written(bool ok)
{
    return {ok ? ExportOutcome::Written : ExportOutcome::Failed, std::nullopt};
}

ExportOutcome exportRaster(const RenderList &rl, const PictureView &view, const PictureFormatInfo &format,
                           const QString &path, const std::optional<Recipe> &recipe, const ExportProgress &progress)
{
    const QSize size = view.size;
    // A null image means memory ran out for the pixels.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {ExportOutcome::Failed,
                Failure{QStringLiteral("There is not enough memory for a picture of %1x%2 pixels.")
                            .arg(size.width())
                            .arg(size.height())}};
    // The transparent fill is what a transparent view keeps where nothing is drawn.
    image.fill(Qt::transparent);
    {
        // The QPainter's scope closes before the conversion below, so painting has ended before
        // the format changes.
        QPainter qp(&image);
        QPainterSurface surface(qp);
        const PicturePainter painter(size.width(), size.height(), view.zoom, view.center);
        const PassResult pass = paintPass(surface, painter, rl, view, progress);
        if (pass != PassResult::Painted)
            return outcomeOf(pass);
    }
    // Converted in place, so encoding needs no second copy of the pixels; an opaque picture is
    // written without an alpha channel.
    const bool opaque = !view.transparent && view.background.alpha() == 255;
    image.convertTo(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);

    // Encoded in memory first, so the encoder never meets a failed write: libpng would print its
    // own line about one beside the program's.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    // The encoder is chosen by the format's first suffix: "png", "jpg" or "bmp".
    QImageWriter writer(&encoded, format.suffixes.constFirst().toLatin1());
    if (format.format == PictureFormat::Png)
        writer.setQuality(pngExportQuality);
    if (recipe) {
        writer.setText(QStringLiteral("Software"), recipe->software());
        writer.setText(QStringLiteral("Source"), recipe->run.input);
        writer.setText(QStringLiteral("Description"), QString::fromUtf8(recipe->toJson()));
    }
    // A failed encode writes nothing, so the file at the path is left untouched.
    if (!writer.write(image))
        return written(false);
    image = QImage(); // the pixels are not needed while the file is written
    return written(writeBytesSafely(path, encoded.data()));
}

ExportOutcome exportSvg(const RenderList &rl, const PictureView &view, const QString &path,
                        const std::optional<Recipe> &recipe, const ExportProgress &progress)
{
    // Both flags are set inside the writer callback and read after it, to tell a cancel or clear
    // apart from a failing disk.
    PassResult pass = PassResult::Painted;
    bool writeFailed = false;
    const bool ok = writeSafely(path, [&](QIODevice &device) {
        SvgStream svg(device, view.size, recipe ? recipe->run.input : QStringLiteral("Sonoquill picture"),
                      recipe ? recipe->software() : QStringLiteral("Sonoquill"),
                      recipe ? recipe->toSvgMetadata() : QByteArray());
        // Each element says which chunk drew it; the records of one chunk follow each other, so the
        // run table is asked once a chunk.
        std::optional<SvgStream::RecordLabel> chunkLabel;
        // Starts empty, so the first record always looks up its origin. A stamp of 0, or a run
        // already cleared, gives no label.
        std::optional<std::uint32_t> lastStamp;
        svg.setRecordLabels([&rl, &chunkLabel, &lastStamp](const ShapeRecord &record) {
            if (record.stamp != lastStamp) {
                lastStamp = record.stamp;
                const std::optional<ShapeOrigin> origin = rl.origin(record);
                chunkLabel.reset();
                if (origin)
                    chunkLabel = SvgStream::RecordLabel{origin->chunk, origin->chunkSummary()};
            }
            return chunkLabel;
        });
        const PicturePainter painter(view.size.width(), view.size.height(), view.zoom, view.center);
        // The wrapped progress runs after each batch, so a failed stream stops the pass within at
        // most 4096 records.
        pass = paintPass(svg, painter, rl, view, [&](int drawn, int total) {
            // A full disk ends the pass rather than formatting the rest of the picture for nothing.
            writeFailed = !svg.ok();
            return !writeFailed && (!progress || progress(drawn, total));
        });
        return svg.finish() && pass == PassResult::Painted;
    });
    // When a write failure stopped the pass, the outcome comes from ok (Failed) rather than
    // reading as a cancel.
    if (pass != PassResult::Painted && !writeFailed)
        return outcomeOf(pass);
    return written(ok);
}

ExportOutcome exportPdf(const RenderList &rl, const PictureView &view, const QString &path,
                        const std::optional<Recipe> &recipe, const ExportProgress &progress)
{
    // The pass draws the records the list holds now.
    const int records = rl.view().length();
    // Checked before any file is opened; the pass later takes its own view, which may have grown
    // since.
    if (records > maxPdfRecords)
        return {ExportOutcome::Failed,
                Failure{QStringLiteral("A PDF picture of %1 shapes has more than the %2 shapes a PDF may hold; SVG "
                                       "has no such limit.")
                            .arg(records)
                            .arg(maxPdfRecords)}};
    PassResult pass = PassResult::Painted;
    const bool ok = writeSafely(path, [&](QIODevice &device) {
        QPdfWriter pdf(&device);
        // One point per picture pixel, on a page of exactly the picture's size.
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(view.size), QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setCreator(recipe ? recipe->software() : QStringLiteral("Sonoquill"));
        pdf.setTitle(recipe ? recipe->run.input : QStringLiteral("Sonoquill picture"));
        if (recipe)
            pdf.setDocumentXmpMetadata(recipe->toXmp());
        QPainter qp;
        // A painter that cannot start on the PDF writer makes the whole write fail.
        if (!qp.begin(&pdf))
            return false;
        QPainterSurface surface(qp, true);
        const PicturePainter painter(view.size.width(), view.size.height(), view.zoom, view.center);
        pass = paintPass(surface, painter, rl, view, progress);
        // Ending the painter must succeed too, or the PDF counts as failed.
        return qp.end() && pass == PassResult::Painted;
    });
    // Unlike SVG, any pass that did not finish reports a cancel or a clear, even if the write
    // itself failed.
    if (pass != PassResult::Painted)
        return outcomeOf(pass);
    return written(ok);
}

} // namespace

const std::vector<PictureFormatInfo> &pictureFormats()
{
    // Columns: format, name, suffixes, vector, transparency, largest side. PNG, SVG and PDF may be
    // transparent; only SVG and PDF skip the raster pixel limit.
    static const std::vector<PictureFormatInfo> formats{
        {PictureFormat::Png, "PNG", {QStringLiteral("png")}, false, true, maxPictureSide},
        // libjpeg's own limit, JPEG_MAX_DIMENSION.
        {PictureFormat::Jpeg, "JPEG", {QStringLiteral("jpg"), QStringLiteral("jpeg")}, false, false, 65500},
        {PictureFormat::Bmp, "BMP", {QStringLiteral("bmp")}, false, false, maxPictureSide},
        {PictureFormat::Svg, "SVG", {QStringLiteral("svg")}, true, true, maxPictureSide},
        {PictureFormat::Pdf, "PDF", {QStringLiteral("pdf")}, true, true, maxPictureSide},
    };
    return formats;
}

const PictureFormatInfo *pictureFormatForPath(const QString &path)
{
    // Lower-cased, so "Picture.PNG" matches PNG and both "jpg" and "jpeg" give JPEG; an unknown
    // suffix gives nullptr.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const PictureFormatInfo &info : pictureFormats())
        if (info.suffixes.contains(suffix))
            return &info;
    return nullptr;
}

const PictureFormatInfo &pictureFormatInfo(PictureFormat format)
{
    const std::vector<PictureFormatInfo> &formats = pictureFormats();
    // The format must be in the table; the result of the search is dereferenced without a check.
    return *std::find_if(formats.begin(), formats.end(), [format](const auto &info) { return info.format == format; });
}

Result<void> checkPictureSize(QSize size, PictureFormat format)
{
    const PictureFormatInfo &info = pictureFormatInfo(format);
    // The general bound comes first, so its message names maxPictureSide; the format's own,
    // smaller limit is checked after it.
    if (size.width() < 1 || size.height() < 1 || size.width() > maxPictureSide || size.height() > maxPictureSide)
        return Failure{QStringLiteral("A picture's sides are 1 to %1 pixels.").arg(maxPictureSide)};
    if (size.width() > info.maxSide || size.height() > info.maxSide)
        return Failure{QStringLiteral("A %1 picture's sides are at most %2 pixels; %3x%4 is larger.")
                           .arg(QLatin1String(info.name))
                           .arg(info.maxSide)
                           .arg(size.width())
                           .arg(size.height())};
    // The product is taken in 64 bits because two sides up to maxPictureSide may overflow an int.
    // Vector formats skip this check.
    if (!info.vector && static_cast<qint64>(size.width()) * size.height() > maxRasterPixels)
        return Failure{QStringLiteral("A %1 picture of %2x%3 pixels is larger than the %4 megapixels a raster picture "
                                      "may have; SVG and PDF have no such limit.")
                           .arg(QLatin1String(info.name))
                           .arg(size.width())
                           .arg(size.height())
                           .arg(maxRasterPixels / 1000000)};
    return {};
}

ExportOutcome exportPicture(const RenderList &rl, const PictureView &view, PictureFormat format, const QString &path,
                            const std::optional<Recipe> &recipe, const ExportProgress &progress)
{
    const PictureFormatInfo &info = pictureFormatInfo(format);
    // Size and transparency are checked before any file is touched.
    if (const Result<void> fits = checkPictureSize(view.size, format); !fits)
        return {ExportOutcome::Failed, fits.failure()};
    if (view.transparent && !info.transparency)
        return {ExportOutcome::Failed,
                Failure{QStringLiteral("%1 pictures cannot have a transparent background.").arg(QLatin1String(info.name))}};
    // std::bad_alloc thrown by any of the three writers ends here.
    try {
        switch (format) {
        case PictureFormat::Svg: return exportSvg(rl, view, path, recipe, progress);
        case PictureFormat::Pdf: return exportPdf(rl, view, path, recipe, progress);
        // PNG, JPEG and BMP all go through the raster writer with their own table entry.
        default: return exportRaster(rl, view, info, path, recipe, progress);
        }
    } catch (const std::bad_alloc &) {
        // The safe writer has removed its temporary file; the old file stands.
        return {ExportOutcome::Failed, Failure{QStringLiteral("There was not enough memory to export the picture.")}};
    }
}
