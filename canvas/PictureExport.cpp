/*
 * Writes the render list to a file as a PNG, JPEG or BMP raster, an SVG or a PDF. exportPicture
 * checks the size and transparency against the format table and hands off to one writer per kind.
 * Each writer runs the same batched paint pass, which reports progress and stops on a cancel or
 * when the list's generation changes. SVG is built in memory and spliced with the recipe's
 * metadata; raster and PDF write their output through writeSafely.
 */
#include "canvas/PictureExport.h"

#include "canvas/PicturePainter.h"
#include "canvas/SafeFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>

namespace {

// Records drawn between two progress reports.
constexpr int batchSize = 4096;

// Cleared means the list's generation changed during the pass.
enum class PassResult { Painted, Cancelled, Cleared };

// The screen's paint pass with a progress report and a way out after every batch.
PassResult paintPass(QPainter &qp, PicturePainter &painter, const RenderList &rl, const PictureView &view,
                     const ExportProgress &progress)
{
    // A transparent view gets no background fill, so the raster image's own transparent fill shows
    // through.
    if (!view.transparent)
        qp.fillRect(0, 0, view.size.width(), view.size.height(), view.background);
    // The view is taken once; its generation is compared with a fresh view before each batch.
    const RenderList::View records = rl.view();
    const int total = records.length();
    for (int from = 0; from < total; from += batchSize) {
        const int to = std::min(total, from + batchSize);
        // A clear during the export would leave a picture nobody sees any more.
        if (rl.view().generation() != records.generation())
            return PassResult::Cleared;
        painter.paintRecords(qp, records, from, to);
        // With 10000 records the callback sees (4096, 10000), (8192, 10000) and (10000, 10000); a
        // false return stops the pass.
        if (progress && !progress(to, total))
            return PassResult::Cancelled;
    }
    // The border is drawn only after a complete pass.
    painter.paintBorder(qp);
    return PassResult::Painted;
}

ExportOutcome outcomeOf(PassResult pass)
{
    // Only ever given a pass that did not finish, so anything but Cancelled is a clear.
    if (pass == PassResult::Cancelled)
        return {ExportOutcome::Cancelled, QString()};
    return {ExportOutcome::Failed, QStringLiteral("The picture was cleared while it was exported.")};
}

ExportOutcome written(bool ok)
{
    return {ok ? ExportOutcome::Written : ExportOutcome::Failed, QString()};
}

ExportOutcome exportRaster(const RenderList &rl, const PictureView &view, const PictureFormatInfo &format,
                           const QString &path, const std::optional<Recipe> &recipe, const ExportProgress &progress)
{
    const QSize size = view.size;
    // Widened first, as the product of two int sides can pass the int range.
    if (static_cast<qint64>(size.width()) * size.height() > maxRasterPixels)
        return {ExportOutcome::Failed,
                QStringLiteral("A %1 picture of %2x%3 pixels is larger than the %4 megapixels a raster picture "
                               "may have; SVG and PDF have no such limit.")
                    .arg(QLatin1String(format.name))
                    .arg(size.width())
                    .arg(size.height())
                    .arg(maxRasterPixels / 1000000)};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A null image means the pixels could not be allocated.
    if (image.isNull())
        return {ExportOutcome::Failed,
                QStringLiteral("There is not enough memory for a picture of %1x%2 pixels.")
                    .arg(size.width())
                    .arg(size.height())};
    image.fill(Qt::transparent);
    {
        // This scope ends the painter before the image is converted and written.
        QPainter qp(&image);
        PicturePainter painter(size.width(), size.height(), view.zoom, view.center);
        const PassResult pass = paintPass(qp, painter, rl, view, progress);
        if (pass != PassResult::Painted)
            return outcomeOf(pass);
    }
    // Converted in place, so encoding needs no second copy of the pixels; an opaque picture is
    // written without an alpha channel.
    const bool opaque = !view.transparent && view.background.alpha() == 255;
    image.convertTo(opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);

    // The first suffix names the writer's format, for example "jpg" for JPEG.
    const QByteArray suffix = format.suffixes.constFirst().toLatin1();
    return written(writeSafely(path, [&](QIODevice &device) {
        QImageWriter writer(&device, suffix);
        if (format.format == PictureFormat::Png)
            writer.setQuality(pngExportQuality);
        // The recipe goes in as text entries: software, source, and the whole recipe as JSON.
        if (recipe) {
            writer.setText(QStringLiteral("Software"), recipe->software());
            writer.setText(QStringLiteral("Source"), recipe->source);
            writer.setText(QStringLiteral("Description"), QString::fromUtf8(recipe->toJson()));
        }
        return writer.write(image);
    }));
}

ExportOutcome exportSvg(const RenderList &rl, const PictureView &view, const QString &path,
                        const std::optional<Recipe> &recipe, const ExportProgress &progress)
{
    // QSvgGenerator keeps the whole document in memory until it ends, so it is written to a
    // buffer and the recipe's element is placed right after the opening <svg> tag.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(view.size);
        generator.setViewBox(QRect(QPoint(0, 0), view.size));
        // At 96 dpi a picture pixel is one CSS pixel, the unit browsers size SVG pictures in.
        generator.setResolution(96);
        generator.setTitle(recipe ? recipe->source : QStringLiteral("Sonoquill picture"));
        if (recipe)
            generator.setDescription(recipe->software());
        // The scope ends the painter and the generator, so the document in the buffer is complete
        // before it is read.
        QPainter qp(&generator);
        PicturePainter painter(view.size.width(), view.size.height(), view.zoom, view.center);
        painter.setVectorOutput(true);
        const PassResult pass = paintPass(qp, painter, rl, view, progress);
        if (pass != PassResult::Painted)
            return outcomeOf(pass);
    }
    buffer.close();
    const QByteArray &document = buffer.data();
    const int svgTag = document.indexOf("<svg");
    // Without "<svg", or without a '>' after it, afterTag ends up -1 or 0 (indexOf's -1 plus one),
    // and both count as failure.
    const int afterTag = svgTag < 0 ? -1 : document.indexOf('>', svgTag) + 1;
    if (afterTag <= 0)
        return written(false);
    return written(writeSafely(path, [&](QIODevice &device) {
        const QByteArray metadata = recipe ? QByteArray("\n") + recipe->toSvgMetadata() : QByteArray();
        // The recipe's element goes between the opening tag and the rest; each write must take its
        // full length.
        return device.write(document.constData(), afterTag) == afterTag &&
               device.write(metadata) == metadata.size() &&
               device.write(document.constData() + afterTag, document.size() - afterTag) == document.size() - afterTag;
    }));
}

