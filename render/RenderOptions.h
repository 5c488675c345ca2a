#pragma once

#include "output/Recipe.h"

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
    int algorithm = 1;                 // 1 to 12
    int chunkSize = 16384;             // frames per chunk
    QSize size{1200, 800};             // pixels
    double zoom = 1.0;                 // [1, 1000]
    QPointF center{0, 0};              // pan offset, world units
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

    // Per input: the folder argument it was found under, empty for a file named on its own.
    QStringList walkedFrom;
    // The folders that could not be read, one line each.
    QStringList walkProblems;
    int jobs = 1;       // inputs rendered at once, 1 to 1024; the number of cores unless -j gives it
    // --shard I/N: only the inputs of shard `shardIndex` of `shardCount`; 0 of 1 is every input.
    int shardIndex = 0;
    int shardCount = 1;
    bool update = false; // an image already carrying this render's recipe is kept
    QString statusPath; // --status: one JSON Lines record per input; empty: none
    // A folder or a batch option given: the run ends with a summary line.
    bool batch = false;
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
