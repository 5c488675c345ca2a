#pragma once

#include "app/render/RenderOptions.h"

#include <QString>

#include <optional>

// The file a path finally names: symbolic links resolved at every level (the last name too), ".."
// and "." taken out, absolute. Works for files and folders that do not exist yet: the deepest
// folder that exists is resolved and the rest of the names appended. Two paths name one file when
// their targets are equal.
QString canonicalTarget(const QString &path);

// Checks that no output of the invocation (images, shape list, analysis, recipe, video) names an
// input or another output, after links are resolved; the one-line reason when one does. Nothing
// is rendered or written then.
std::optional<QString> findOverwrite(const RenderOptions &options);
