#pragma once

#include "canvas/Recipe.h"

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Everything one invocation of the renderer asks for, checked and complete.
struct RenderOptions {
    int algorithm = 1;
    int chunkSize = 16384;
    QSize size{1200, 800};
    double zoom = 1.0;
    QPointF center{0, 0};
    QColor background{Qt::white};
    bool transparent = false;          // background left out (PNG, SVG, PDF)
    std::optional<std::uint64_t> seed; // none: random, as in the window
    QString shapesPath;                // empty: not written
    QString analysisPath;              // empty: not written
    QString recipePath;                // empty: not written
    std::optional<QPoint> at;          // a pixel of the picture whose shape is told on standard output
    // The recipe --from-recipe read; the input's SHA-256 must match its own.
    std::optional<Recipe> fromRecipe;
    QString fromRecipePath;            // the file it was read from, an input like the sounds
    QString videoPath;                 // empty: no video; else the one output of the one input
    int fps = 30;                      // video frames per second, 1 to 240
    int crf = 23;                      // video quality, 0 (best) to 51

    QStringList inputs;
    // One image path per input, in the same order.
    QStringList images;
    // The folder the images go into when -o names one (created before rendering), else empty.
    QString outputFolder;
};

// What the command line asks the program to do.
struct ParsedCommand {
    enum Action { Render, Help, Version, ListAlgorithms, ListFormats, UsageError, Refused };
    Action action = UsageError;
    RenderOptions options;
    // Help: the help text. UsageError, and Refused (a recipe that cannot be read): one line, the reason.
    QString text;
};

// Parses the arguments (the program name first, as QCoreApplication::arguments() gives them).
// Reads the recipe file of --from-recipe.
ParsedCommand parseRenderCommand(const QStringList &arguments);

// The algorithm table as --list-algorithms prints it: number, name and chunk sizes, one line each.
QString algorithmListing();

// The picture formats, then the sound formats read, as --list-formats prints them: name, suffixes
// and kind, one line each.
QString formatListing();
