#pragma once

#include <QString>

class InputChoice;
class QAction;
class QComboBox;
class QPushButton;
class QTimer;
class QWidget;
class RunTimeDisplay;
class Sonoquill;

// The main window's parts found as a user finds them: the combos by what they choose, the buttons
// by their caption, the actions by their text. Each warns and returns null unless exactly one part
// matches. The benchmarks that drive the window use them too.
namespace WindowParts {

QComboBox *algorithmCombo(const Sonoquill &window);
QComboBox *chunkSizeCombo(const Sonoquill &window);
QComboBox *fileChoiceCombo(const Sonoquill &window);
QPushButton *button(const QWidget &window, const QString &caption);
QAction *action(const QWidget &window, const QString &text);
// The timer that blinks the record icon while a recording runs.
QTimer *recordBlinkTimer(const Sonoquill &window);
RunTimeDisplay *timeDisplayOf(const Sonoquill &window);
// The Record menu's input choice.
InputChoice *inputChoiceOf(const Sonoquill &window);

} // namespace WindowParts
