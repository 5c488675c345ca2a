#pragma once

#include "output/PictureExport.h"
#include "window/ExportPictureDialog.h"

#include <QByteArray>

#include <future>
#include <optional>

class PictureCanvas;
class Session;
class QWidget;

// Image > Export Picture, run on the GUI thread over the main window.
namespace PictureExportCommand {

// The whole command: the settings dialog (sizes, zoom and centre from the canvas, the other
// choices as `choices` keeps them), the file dialog (opening as saveDialogStart says for
// `loadedPath` and `lastFolder`), then exportTo and a notice of where the picture went.
// The recipe written names the session's file run that painted the picture, with its input's hash
// (see exportTo); none when the picture has no file behind it. An accepted dialog updates
// `choices` and `lastFolder`.
void run(QWidget *window, const Session &session, const PictureCanvas &canvas, const QString &loadedPath,
         QString &lastFolder, ExportPictureChoices &choices);

// Exports to `path` on a thread of its own while a window-modal progress dialog offers Cancel; a
// quick export ends before the dialog would show. The recipe written is the run's with this view.
// With `inputHash` valid, the export thread waits for it (Cancel still works) and the recipe takes
// it as its SHA-256; an empty hash (the run ended before it read its file) writes no recipe, as the
// picture was not painted by that run.
// A failure shows the "File Not Saved" box, with the reason when there is one; a cancelled export
// shows nothing. Either way a file already at `path` stays as it was. True when written.
bool exportTo(QWidget *window, const RenderList &rl, const PictureView &view, PictureFormat format,
              const QString &path, const std::optional<Recipe> &runRecipe,
              const std::shared_future<QByteArray> &inputHash = {});

} // namespace PictureExportCommand
