/*
 * Converts a chosen sound file to WAV off the GUI thread. start asks for the source, offers a
 * target beside it and asks where to save. The constructor gives convertToWav to a BackgroundJob,
 * and ended shows a failure or warning, emits finished with the written path, and schedules the
 * object's deletion.
 */
#include "window/WavConversionCommand.h"

#include "output/VideoEncoder.h"
#include "window/DefaultSuffix.h"
#include "window/FailureBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

QString WavConversionCommand::suggestedWavPath(const QString &source)
{
    const QFileInfo info(source);
    // For example "/music/song.mp3" gives "/music/song.wav".
    const QString beside = info.dir().filePath(info.completeBaseName() + QStringLiteral(".wav"));
    // Absolute paths are compared so that a ".wav" source is never offered as its own target;
    // "/music/song.wav" instead gets "/music/song (PCM).wav".
    if (QFileInfo(beside).absoluteFilePath() != info.absoluteFilePath())
        return beside;
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(" (PCM).wav"));
}

WavConversionCommand *WavConversionCommand::start(QWidget *window, const QString &startFolder)
{
    QFileDialog open(window);
    if (!startFolder.isEmpty())
        open.setDirectory(startFolder);
    open.setFilter(open.filter() | QDir::Hidden);
    open.setFileMode(QFileDialog::ExistingFile);
    open.setWindowTitle(QStringLiteral("Convert to WAV"));
    open.setNameFilters({QStringLiteral("Sound Files (*.mp3 *.m4a *.aac *.flac *.ogg *.oga *.opus *.wav *.aif *.aiff "
                                        "*.wv *.wma *.mka *.mp4 *.mkv *.webm)"),
                         QStringLiteral("All Files (*)")});
    // A rejected dialog and an empty selection both end with no command created.
    if (open.exec() != QDialog::Accepted || open.selectedFiles().isEmpty())
        return nullptr;
    const QString source = open.selectedFiles().constFirst();

    QFileDialog save(window);
    save.setFilter(save.filter() | QDir::Hidden);
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setNameFilter(QStringLiteral("Wav Files (*.wav)"));
    save.setWindowTitle(QStringLiteral("Save WAV As"));
    const QString suggested = suggestedWavPath(source);
    // Folder and name are set separately so the dialog opens in the source's folder with the
    // suggested name already filled in.
    save.setDirectory(QFileInfo(suggested).absolutePath());
    save.selectFile(QFileInfo(suggested).fileName());
    if (save.exec() != QDialog::Accepted || save.selectedFiles().isEmpty())
        return nullptr;
    // The dialog leaves a bare name bare when a folder on its path has a dot.
    const QString target = withDefaultSuffix(save.selectedFiles().constFirst(), QStringLiteral("wav"));
    return new WavConversionCommand(window, source, target);
}

WavConversionCommand::WavConversionCommand(QWidget *parentWindow, const QString &source, const QString &wav)
    : QObject(parentWindow), window(parentWindow), target(wav)
{
    VideoEncoder::silenceLibraryLog();
    job = std::make_unique<BackgroundJob>(
        parentWindow, QStringLiteral("Convert to WAV"), QStringLiteral("Converting %1").arg(source),
        [this, source](const std::atomic<bool> &cancel, const BackgroundJob::Progress &progress) {
            // target is read through this; it is const, so the worker thread only ever reads it.
            result = convertToWav(source, target, &cancel, progress);
        },
        [this] { ended(); });
}

WavConversionCommand::~WavConversionCommand() = default;

void WavConversionCommand::ended()
{
    if (result.outcome == WavConversion::Outcome::Failed)
        showFailure(window, QStringLiteral("File Not Converted"), *result.failure);
    else if (!result.warning.isEmpty())
        QMessageBox::warning(window, QStringLiteral("Damaged Sound Skipped"), result.warning);
    // Every outcome other than Written sends an empty path, so a listener can tell from the string
    // alone whether a file exists.
    emit finished(result.outcome, result.outcome == WavConversion::Outcome::Written ? target : QString());
    // Deferred, so the job is not destroyed while its end callback is still running.
    deleteLater();
}
