/*
 * Finds a window's child widgets, actions and timers for tests by object name, button caption,
 * action text or type, all through one search over every descendant. A result is accepted only
 * when exactly one part matches; a miss or a duplicate logs a warning and returns null, so callers
 * must check before use.
 */
#include "support/WindowParts.h"

#include "window/InputChoice.h"
#include "window/RunTimeDisplay.h"
#include "window/Sonoquill.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QPushButton>
#include <QTimer>

namespace WindowParts {

namespace {

// Counts every match instead of stopping at the first, so a duplicate is reported rather than
// silently picked.
template <class Part, class Matches>
Part *onlyPart(const QWidget &window, const Matches &matches, const QString &what)
{
    Part *found = nullptr;
    int count = 0;
    for (Part *part : window.findChildren<Part *>()) {
        if (matches(*part)) {
            found = part;
            ++count;
        }
    }
    // Zero and two or more both fail, so a renamed or duplicated part shows up as null and never
    // as the wrong widget.
    if (count != 1) {
        qWarning("WindowParts: %d parts match %s", count, qPrintable(what));
        return nullptr;
    }
    return found;
}

template <class Part>
Part *named(const QWidget &window, const QString &name)
{
    return onlyPart<Part>(window, [&](const Part &part) { return part.objectName() == name; }, name);
}

template <class Part>
Part *single(const QWidget &window, const QString &what)
{
    // Matches by type alone: a second RunTimeDisplay or InputChoice anywhere under the window
    // makes this return null.
    return onlyPart<Part>(window, [](const Part &) { return true; }, what);
}

} // namespace

QComboBox *algorithmCombo(const Sonoquill &window)
{
    return named<QComboBox>(window, QStringLiteral("algorithm"));
}

QComboBox *chunkSizeCombo(const Sonoquill &window)
{
    return named<QComboBox>(window, QStringLiteral("chunkSize"));
}

QComboBox *fileChoiceCombo(const Sonoquill &window)
{
    return named<QComboBox>(window, QStringLiteral("fileChoice"));
}

QPushButton *button(const QWidget &window, const QString &caption)
{
    return onlyPart<QPushButton>(window, [&](const QPushButton &b) { return b.text() == caption; }, caption);
}

QAction *action(const QWidget &window, const QString &text)
{
    // A menu's own action carries the menu's title ("&Record"): not a command.
    return onlyPart<QAction>(window, [&](const QAction &a) { return !a.menu() && a.text() == text; }, text);
}

QTimer *recordBlinkTimer(const Sonoquill &window)
{
    return named<QTimer>(window, QStringLiteral("recordBlink"));
}

RunTimeDisplay *timeDisplayOf(const Sonoquill &window)
{
    return single<RunTimeDisplay>(window, QStringLiteral("the run-time display"));
}

InputChoice *inputChoiceOf(const Sonoquill &window)
{
    return single<InputChoice>(window, QStringLiteral("the input choice"));
}

} // namespace WindowParts
