#include "sound/AudioDecoder.h"
#include "window/Sonoquill.h"
#include "window/StyleSheet.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Must be set before any toolkit object exists.
    qputenv("QT_MAC_WANTS_LAYER", "1");
    AudioDecoder::limitLibraryAllocations();
    QApplication app(argc, argv);
    Sonoquill window; // shows itself at the end of its construction
    app.setStyleSheet(applicationStyleSheet());
    return app.exec();
}
