/*
 * Runs Export Picture. run gathers the settings and the path through two dialogs and builds a
 * recipe from the session's painting run, then calls exportTo. exportTo stamps the recipe with the
 * view and the program version and hands it to exportWithProgress. That helper runs exportPicture
 * on a ThreadJob while a local QEventLoop keeps the GUI responsive and a 100 ms timer copies the
 * thread's percentage into the progress dialog. Cancel only sets the job's flag; the thread ends
 * the loop with a queued quit, and the outcome is read after the join.
 */
#include "window/PictureExportCommand.h"

#include "base/ThreadJob.h"
#include "runs/Session.h"
#include "window/ExportPictureDialog.h"
#include "window/FailureBox.h"
#include "window/PictureCanvas.h"
#include "window/SaveDialogs.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace PictureExportCommand {

namespace {

ExportOutcome exportWithProgress(QWidget *window, const RenderList &rl, const PictureView &view, PictureFormat format,
                                 const QString &path, const std::optional<Recipe> &runRecipe,
                                 const std::shared_future<QByteArray> &inputHash)
{
    QProgressDialog progress(QStringLiteral("Exporting the picture..."), QStringLiteral("Cancel"), 0, 100, window);
    progress.setWindowTitle(QStringLiteral("Export Picture"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // With auto close and auto reset off, reaching 100 does not hide or reset the dialog
    // mid-export; it closes when destroyed on return.
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    std::atomic<int> percent{0}; // written by the export thread, read by the GUI thread
    ExportOutcome outcome;       // written by the export thread, read once it has been joined
    QEventLoop loop;
    // The lambda captures these locals by reference, and job.join() before returning keeps them
    // alive for its whole run.
    const auto work = [&](const std::atomic<bool> &cancelled) {
        std::optional<Recipe> recipe = runRecipe;
        if (recipe && inputHash.valid()) {
            // The run hashes its input as it analyses it; Cancel is heard while waiting.
            while (!cancelled && inputHash.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) {
            }
            // After a cancel the hash may still be pending, so it is taken only if ready.
            if (inputHash.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                recipe->sha256 = inputHash.get();
                if (recipe->sha256.isEmpty())
                    recipe.reset();
            }
        }
        if (cancelled)
            outcome.status = ExportOutcome::Cancelled;
        else
            outcome = exportPicture(rl, view, format, path, recipe, [&](int drawn, int total) {
                // For example, 37 of 200 records drawn gives 100·37/200 = 18. The 64-bit product
                // keeps 100·drawn from overflowing int on large lists.
                percent = static_cast<int>(100LL * drawn / total);
                // Returning false once cancelled lets exportPicture stop part way.
                return !cancelled.load();
            });
        // Posted, so it also ends a loop that has not begun yet.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    ThreadJob job;
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&job] { job.cancel(); });
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &progress, [&] {
        // After Cancel the bar stays where it stopped.
        if (!progress.wasCanceled())
            progress.setValue(percent.load());
    });
    poll.start();
    job.start(work);
    loop.exec();
    // The thread may still be finishing after it posts quit; join waits for it before `outcome` is
    // read.
    job.join();
    return outcome;
}

} // namespace

void run(QWidget *window, const Session &session, const PictureCanvas &canvas, const QString &loadedPath,
         QString &lastFolder, ExportPictureChoices &choices)
{
    ExportPictureDialog settings(window, canvas.currentView(),
                                 choices);
    if (settings.exec() != QDialog::Accepted)
        return;
    // The choices are kept even if the file dialog is then cancelled.
    choices = settings.choices();
    const PictureFormatInfo &format = pictureFormatInfo(settings.format());

    QFileDialog files(window);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setWindowTitle(QStringLiteral("Export Picture"));
    QStringList patterns;
    for (const QString &suffix : format.suffixes)
        patterns << QStringLiteral("*.") + suffix;
    // A format named X with suffixes a and b gives the filter "X Files (*.a *.b)".
    files.setNameFilter(QStringLiteral("%1 Files (%2)").arg(QLatin1String(format.name), patterns.join(QLatin1Char(' '))));
    files.setDefaultSuffix(format.suffixes.constFirst());
    applySaveDialogStart(files, saveDialogStart(loadedPath, lastFolder, format.suffixes.constFirst()));
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
        return;
    const QString path = files.selectedFiles().constFirst();
    // The folder is remembered before exporting, so a failed or cancelled export still opens there
    // next time.
    lastFolder = folderOf(path);
    std::optional<Recipe> runRecipe;
    if (session.paintedBy())
        runRecipe = Recipe::ofRun(*session.paintedBy(), settings.view());
    if (exportTo(window, session.picture(), settings.view(), format.format, path, runRecipe, session.inputHash()))
        showSavedNotice(window, QStringLiteral("Export Picture"), path);
}

bool exportTo(QWidget *window, const RenderList &rl, const PictureView &view, PictureFormat format,
              const QString &path, const std::optional<Recipe> &runRecipe,
              const std::shared_future<QByteArray> &inputHash)
{
    std::optional<Recipe> recipe = runRecipe;
    if (recipe) {
        // The view and version are set here too, so the recipe written always matches the picture
        // drawn, whoever calls exportTo.
        recipe->view = view;
        recipe->version = QStringLiteral(SONOQUILL_VERSION);
    }
    const ExportOutcome outcome = exportWithProgress(window, rl, view, format, path, recipe, inputHash);
    if (outcome.status == ExportOutcome::Failed)
        showFailure(window, QStringLiteral("File Not Saved"),
                    QStringLiteral("The file ") + path + QStringLiteral(" could not be saved."), outcome.failure);
    // A cancel and a failure both give false; only a failure shows the box.
    return outcome.status == ExportOutcome::Written;
}

} // namespace PictureExportCommand