ExportOutcome exportPdf(const RenderList &rl, const PictureView &view, const QString &path,
                        const std::optional<Recipe> &recipe, const ExportProgress &progress)
{
    // Kept outside the lambda so a cancel or a clear is reported as such, not as a plain write
    // failure.
    PassResult pass = PassResult::Painted;
    const bool ok = writeSafely(path, [&](QIODevice &device) {
        QPdfWriter pdf(&device);
        // One point per picture pixel, on a page of exactly the picture's size.
        pdf.setResolution(72);
        pdf.setPageSize(QPageSize(QSizeF(view.size), QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setCreator(recipe ? recipe->software() : QStringLiteral("Sonoquill"));
        pdf.setTitle(recipe ? recipe->source : QStringLiteral("Sonoquill picture"));
        if (recipe)
            pdf.setDocumentXmpMetadata(recipe->toXmp());
        QPainter qp;
        if (!qp.begin(&pdf))
            return false;
        PicturePainter painter(view.size.width(), view.size.height(), view.zoom, view.center);
        painter.setVectorOutput(true);
        pass = paintPass(qp, painter, rl, view, progress);
        // The painter must end cleanly as well as the pass finish for the file to count as
        // written.
        return qp.end() && pass == PassResult::Painted;
    });
    // A cancel or clear outranks the write result.
    if (pass != PassResult::Painted)
        return outcomeOf(pass);
    return written(ok);
}

} // namespace

const std::vector<PictureFormatInfo> &pictureFormats()
{
    // Listed in the order pictureFormatForPath searches them.
    static const std::vector<PictureFormatInfo> formats{
        {PictureFormat::Png, "PNG", {QStringLiteral("png")}, false, true},
        {PictureFormat::Jpeg, "JPEG", {QStringLiteral("jpg"), QStringLiteral("jpeg")}, false, false},
        {PictureFormat::Bmp, "BMP", {QStringLiteral("bmp")}, false, false},
        {PictureFormat::Svg, "SVG", {QStringLiteral("svg")}, true, true},
        {PictureFormat::Pdf, "PDF", {QStringLiteral("pdf")}, true, true},
    };
    return formats;
}

const PictureFormatInfo *pictureFormatForPath(const QString &path)
{
    // Lowercased, so "Picture.JPEG" finds the JPEG entry; a suffix in no entry gives nullptr.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const PictureFormatInfo &info : pictureFormats())
        if (info.suffixes.contains(suffix))
            return &info;
    return nullptr;
}

const PictureFormatInfo &pictureFormatInfo(PictureFormat format)
{
    const std::vector<PictureFormatInfo> &formats = pictureFormats();
    return *std::find_if(formats.begin(), formats.end(), [format](const auto &info) { return info.format == format; });
}

ExportOutcome exportPicture(const RenderList &rl, const PictureView &view, PictureFormat format, const QString &path,
                            const std::optional<Recipe> &recipe, const ExportProgress &progress)
{
    const PictureFormatInfo &info = pictureFormatInfo(format);
    // Sides outside 1 to maxPictureSide fail before any painting or file access.
    if (view.size.width() < 1 || view.size.height() < 1 || view.size.width() > maxPictureSide ||
        view.size.height() > maxPictureSide)
        return {ExportOutcome::Failed, QStringLiteral("A picture's sides are 1 to %1 pixels.").arg(maxPictureSide)};
    // Rejected here so that no writer has to handle a transparent view it cannot store.
    if (view.transparent && !info.transparency)
        return {ExportOutcome::Failed,
                QStringLiteral("%1 pictures cannot have a transparent background.").arg(QLatin1String(info.name))};
    switch (format) {
    case PictureFormat::Svg: return exportSvg(rl, view, path, recipe, progress);
    case PictureFormat::Pdf: return exportPdf(rl, view, path, recipe, progress);
    // PNG, JPEG and BMP all go through the raster writer.
    default: return exportRaster(rl, view, info, path, recipe, progress);
    }
}
