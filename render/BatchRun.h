#pragma once

#include "base/Outcome.h"
#include "render/RenderOptions.h"

#include <QStringList>

#include <functional>
#include <vector>

// How one input ended.
struct InputOutcome {
    enum Kind { Rendered, Kept, Failed };
    Kind kind = Failed;
    // Failed: one each, the first one the reason the status record gives.
    std::vector<Failure> failures;
    // One line each about trouble that did not stop the input, such as damaged frames of its sound.
    QStringList warnings;
};

// Renders input i on the thread that calls it; must share no mutable state with other inputs.
using RenderInput = std::function<InputOutcome(int input)>;

// Renders the inputs of the run's shard `options.jobs` at a time on threads of their own and reports as each ends:
// its warnings and failures on standard error (each as reportLine writes it), a redrawn progress line when standard error is a terminal, a
// record in the --status file. Inputs with a reason in `clashes` fail without being rendered; every
// other input is rendered whatever happens to the rest. SIGINT and SIGTERM stop the start of new
// inputs; the ones under way are finished, so no output is left half written.
//
// Returns the exit status: 0 when every input was rendered or kept, 1 when any failed,
// 128 + the signal's number when one stopped the run.
int runBatch(const RenderOptions &options, const std::vector<QString> &clashes, const RenderInput &render);
