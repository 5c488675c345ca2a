#pragma once

// A failure's reason as text for a test's message: empty when there is none, so a check can print
// it whatever the outcome (QVERIFY2 builds its message before it looks at the condition).

#include "base/Outcome.h"

#include <optional>

template <class T>
QString failureText(const Result<T> &result)
{
    return result ? QString() : result.failure().reason;
}

inline QString failureText(const std::optional<Failure> &failure)
{
    return failure ? failure->reason : QString();
}
