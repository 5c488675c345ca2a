#pragma once

#include "render/RenderOptions.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Whether a file met while walking a folder is taken as an input. Other files are passed over
// without a word; a file that passes here but cannot be read whole still fails when rendered.
bool isSoundInput(const QString &path);

// The sound files under a folder, at any depth, in name order, named through the folder as given
// (FOLDER/Artist/Album/song.wav). Links are followed, each folder walked once however many links
// reach it, so a link loop ends. Every folder that cannot be read gives one line in `problems`.
struct FolderWalk {
    QStringList files;
    QStringList problems;
};
FolderWalk walkFolder(const QString &folder);

// Replaces every folder among options.inputs by the sound files under it and fills
// options.walkedFrom; the folders that could not be read go into options.walkProblems. True when
// any input was a folder.
bool expandFolderInputs(RenderOptions &options);

// The path of input i relative to the folder it was found under, or the input as given.
QString inputKey(const RenderOptions &options, int i);

// The image of a file found under a folder: the file's place under that folder, kept under
// `outputFolder`, its suffix replaced by `suffix` (Artist/Album/03 Song.wav → OUT/Artist/Album/03 Song.png).
QString mirroredImage(const QString &outputFolder, const QString &relativeInput, const QString &suffix = QStringLiteral(".png"));

// Inputs whose images would be one file, found before anything is rendered: for each input the
// one-line reason it cannot be rendered, empty for the others. A clash among files named one by
// one is left out here: it refuses the whole run (findOverwrite).
std::vector<QString> findImageClashes(const RenderOptions &options);

// The options with the clashing inputs and their images left out, for the checks of the rest.
RenderOptions withoutClashes(const RenderOptions &options, const std::vector<QString> &clashes);

// Whether the picture at `image` carries the recipe of this very render: `expected` in every field,
// the seed too when it has one (without one any seed is this render's). False when there is no
// picture or it holds no recipe.
bool carriesRecipe(const QString &image, Recipe expected);

// The comment a video of this render carries: the recipe's JSON object with the video's frames
// per second ("fps") and quality ("crf") added, on one line.
QByteArray videoRecipe(const Recipe &recipe, int fps, int crf);

// Whether the video at `video` carries videoRecipe(expected, fps, crf), the seed too when `expected`
// has one (without one any seed is this render's). False when there is no video or it holds none.
bool videoCarriesRecipe(const QString &video, Recipe expected, int fps, int crf);

// Whether the input of this key (inputKey) belongs to shard `index` of `count`: decided by a hash
// of the key alone, so a file keeps its shard whatever else is added, and every input is in one.
bool inShard(const QString &key, int index, int count);
